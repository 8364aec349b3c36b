// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "LoadReport.h"

class DBHelper;

/// One load on a thread of its own: opens its own connection to the working file, creates the three
/// data tables for the headers and runs the loader of the format ("json", "bson", "excel", "csv",
/// "tsv"). Destroying it stops the load and waits for it.
///
/// The load keeps its columns and its failures to itself while it runs; when it has ended, it hands
/// them to the helper on the helper's thread (through this object's event queue, so a load whose
/// object is gone hands over nothing).
class WorkThreadLoadData : public QThread
{
    Q_OBJECT

public:
    WorkThreadLoadData(DBHelper *dBHelper, const QStringList &files, const QStringList &headers,
                       const QString &format = QStringLiteral("json"), QObject *parent = nullptr);
    ~WorkThreadLoadData() override;

    /// Asks the load to end at its next check (within one batch) and waits for it; it hands
    /// nothing over.
    void stop();
    /// The user's Stop: asks the load to end at its next check without waiting. The rows stored
    /// stay, and the load hands over its columns and its report (which names the file it stopped
    /// at) as a load that ended does.
    void requestStop();
    /// Files left out before the load (empty, or unreadable at discovery): the load's report names them.
    void setFilesLeftOut(const LoadReport &before) { m_report = before; }
    /// Leaves out every record whose field `field` (a header of the load or its column's name) holds
    /// a value an earlier record of the load had; each is counted as a duplicate in the report.
    void setOnceField(const QString &field) { m_onceField = field; }
    /// The column of `headers` that `field` names (the header itself, or its column's name); empty
    /// when none does.
    static QString columnOfField(const QStringList &headers, const QString &field);
    /// The load's own report; complete once the thread has finished.
    LoadReport report() const { return isFinished() ? m_report : LoadReport(); }

protected:
    void run() override;

private:
    DBHelper *m_dBHelper;
    QStringList m_files;
    QStringList m_headers;
    QString m_format;
    QString m_onceField;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_keepOnStop{false};
    LoadReport m_report;
};
