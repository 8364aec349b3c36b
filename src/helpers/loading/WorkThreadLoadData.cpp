// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading/WorkThreadLoadData.h"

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
    wait();
}

void WorkThreadLoadData::run()
{
    if (m_headers.isEmpty())
        return;
    SqlConnection connection(m_dBHelper->databasePath(), QStringLiteral("load"));
    const QString name = connection.name();
    m_dBHelper->setInputHeaders(m_headers);
    m_dBHelper->createInputTable(name);
    m_dBHelper->createFilteredTable(name);
    m_dBHelper->createTempResults(name);
    if (m_format == QLatin1String("json"))
        m_dBHelper->populateJSONLTable(m_files, m_headers, name);
    else if (m_format == QLatin1String("bson"))
        m_dBHelper->populateBSONTable(m_files, m_headers, name);
    else if (m_format == QLatin1String("excel"))
        m_dBHelper->populateExcelTable(m_files, name);
    else
        m_dBHelper->populateCSVTSVTable(m_files, m_format, name);
}
