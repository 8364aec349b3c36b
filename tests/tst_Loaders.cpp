// SPDX-License-Identifier: GPL-3.0-or-later
// The loaders through the real worker thread: what is stored, counted, refused and reported.
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <bson/bson.h>
#include <xlsxwriter.h>

#include <memory>

#include "database/DBHelper.h"
#include "HeaderNames.h"
#include "database/StepTracker.h"
#include "loading/WorkThreadLoadData.h"
#include "XlsWriter.h"
#include "WorkingDatabaseFixture.h"

// init gives each test function, and each data row, a new working database, and cleanup drops it,
// so no load sees tables left by another.
class TestLoaders : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    // Taken from m_work in init and cleared in cleanup before m_work is released.
    DBHelper *m_db = nullptr;

    // The bytes of a document built with libbson, which is then freed.
    static QByteArray bytesOf(bson_t *doc)
    {
        // doc->len is the size of the document's bytes. The bytes are copied before bson_destroy
        // frees doc, so the helper takes ownership of doc.
        QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), static_cast<int>(doc->len));
        bson_destroy(doc);
        return bytes;
    }

    // Puts the documents back to back in one BSON file. cutLast removes that many bytes from the
    // end, cutting into the last document.
    QString writeBson(const QString &name, const QByteArrayList &documents, int cutLast = 0)
    {
        QByteArray bytes = documents.join();
        bytes.chop(cutLast);
        return m_work->writeFile(name, bytes);
    }

    // Runs a WorkThreadLoadData on its own thread and waits for it. processEvents then lets queued
    // signal deliveries from the worker reach the spies. The return value is the last
    // signalTotalRows value, or -1 if none was sent. progress receives the first argument of each
    // signalProgress, in order.
    qint64 load(const QStringList &files, const QStringList &headers, const QString &format, QList<double> *progress = nullptr,
                const QString &onceField = QString())
    {
        QSignalSpy totals(m_db, &DBHelper::signalTotalRows);
        QSignalSpy steps(m_db, &DBHelper::signalProgress);
        WorkThreadLoadData worker(m_db, files, headers, format);
        worker.setOnceField(onceField);
        worker.start();
        worker.wait();
        QCoreApplication::processEvents();
        if (progress)
            for (const QList<QVariant> &args : std::as_const(steps))
                *progress << args.at(0).toDouble();
        return totals.isEmpty() ? -1 : totals.last().at(0).toLongLong();
    }

    // columns is inserted as raw SQL, so callers quote names themselves and may use expressions
    // such as typeof(). Ordering by "key" gives a fixed order to compare.
    QList<QVariantList> rows(const QString &columns)
    {
        QList<QVariantList> result;
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT %1 FROM \"input\" ORDER BY \"key\"").arg(columns));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            result << row;
        }
        return result;
    }

    // Every stored row as "v1|v2|..." with NULL for a null cell, in key order.
    QStringList storedRows()
    {
        // Reading the columns first also lets this connection see the table that the load's own
        // connection made (a statement prepared on an outdated schema can misread its width).
        QStringList columns = m_db->getInputTableColumns();
        // Names are quoted so that names such as "key_1" or mixed-case ones reach SQL unchanged.
        for (QString &column : columns)
            column = QLatin1Char('"') + column + QLatin1Char('"');
        QStringList out;
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT %1 FROM \"input\" ORDER BY \"key\"").arg(columns.join(',')));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // "file: kind=n ..." per file with records left out, then "@ file:position ..." of the first ones.
    static QString summary(const LoadReport &report)
    {
        // The names are indexed by kind number, so their order must follow the kinds' order in
        // LoadReport.
        static const char *const kinds[LoadReport::KindCount] = {"unreadable", "utf8", "columns", "rejected", "duplicates"};
        QStringList parts;
        for (const LoadReport::FileCounts &file : report.files()) {
            QStringList counts;
            for (int k = 0; k < LoadReport::KindCount; ++k)
                if (file.counts[size_t(k)] > 0)
                    counts << QStringLiteral("%1=%2").arg(QLatin1String(kinds[k])).arg(file.counts[size_t(k)]);
            parts << QStringLiteral("%1: %2").arg(QFileInfo(file.file).fileName(), counts.join(QLatin1Char(' ')));
        }
        QStringList places;
        // Each position is the file and the line or record number of an early record left out, as
        // in "@ a.csv:3 a.csv:4".
        for (const LoadReport::Position &position : report.firstPositions())
            places << QStringLiteral("%1:%2").arg(QFileInfo(position.file).fileName()).arg(position.number);
        if (!places.isEmpty())
            parts << QStringLiteral("@ ") + places.join(QLatin1Char(' '));
        return parts.join(QStringLiteral("; "));
    }

private slots:
    void init()
    {
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
    }

    void cleanup()
    {
        m_db = nullptr;
        m_work.reset();
    }

    void jsonLinesSkipBlankAndBrokenLines()
    {
        // There are 250 records, with blank lines after ids 0, 100 and 200 and a cut final line.
        // Only the 250 stored rows are counted as the total.
        QByteArray text;
        for (int i = 0; i < 250; ++i) {
            text += QByteArray("{\"id\": ") + QByteArray::number(i) + "}\n";
            if (i % 100 == 0)
                text += "\n";
        }
        text += "{\"id\": 9";
        QList<double> progress;
        QCOMPARE(load({m_work->writeFile("a.jsonl", text)}, {"id"}, "json", &progress), qint64(250));
        QCOMPARE(m_db->getTotalInputRows(), qint64(250));
        // Progress is reported about once per percent, so between 99 and 101 signals are expected.
        QVERIFY(progress.size() <= 101);
        QVERIFY(progress.size() >= 99);
    }

    void jsonValuesAreStoredAsTheirKinds()
    {
        const QByteArray line = R"({"t": "caf\u00e9", "n": 7, "r": 2.5, "b": true, "f": false, "z": null, "e": [],)"
                                R"( "tags": [{"text": "a"}, {"text": "\u00e9\ud83d\ude00"}], "big": 18446744073709551615})";
        // The second record, "{}", has none of the fields, and "missing" is in neither record.
        load({m_work->writeFile("a.jsonl", line + "\n{}\n")}, {"t", "n", "r", "b", "f", "z", "e", "tags_text", "missing"}, "json");
        const QList<QVariantList> stored = rows("\"t\", typeof(\"n\"), \"n\", \"r\", \"b\", \"f\", \"z\", \"e\", \"tags_text\", \"missing\"");
        QCOMPARE(stored.size(), 2);
        const QVariantList &r = stored.first();
        QCOMPARE(r.at(0).toString(), QStringLiteral("caf\u00e9"));
        // typeof shows that the number is stored as an SQL integer and not as text.
        QCOMPARE(r.at(1).toString(), QStringLiteral("integer"));
        QCOMPARE(r.at(2).toLongLong(), qlonglong(7));
        QCOMPARE(r.at(3).toDouble(), 2.5);
        // Booleans are stored as 1 and 0.
        QCOMPARE(r.at(4).toLongLong(), qlonglong(1));
        QCOMPARE(r.at(5).toLongLong(), qlonglong(0));
        QVERIFY(r.at(6).isNull());
        QVERIFY(r.at(7).isNull());
        QCOMPARE(r.at(8).toString(), QStringLiteral("[\"a\", \"\\u00e9\\ud83d\\ude00\"]"));
        QVERIFY(r.at(9).isNull());
        // Every cell of the empty record must be NULL, except that one whose text is "null" is
        // accepted.
        for (const QVariant &v : stored.last())
            if (v.toString() != QLatin1String("null"))
                QVERIFY(v.isNull());
    }

    void aFileThatCannotBeReadLosesOnlyItself()
    {
        const QString good = m_work->writeFile("b.jsonl", "{\"a\": 1}\n{\"a\": 2}\n");
        const QString missing = m_work->filePath("a.jsonl");
        // The missing file is listed first, yet the second file's two rows still load.
        QCOMPARE(load({missing, good}, {"a"}, "json"), qint64(2));
        QCOMPARE(m_db->lastLoadFailures().size(), 1);
        // The failure names the file by its name, followed by " (".
        QVERIFY(m_db->lastLoadFailures().first().startsWith(QStringLiteral("a.jsonl (")));
    }

    // What each reader leaves out is counted by kind and placed by file and line; the rest is stored
    // under the right columns.
    void loadsReportWhatTheyLeaveOut_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArrayList>("contents");
        QTest::addColumn<QStringList>("headers"); // empty: the union of the files' own header rows
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("leftOut");
        QTest::addColumn<QString>("once"); // the field whose repeated values are left out; empty: none

        // With no headers given, the columns are the union of the header rows, in first-seen
        // order: name, lang, retweet_count. The second file is bound by name, and the first file
        // lacks retweet_count, so it gets NULL.
        QTest::newRow("files with different headers bind by name")
            << "csv" << QStringList{"1.csv", "2.csv"}
            << QByteArrayList{"name,lang\nann,en\n", "lang,name,retweet_count\nfr,bob,3\ncy,cai,4\n"} << QStringList()
            << QStringList{"ann|en|NULL", "bob|fr|3", "cai|cy|4"} << QString() << QString();
        QTest::newRow("same header, same order")
            << "tsv" << QStringList{"1.tsv", "2.tsv"} << QByteArrayList{"a\tb\n1\t2\n", "a\tb\n3\t4\n"}
            << QStringList() << QStringList{"1|2", "3|4"} << QString() << QString();
        QTest::newRow("ragged rows, blank lines not counted")
            << "csv" << QStringList{"a.csv"} << QByteArrayList{"a,b\n1,2\n3\n4,5,6\n\n7,8\n"} << QStringList()
            << QStringList{"1|2", "7|8"} << "a.csv: columns=2; @ a.csv:3 a.csv:4" << QString();
        QTest::newRow("quoted line break keeps later line numbers")
            << "csv" << QStringList{"a.csv"} << QByteArrayList{"a,b\n\"x\r\ny\",2\r\nonly\r\n"} << QStringList()
            << QStringList{"x\ny|2"} << "a.csv: columns=1; @ a.csv:4" << QString();
        QTest::newRow("CSV text not UTF-8")
            << "csv" << QStringList{"a.csv", "b.csv"} << QByteArrayList{"a,b\n1,2\n\xff,3\n4,5\n", "a,b\n\xc3,1\n"}
            << QStringList() << QStringList{"1|2", "4|5"} << "a.csv: utf8=1; b.csv: utf8=1; @ a.csv:3 b.csv:2" << QString();
        QTest::newRow("cut-off last JSON line")
            << "json" << QStringList{"a.jsonl"} << QByteArrayList{"{\"a\": 1}\n\n  \n{\"a\": 2}\n{\"a\": "}
            << QStringList{"a"} << QStringList{"1", "2"} << "a.jsonl: unreadable=1; @ a.jsonl:5" << QString();
        QTest::newRow("JSON line not UTF-8")
            << "json" << QStringList{"a.jsonl"} << QByteArrayList{"{\"a\": \"\xff\"}\r\n{\"a\": 2}\r\n"}
            << QStringList{"a"} << QStringList{"2"} << "a.jsonl: utf8=1; @ a.jsonl:1" << QString();
        QTest::newRow("overlapping JSON files keep each id's first record")
            << "json" << QStringList{"a.jsonl", "b.jsonl"}
            << QByteArrayList{"{\"id_str\": \"1\", \"t\": \"a1\"}\n{\"id_str\": \"2\", \"t\": \"a2\"}\n"
                              "{\"id_str\": \"1\", \"t\": \"a1 again\"}\n",
                              "{\"id_str\": \"2\", \"t\": \"b2\"}\n{\"id_str\": \"3\", \"t\": \"b3\"}\n{\"t\": \"no id\"}\n"
                              "{\"t\": \"no id either\"}\n{\"id_str\": \"\", \"t\": \"empty\"}\n{\"id_str\": \"\", \"t\": \"empty too\"}\n"
                              "{\"id_str\": \"1\", \"t\": \"b1\"}\n"}
            << QStringList{"id_str", "t"}
            << QStringList{"1|a1", "2|a2", "3|b3", "NULL|no id", "NULL|no id either", "|empty", "|empty too"}
            << "a.jsonl: duplicates=1; b.jsonl: duplicates=2; @ a.jsonl:3 b.jsonl:1 b.jsonl:7" << "id_str";
        QTest::newRow("CSV files bound by name leave out repeated ids")
            << "csv" << QStringList{"1.csv", "2.csv"} << QByteArrayList{"id,t\n1,x\n2,y\n", "t,id\nz,2\nw,4\n"}
            << QStringList() << QStringList{"1|x", "2|y", "4|w"} << "2.csv: duplicates=1; @ 2.csv:2" << "id";
        QTest::newRow("duplicates beside unreadable lines")
            << "json" << QStringList{"a.jsonl"} << QByteArrayList{"{\"id\": 5}\n{\"id\": \n{\"id\": 5}\n{\"id\": 6}\n"}
            << QStringList{"id"} << QStringList{"5", "6"} << "a.jsonl: unreadable=1 duplicates=1; @ a.jsonl:2 a.jsonl:3"
            << "id";
    }

    void loadsReportWhatTheyLeaveOut()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, names);
        QFETCH(QByteArrayList, contents);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, rows);
        QFETCH(QString, leftOut);
        QFETCH(QString, once);
        QStringList files;
        // Files are written under the given names, so the names in the summary match the expected
        // text.
        for (int i = 0; i < names.size(); ++i)
            files << m_work->writeFile(names.at(i), contents.at(i));
        if (headers.isEmpty())
            headers = HeaderNames::csvHeaders(files).names;
        // Exactly one LoadReport must be sent per load.
        QSignalSpy reports(m_db, &DBHelper::signalLoadReport);
        QCOMPARE(load(files, headers, format, nullptr, once), qint64(rows.size()));
        QCOMPARE(storedRows(), rows);
        QCOMPARE(reports.size(), 1);
        const LoadReport report = reports.first().first().value<LoadReport>();
        QCOMPARE(summary(report), leftOut);
        QCOMPARE(report.storedRows(), qint64(rows.size()));
        // A warning is given exactly when something was left out.
        QCOMPARE(report.warningText().isEmpty(), leftOut.isEmpty());
    }

    // The load keeps its files' names, sizes, SHA-256 and counts beside its rows, and its settings;
    // the next load replaces them.
    void theLoadDescribesItsFiles()
    {
        const QByteArray first = "{\"a\": 1}\n{\"a\": \"\xff\"}\n{\"a\": 2}\n{\"a\": \n";
        const QByteArray second = "{\"a\": 3}\n";
        const QStringList files{m_work->writeFile("one.jsonl", first), m_work->writeFile("two.jsonl", second)};
        LoadReport before;
        // The empty file never reaches the worker. It is recorded in a report passed through
        // setFilesLeftOut and still appears as the third file, with size 0 and reason "empty".
        before.emptyFile(m_work->writeFile("three.jsonl", ""));
        WorkThreadLoadData worker(m_db, files, {"a", "b_c"}, "json");
        worker.setFilesLeftOut(before);
        worker.start();
        worker.wait();
        QCoreApplication::processEvents();

        QStringList described;
        QSqlQuery q = m_db->executeQuery(QStringLiteral(
            "SELECT position, name, path, size, sha256, rows_loaded, rows_left_out, left_out_reasons FROM load_files ORDER BY position"));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 8; ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            described << cells.join(QLatin1Char('|'));
        }
        const auto sha = [](const QByteArray &bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        };
        // The reasons are joined with "; ". A file that left nothing out has an empty reason.
        QCOMPARE(described,
                 QStringList({QStringLiteral("1|one.jsonl|%1|%2|%3|2|2|1 unreadable; 1 not valid UTF-8")
                                  .arg(files.at(0)).arg(first.size()).arg(sha(first)),
                              QStringLiteral("2|two.jsonl|%1|%2|%3|1|0|").arg(files.at(1)).arg(second.size()).arg(sha(second)),
                              QStringLiteral("3|three.jsonl|%1|0|%2|0|0|empty").arg(m_work->filePath("three.jsonl"), sha({}))}));

        QMap<QString, QString> settings;
        for (QSqlQuery s = m_db->executeQuery(QStringLiteral("SELECT key, value FROM load_settings")); s.next();)
            settings.insert(s.value(0).toString(), s.value(1).toString());
        // The setting reads "jsonl" even though the load was asked for as "json".
        QCOMPARE(settings.value("format"), QStringLiteral("jsonl"));
        QCOMPARE(settings.value("fields"), QStringLiteral("[\"a\",\"b_c\"]"));
        const QDateTime loadedAt = QDateTime::fromString(settings.value("loaded_at"), Qt::ISODate);
        QVERIFY(loadedAt.isValid());
        // loaded_at must be an ISO date within ten minutes of now.
        QVERIFY(qAbs(loadedAt.secsTo(QDateTime::currentDateTimeUtc())) < 600);

        // A second load replaces load_files, so only its single file is left.
        load({m_work->writeFile("t.csv", "x,y\n1,2\n")}, {"x", "y"}, "csv");
        QSqlQuery again = m_db->executeQuery(QStringLiteral("SELECT name, rows_loaded FROM load_files"));
        QVERIFY(again.next());
        QCOMPARE(again.value(0).toString(), QStringLiteral("t.csv"));
        QCOMPARE(again.value(1).toLongLong(), qint64(1));
        QVERIFY(!again.next());
    }

    void theWarningNamesCountsAndPlaces()
    {
        LoadReport report;
        report.setPositionName(QStringLiteral("row"));
        // Rows 2 to 8 give 7 wrong-column records, and with the 1 rejected record that makes 8.
        // Only the first five positions are named, followed by "...". setPositionName supplies the
        // word "row".
        for (int row = 2; row < 9; ++row)
            report.leftOut(QStringLiteral("/d/a.xlsx"), LoadReport::Kind::WrongColumnCount, row);
        report.leftOut(QStringLiteral("/d/b.xlsx"), LoadReport::Kind::Rejected, 3);
        report.setStoredRows(40);
        QCOMPARE(report.warningText(),
                 QStringLiteral("8 records were left out of the load.\n"
                                "a.xlsx: 7 with a wrong number of columns\n"
                                "b.xlsx: 1 rejected by the database\n"
                                "First at: a.xlsx row 2, a.xlsx row 3, a.xlsx row 4, a.xlsx row 5, a.xlsx row 6 ..."));
        // The stored count comes from setStoredRows, not from a load.
        QCOMPARE(report.statusText(), QStringLiteral("40 rows loaded, 8 left out"));
    }

    void csvRefusedRecordsAreReportedAndNotCounted()
    {
        QByteArray text = "a,b\n";
        for (int i = 0; i < 10; ++i)
            text += i == 4 ? QByteArray("only\n") : QByteArray::number(i) + ", x\n";
        QCOMPARE(load({m_work->writeFile("a.csv", text)}, {"a", "b"}, "csv"), qint64(9));
        const QList<QVariantList> stored = rows("typeof(\"a\"), \"a\", \"b\"");
        QCOMPARE(stored.size(), 9);
        // CSV values are stored as text, so "0" has the type text, and " x" keeps its leading
        // space.
        QCOMPARE(stored.first().at(0).toString(), QStringLiteral("text"));
        QCOMPARE(stored.first().at(2).toString(), QStringLiteral(" x"));
    }

    void csvFilesShareOneHeader()
    {
        const QString one = m_work->writeFile("1.csv", "a,b\n1,2\n3,4\n");
        const QString two = m_work->writeFile("2.csv", "a,b\n5,6\n");
        const QString wide = m_work->writeFile("3.csv", "a,b,c\n7,8,9\n");
        const QString headerOnly = m_work->writeFile("4.csv", "a,b\n");
        // A file naming only some of the load's columns fills the rest with NULL. The header-only
        // file adds no rows.
        QCOMPARE(load({one, two, wide, headerOnly}, {"a", "b", "c"}, "csv"), qint64(4));
        QCOMPARE(storedRows(), (QStringList{"1|2|NULL", "3|4|NULL", "5|6|NULL", "7|8|9"}));
        // A file whose header names a column the load lacks is not read at all, and said so.
        QCOMPARE(load({one, wide}, {"a", "b"}, "csv"), qint64(2));
        QCOMPARE(m_db->lastLoadFailures().size(), 1);
        QVERIFY(m_db->lastLoadFailures().first().startsWith(QStringLiteral("3.csv (")));
        // A header-only file loads no rows but still makes the table with the load's columns.
        QCOMPARE(load({headerOnly}, {"a", "b"}, "csv"), qint64(0));
        QCOMPARE(m_db->getInputTableColumns(), (QStringList{"a", "b"}));
    }

    void tsvKeepsQuotedLineBreaksAsOneLineFeed()
    {
        // The BOM before the header is dropped, and the quoted CR LF becomes one LF.
        QCOMPARE(load({m_work->writeFile("a.tsv", "\xEF\xBB\xBFh1\th2\r\n\"x\r\ny\"\t2\r\n")}, {"h1", "h2"}, "tsv"), qint64(1));
        QCOMPARE(rows("\"h1\"").first().first().toString(), QStringLiteral("x\ny"));
    }

    void bsonWalksPathsAndMarksMissingFields()
    {
        // "~" separates path steps in the BSON headers, and the columns are named with "_" in its
        // place. A list of subdocuments gives a JSON list of their "t" values.
        bson_t *first = BCON_NEW("user", "{", "name", BCON_UTF8("ann"), "n", BCON_NULL, "}", "tags", "[",
                                 "{", "t", BCON_UTF8("x"), "}", "{", "t", BCON_UTF8("y"), "}", "]");
        bson_t *second = BCON_NEW("other", BCON_INT32(3));
        const QString file = writeBson("a.bson", {bytesOf(first), bytesOf(second)});
        QCOMPARE(load({file}, {"user~name", "user~n", "tags~t"}, "bson"), qint64(2));
        QCOMPARE(m_db->getInputTableColumns(), (QStringList{"user_name", "user_n", "tags_t"}));
        const QList<QVariantList> stored = rows("\"user_name\", \"user_n\", \"tags_t\"");
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("ann"));
        // A field present with a null value is stored as NULL.
        QVERIFY(stored.at(0).at(1).isNull());
        QCOMPARE(stored.at(0).at(2).toString(), QStringLiteral("[\"x\", \"y\"]"));
        // In the second document, which lacks the field, the stored value is the quoted text "not
        // found", not NULL.
        QCOMPARE(stored.at(1).at(0).toString(), QStringLiteral("\"not found\""));
    }

    void aBsonFileCutInADocumentKeepsTheWholeDocuments()
    {
        // Cutting 3 bytes leaves only the first document whole. Both the count and the load see
        // just that one, and the load reports one failure.
        const QString file = writeBson("a.bson", {bytesOf(BCON_NEW("a", BCON_INT32(1))), bytesOf(BCON_NEW("a", BCON_INT32(2)))}, 3);
        QCOMPARE(StepTracker::countBsonDocuments(file), qint64(1));
        QCOMPARE(load({file}, {"a"}, "bson"), qint64(1));
        QCOMPARE(m_db->lastLoadFailures().size(), 1);
    }

    void takenColumnNamesAreRenamed()
    {
        load({m_work->writeFile("a.jsonl", "{\"key\": 1, \"Text\": 2, \"text\": 3}\n")}, {"key", "Text", "text"}, "json");
        // "key" clashes with the table's own "key" column and becomes "key_1". "text" differs from
        // "Text" only by case, which SQL column names do not tell apart, so it becomes "text_1".
        QCOMPARE(m_db->getInputTableColumns(), (QStringList{"key_1", "Text", "text_1"}));
        QCOMPARE(rows("\"key_1\", \"Text\", \"text_1\"").first(), (QVariantList{1, 2, 3}));
    }

    void excelRowsAfterTheHeaderKeepTheirKinds()
    {
        const QString path = m_work->filePath("a.xlsx");
        // Row 1 has text, the number 42 and a formula with a cached result of 3. Row 2 has only
        // 2.5 in the number column, and row 3 only TRUE in the text column.
        lxw_workbook *book = workbook_new(path.toUtf8().constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "text", nullptr);
        worksheet_write_string(sheet, 0, 1, "number", nullptr);
        worksheet_write_string(sheet, 0, 2, "formula", nullptr);
        worksheet_write_string(sheet, 1, 0, "caf\xc3\xa9", nullptr);
        worksheet_write_number(sheet, 1, 1, 42, nullptr);
        worksheet_write_formula_num(sheet, 1, 2, "=1+2", nullptr, 3);
        worksheet_write_number(sheet, 2, 1, 2.5, nullptr);
        worksheet_write_boolean(sheet, 3, 0, 1, nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        const QString headerOnly = m_work->filePath("b.xlsx");
        book = workbook_new(headerOnly.toUtf8().constData());
        worksheet_write_string(workbook_add_worksheet(book, nullptr), 0, 0, "text", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        QCOMPARE(load({path}, {"text", "number", "formula"}, "excel"), qint64(3));
        const QList<QVariantList> stored = rows("\"text\", typeof(\"number\"), \"number\", \"formula\"");
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("caf\u00e9"));
        QCOMPARE(stored.at(0).at(1).toString(), QStringLiteral("integer"));
        // The formula column stores the formula text, not its cached result.
        QCOMPARE(stored.at(0).at(3).toString(), QStringLiteral("=1+2"));
        // 42 is stored as an integer and 2.5 as a real.
        QCOMPARE(stored.at(1).at(1).toString(), QStringLiteral("real"));
        QVERIFY(stored.at(1).at(0).isNull());
        // A boolean cell is stored as 1.
        QCOMPARE(stored.at(2).at(0).toLongLong(), qlonglong(1));
        QCOMPARE(load({headerOnly}, {"text"}, "excel"), qint64(0));
        QCOMPARE(m_db->getInputTableColumns(), QStringList{"text"});

        // Workbooks with other headers bind their cells by name into the union of the names.
        const QString other = m_work->filePath("c.xlsx");
        book = workbook_new(other.toUtf8().constData());
        sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "extra", nullptr);
        worksheet_write_string(sheet, 0, 1, "text", nullptr);
        worksheet_write_string(sheet, 1, 0, "e", nullptr);
        worksheet_write_string(sheet, 1, 1, "t", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        // The union keeps the first file's names and adds new names from later files in order.
        const QStringList union_ = HeaderNames::excelHeaders({headerOnly, other}).names;
        QCOMPARE(union_, (QStringList{"text", "extra"}));
        QCOMPARE(load({headerOnly, other}, union_, "excel"), qint64(1));
        // c.xlsx is bound by name, so "t" goes under text and "e" under extra, though the file's
        // columns are the other way round.
        QCOMPARE(storedRows(), QStringList{"t|e"});
    }

    // Strings that span many records load whole, through the worker, with the load's progress.
    void xlsLongTextsLoadWhole()
    {
        const QString longWide = QStringLiteral("Жизнь 😀 ").repeated(3640) + QStringLiteral("1234567"); // 32,767 units
        // 4000 repeats of five characters make a 20,000-character text.
        const QString longLatin = QStringLiteral("café ").repeated(4000);
        XlsWriter writer;
        writer.appendRow({CellValue::fromText("text"), CellValue::fromText("n")});
        writer.appendRow({CellValue::fromText(longWide.toStdString()), CellValue::fromInteger(1)});
        writer.appendRow({CellValue::fromText(longLatin.toStdString()), CellValue::fromInteger(2)});
        const QString path = m_work->filePath("long.xls");
        QVERIFY(writer.save(path));

        QList<double> progress;
        QCOMPARE(load({path}, {"text", "n"}, "excel", &progress), qint64(2));
        const QList<QVariantList> stored = rows("\"text\", \"n\"");
        QCOMPARE(stored.at(0).at(0).toString(), longWide);
        QCOMPARE(stored.at(1).at(0).toString(), longLatin);
        QCOMPARE(stored.at(1).at(1).toDouble(), 2.0);
        QVERIFY(!progress.isEmpty());
    }

    void noHeadersNoTables()
    {
        // With no headers, no total is sent, so load returns -1, and no table is made.
        QCOMPARE(load({m_work->writeFile("a.jsonl", "{}\n")}, {}, "json"), qint64(-1));
        QVERIFY(m_db->getInputTableColumns().isEmpty());
    }

    void lineCounts_data()
    {
        // CR LF counts as one break and a lone CR as a break. An unended last line counts, an
        // empty file has 0 lines, and three LFs make 3 lines.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("lines");
        QTest::newRow("LF") << QByteArray("a\nb\n") << qint64(2);
        QTest::newRow("no final end") << QByteArray("a\nb") << qint64(2);
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << qint64(2);
        QTest::newRow("CR") << QByteArray("a\rb\rc") << qint64(3);
        QTest::newRow("blank lines") << QByteArray("\n\n\n") << qint64(3);
        QTest::newRow("empty") << QByteArray() << qint64(0);
    }

    void lineCounts()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, lines);
        QCOMPARE(StepTracker::countLines(m_work->writeFile("l.txt", text)), lines);
    }

    void pagingWhileALoadRuns()
    {
        QByteArray text;
        // 120,000 lines make the load take long enough for pages to be read while rows are still
        // being written.
        for (int i = 0; i < 120000; ++i)
            text += "{\"id\": " + QByteArray::number(i) + ", \"t\": \"some text to make the line longer\"}\n";
        WorkThreadLoadData worker(m_db, {m_work->writeFile("big.jsonl", text)}, {"id", "t"}, "json");
        worker.start();
        int pages = 0;
        // qWait keeps the event loop running between page requests. At least one page must be
        // asked for while the worker is writing.
        while (!worker.isFinished()) {
            m_db->showInputTableView(QStringLiteral("first"), 25);
            ++pages;
            QTest::qWait(5);
        }
        QVERIFY(pages > 0);
        // Paging during the load must not lose any of the rows.
        QCOMPARE(m_db->getTotalInputRows(), qint64(120000));
        QCOMPARE(m_db->showInputTableView(QStringLiteral("first"), 25), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestLoaders)
#include "tst_Loaders.moc"
