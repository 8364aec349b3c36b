// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

class DBHelper;

/// One load on a thread of its own: opens its own connection to the working file, creates the three
/// data tables for the headers and runs the loader of the format ("json", "bson", "excel", "csv",
/// "tsv"). Destroying it waits for the load to end.
class WorkThreadLoadData : public QThread
{
    Q_OBJECT

public:
    WorkThreadLoadData(DBHelper *dBHelper, const QStringList &files, const QStringList &headers,
                       const QString &format = QStringLiteral("json"), QObject *parent = nullptr);
    ~WorkThreadLoadData() override;

protected:
    void run() override;

private:
    DBHelper *m_dBHelper;
    QStringList m_files;
    QStringList m_headers;
    QString m_format;
};
