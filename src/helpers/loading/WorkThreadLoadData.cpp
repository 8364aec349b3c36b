// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading/WorkThreadLoadData.h"

#include <QMetaObject>
#include <QPointer>

#include "database/DBHelper.h"
#include "database/SqlConnection.h"

WorkThreadLoadData::WorkThreadLoadData(DBHelper *dBHelper, const QStringList &files, const QStringList &headers,
                                       const QString &format, QObject *parent)
    : QThread(parent)
    , m_dBHelper(dBHelper)
    , m_files(files)
    , m_headers(headers)
    , m_format(format)
{
}

WorkThreadLoadData::~WorkThreadLoadData()
{
    stop();
}

void WorkThreadLoadData::requestStop()
{
    // Set before m_stop, so a load that sees the stop also sees that its results are to be kept.
    m_keepOnStop.store(true);
    m_stop.store(true);
}

void WorkThreadLoadData::stop()
{
    // Cleared before the stop flag so run discards its results; wait then blocks until run
    // returns, and returns at once if the thread never started or has already ended.
    m_keepOnStop.store(false);
    m_stop.store(true);
    requestInterruption();
    wait();
}

QString WorkThreadLoadData::columnOfField(const QStringList &headers, const QString &field)
{
    const QString name = field.trimmed();
    // A blank field names no column.
    if (name.isEmpty())
        return QString();
    const QStringList columns = DBHelper::columnsForHeaders(headers);
    // A header match wins and maps to the column at the same index; otherwise the field is
    // accepted only when it is itself one of the column names.
    if (const qsizetype at = headers.indexOf(name); at >= 0)
        return columns.at(at);
    return columns.contains(name) ? name : QString();
}

void WorkThreadLoadData::run()
{
    // Without headers nothing is created or loaded, and the report set before the load stays as it
    // was.
    if (m_headers.isEmpty())
        return;
    // The load uses a connection of its own, made on this thread on the working file's path.
    SqlConnection connection(m_dBHelper->databasePath(), QStringLiteral("load"));
    DBHelper::Load load;
    load.format = m_format;
    load.files = m_files;
    load.headers = m_headers;
    load.columns = DBHelper::columnsForHeaders(m_headers);
    load.connection = connection.name();
    load.stop = &m_stop;
    // The report starts from the files left out before the load, and is copied back after populate
    // has added to it.
    load.report = m_report;
    if (!m_onceField.isEmpty())
        load.onceColumn = columnOfField(m_headers, m_onceField);
    m_dBHelper->createDataTables(load.columns, load.connection);
    m_dBHelper->populate(load);
    m_report = load.report;
    // After stop() nothing is handed over; after requestStop() or a normal end the load goes to
    // the helper.
    if (m_stop.load() && !m_keepOnStop.load())
        return;
    // Handed over on the helper's thread, before this thread's finished is handled there.
    QPointer<DBHelper> helper(m_dBHelper);
    // QPointer covers the helper being deleted before the queued call runs, and the lambda holds
    // its own copy of load because this function's locals are gone by then.
    QMetaObject::invokeMethod(
        this,
        [helper, load] {
            if (helper)
                helper->adoptLoad(load);
        },
        Qt::QueuedConnection);
}
