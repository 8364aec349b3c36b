// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <array>

/// What a load left out: the records each file lost, counted by kind, the first few places where
/// they were, and the files that could not be read at all. The insert loop fills it as it goes and
/// hands it to the window at the end of the load, which tells the user.
class LoadReport
{
public:
    enum class Kind {
        Unreadable,       ///< the reader could not parse the record
        NotUtf8,          ///< the record's text is not valid UTF-8
        WrongColumnCount, ///< the record has another number of cells than its file's header
        Rejected,         ///< the database refused the record
        Duplicate         ///< the record's chosen column held a value an earlier record had
    };
    static constexpr int KindCount = 5;
    /// How many places the warning names.
    static constexpr int ShownPositions = 5;

    struct FileCounts {
        QString file;
        std::array<qint64, KindCount> counts{};
        qint64 total() const;
    };
    struct Position {
        QString file;
        qint64 number = 0; ///< 1-based line, row or document; 0 when unknown
    };

    /// What a position counts in the loaded format: "line", "row" or "document".
    void setPositionName(const QString &name) { m_positionName = name; }
    /// Counts one record of `file` left out, found at `position`.
    void leftOut(const QString &file, Kind kind, qint64 position);
    /// Notes a file that could not be read (whole or from some point on), with the reason.
    void fileFailed(const QString &file, const QString &reason);
    /// Notes a file left out because it holds nothing to load.
    void emptyFile(const QString &file);
    /// Takes over the files another report left out (files refused before the load began).
    void takeFilesLeftOut(const LoadReport &other);
    void setStoredRows(qint64 rows) { m_storedRows = rows; }
    /// The load was stopped while reading `file` (or before it), so it and the files after it
    /// were not read completely.
    void setStoppedAt(const QString &file) { m_stoppedAt = file; }
    /// The file the load stopped at; empty when the load read every file.
    QString stoppedAt() const { return m_stoppedAt; }
    /// "Load stopped: N rows loaded; FILE and the files after it were not read completely."
    QString stoppedText() const;

    qint64 storedRows() const { return m_storedRows; }
    /// Records left out, all files and kinds together.
    qint64 leftOutCount() const;
    /// Records of `file` left out for `kind`.
    qint64 leftOutCount(const QString &file, Kind kind) const;
    /// Records of `file` left out, all kinds together.
    qint64 leftOutCount(const QString &file) const;
    /// Notes how many rows `file` gave the table.
    void setRowsLoaded(const QString &file, qint64 rows);
    /// Rows `file` gave the table; 0 for a file not loaded.
    qint64 rowsLoaded(const QString &file) const;
    /// Why records of `file` or the file itself were left out, in short: "3 unreadable; 2 not
    /// valid UTF-8", "could not be read (REASON)", "empty"; empty when nothing was.
    QString reasonsFor(const QString &file) const;
    /// Paths of the files left out whole (could not be read, or empty), in the order noted.
    QStringList pathsLeftOut() const;
    /// Records left out for `kind`, all files together.
    qint64 leftOutCount(Kind kind) const;
    const QList<FileCounts> &files() const { return m_files; }
    const QList<Position> &firstPositions() const { return m_positions; }
    /// "file name (reason)" for each file that could not be read.
    const QStringList &failures() const { return m_failures; }
    /// Paths of the files left out as empty.
    const QStringList &emptyFiles() const { return m_emptyFiles; }
    /// Files that could not be read plus files left out as empty.
    int filesLeftOut() const { return int(m_failures.size() + m_emptyFiles.size()); }

    /// The error for the files that could not be read; empty when every file was read.
    QString failureText() const;
    /// "FILE is empty." for each empty file, one a line; empty when there is none.
    QString emptyText() const;

    /// The warning for the user: the count, each file's counts by kind and the first places;
    /// empty when nothing was left out.
    QString warningText() const;
    /// The status line: "N rows loaded", then ", M left out" and ", K files left out" when there are.
    QString statusText() const;

private:
    QString m_positionName = QStringLiteral("line");
    QList<FileCounts> m_files;
    QList<Position> m_positions;
    QStringList m_failures;
    QStringList m_emptyFiles;
    QList<QPair<QString, QString>> m_failedFiles; ///< path and reason of each file that could not be read
    QList<QPair<QString, qint64>> m_rowsLoaded;   ///< rows each file gave, in load order
    qint64 m_storedRows = 0;
    QString m_stoppedAt;
};

Q_DECLARE_METATYPE(LoadReport)
