// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: --help and --version, and a start with files that fills the input file list
// as the Open button does. The program is started through the real start-up with two CSV files.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "CommandLine.h"
#include "MainWindow.h"
#include "SetupMain.h"
#include "database/WorkingDatabaseLock.h"
#include "WidgetListWidgetDragDrop.h"

namespace {

// Writes the fixture bytes and hands the path back so callers can keep it; a failed open or a
// short write stops the whole run through qFatal rather than letting a later test fail for an
// unclear reason.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

} // namespace

// Works on the one window that main built through the real start-up before qExec, so the file list
// and its load state carry from one slot to the next.
class TestCommandLine : public QObject
{
    Q_OBJECT

public:
    TestCommandLine(MainWindow *window, const QString &folder, const QStringList &startFiles)
        : m_window(window), m_folder(folder), m_startFiles(startFiles)
    {
    }

private:
    // Not owned here: main keeps the window in setup.window and resets it only after qExec
    // returns.
    MainWindow *m_window;
    QString m_folder;
    // Absolute paths in the order a then b, although the start arguments name b first.
    QStringList m_startFiles;

    // Looked up by object name on every call; findChild gives null if no child has that name, and
    // the callers dereference the result without a check.
    WidgetListWidgetDragDrop *fileList() const
    {
        return m_window->findChild<WidgetListWidgetDragDrop *>(QStringLiteral("listWidgetTarCorpus"));
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("others");
        // Actions go into the data table as plain ints, so each column is a type QTest can already
        // hold.
        const auto run = static_cast<int>(CommandLine::Action::Run);
        const auto help = static_cast<int>(CommandLine::Action::ShowHelp);
        const auto version = static_cast<int>(CommandLine::Action::ShowVersion);
        // Relative arguments are expected to resolve against the working directory at parse time:
        // "b.csv" becomes cwd + "/b.csv".
        const QString cwd = QDir::currentPath();
        const QStringList none;
        QTest::newRow("nothing") << QStringList{"tavrick"} << run << none << none;
        QTest::newRow("relative and absolute files, order kept")
            << QStringList{"tavrick", "b.csv", "/data/a.csv"} << run << QStringList{cwd + "/b.csv", "/data/a.csv"} << none;
        QTest::newRow("file URL from a file manager")
            << QStringList{"tavrick", "file:///data/with%20space.jsonl"} << run << QStringList{"/data/with space.jsonl"}
            << none;
        QTest::newRow("a dash-led file after --")
            << QStringList{"tavrick", "--", "-odd.csv"} << run << QStringList{cwd + "/-odd.csv"} << none;
        QTest::newRow("--version") << QStringList{"tavrick", "--version"} << version << none << none;
        // The version switch wins even after a file, and the expected file list stays empty
        // because parse compares files only for Run.
        QTest::newRow("-v after a file") << QStringList{"tavrick", "a.csv", "-v"} << version << none << none;
        QTest::newRow("--help") << QStringList{"tavrick", "--help"} << help << none << none;
        // A switch that the parser does not handle is passed on without its dashes, as
        // "no-sandbox", and it does not stop -h from choosing help.
        QTest::newRow("-h beside the web engine's switch")
            << QStringList{"tavrick", "--no-sandbox", "-h"} << help << none << QStringList{"no-sandbox"};
        QTest::newRow("the web engine's switch beside a file")
            << QStringList{"tavrick", "--no-sandbox", "a.csv"} << run << QStringList{cwd + "/a.csv"}
            << QStringList{"no-sandbox"};
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        QFETCH(QStringList, others);
        const CommandLine line(arguments);
        QCOMPARE(static_cast<int>(line.action()), action);
        // Files count only for Run; for help or version the parsed list is not compared.
        if (line.action() == CommandLine::Action::Run)
            QCOMPARE(line.files(), files);
        QCOMPARE(line.otherOptions(), others);
    }

    void helpNamesOptionsAndEnvironment()
    {
        const QString text = CommandLine::helpText(QStringLiteral("tavrick"));
        QVERIFY(text.startsWith(QLatin1String("Usage: tavrick [options] [FILE...]")));
        for (const char *part : {"--help", "--version", "FILE...", "TAVRICK_DB_DIR"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
        // The text must match the version that main passes to setupMain through the identity.
        QCOMPARE(CommandLine::versionText(), QStringLiteral("Tavrick 2.2.1"));
    }

    // Runs first: the window is the one start-up built from the two file arguments.
    void startFillsTheFileListAndLoads()
    {
        // QTRY_COMPARE polls because the list is filled through the event loop after start-up, not
        // by the time qExec begins.
        QTRY_COMPARE(fileList()->getFileNames(), m_startFiles);
        QCOMPARE(fileList()->getFileNamesDisplay(), (QStringList{"a.csv", "b.csv"}));
        // The load that every change of the list starts has read both files.
        m_window->waitForLoad();
        // The hit count is the rows of both fixtures: a.csv has 2 data rows and b.csv has 3, so 2
        // + 3 = 5.
        QTRY_COMPARE(m_window->findChild<QLabel *>(QStringLiteral("labelHits"))->text(), QStringLiteral("5"));
    }

    void unreadableFilesAreNamed_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing beside a good one") << QStringList{"gone.csv", "a.csv"} << QStringList{"a.csv"}
                                                   << "Error: These files could not be loaded: gone.csv (no such file).";
        QTest::newRow("folder and unknown type")
            << QStringList{"folder.csv", "notes.pdf"} << QStringList{}
            << "Error: These files could not be loaded: folder.csv (not a file); notes.pdf (not a type the program reads).";
        // Each of these two is readable by itself, but a CSV and a TSV together are refused as a
        // group, so nothing is added.
        QTest::newRow("mixed types, as the Open button")
            << QStringList{"a.csv", "c.tsv"} << QStringList{} << "Warning: Input files are of different types";
    }

    void unreadableFilesAreNamed()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, added);
        QFETCH(QString, message);
        // Empties the list and waits for the load this triggers, so that no file or message from
        // the start or the previous row is carried over.
        fileList()->closeAllFiles();
        m_window->waitForLoad();
        QStringList messages;
        // Replaces the sink installed by main, turning each message into "title: text" so that one
        // string comparison checks both parts.
        m_window->setMessageSink([&messages](const QString &title, const QString &text) { messages << title + ": " + text; });
        QStringList paths;
        for (const QString &name : std::as_const(names))
            paths << m_folder + QLatin1Char('/') + name;
        m_window->addFiles(paths);
        m_window->waitForLoad();
        // Each call to addFiles must produce exactly one message that names every bad file, never
        // one message per file.
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(fileList()->getFileNamesDisplay(), added);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    // Set before setupMain so the start-up puts its database inside the temporary folder.
    qputenv("TAVRICK_DB_DIR", dir.filePath(QStringLiteral("db")).toUtf8());
    const QString a = writeFile(dir.filePath(QStringLiteral("a.csv")), "id,name\n1,x\n2,y\n");
    const QString b = writeFile(dir.filePath(QStringLiteral("b.csv")), "name,id\nz,3\nw,4\nv,5\n");
    // Read together with a.csv, this gives the mixed-types row.
    writeFile(dir.filePath(QStringLiteral("c.tsv")), "id\tname\n6\tu\n");
    writeFile(dir.filePath(QStringLiteral("notes.pdf")), "%PDF-1.4\n");
    // A directory whose name ends in .csv, so the extension alone does not make it a file the
    // program can read.
    QDir(dir.path()).mkdir(QStringLiteral("folder.csv"));

    // The program's own start-up, with the files in the order a shell might give them.
    // Qt's own option and its value are the application object's, never files.
    std::vector<QByteArray> startArguments{"tavrick", b.toLocal8Bit(), "-style", "fusion", a.toLocal8Bit()};
    // The char pointers point into startArguments, which outlives setupMain; a null entry closes
    // the list, as the argv convention requires.
    std::vector<char *> startArgv;
    for (QByteArray &argument : startArguments)
        startArgv.push_back(argument.data());
    startArgv.push_back(nullptr);
    // Counts only the real arguments, without the closing null.
    int startArgc = static_cast<int>(startArguments.size());
    AppIdentity identity;
    identity.applicationName = QStringLiteral("Tavrick");
    identity.windowIconPath = QStringLiteral("morvex_tavrick_orange.png");
    identity.version = QStringLiteral("2.2.1");
    MainSetup setup = setupMain(startArgc, startArgv.data(), identity);
    if (!setup.window)
        qFatal("start-up built no window");
    // Any message outside unreadableFilesAreNamed shows up as a warning in the log instead of a
    // dialog that would block the run.
    setup.window->setMessageSink([](const QString &title, const QString &text) {
        qWarning("unexpected message %s: %s", qPrintable(title), qPrintable(text));
    });

    TestCommandLine test(setup.window.get(), dir.path(), {a, b});
    // QTest reads the test binary's own arguments, not the start arguments given to the program.
    const int status = QTest::qExec(&test, argc, argv);
    // The window is destroyed while the temporary folder that holds its files and database still
    // exists.
    setup.window.reset();
    return status;
}

#include "tst_CommandLine.moc"
