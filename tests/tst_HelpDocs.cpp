// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "GetBaseNames.h"

#ifndef TAVRICK_RENDER_DOC
#error "TAVRICK_RENDER_DOC must name the document renderer"
#endif

namespace {

// Result of one renderer run. The defaults (exit code -1, CrashExit, empty error text) stay in
// place if the process never finishes, so callers that compare the status with NormalExit fail in
// that case.
struct RunResult
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString errorOutput;
};

// Starts the executable named by TAVRICK_RENDER_DOC with the given arguments and environment,
// waits for it, then collects its exit code, its exit status and its standard error decoded as
// local 8-bit text; standard output is never read.
RunResult runRenderer(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAVRICK_RENDER_DOC), arguments);
    RunResult result;
    // If the process fails to start or runs longer than 120 seconds, the function returns the
    // untouched defaults and not partial results.
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// What a build machine without a desktop session looks like to the renderer.
QProcessEnvironment bareEnvironment()
{
    // Starts from the caller's full environment so paths and library settings survive, then drops
    // only the four display and session variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Counts page objects by matching "/Type /Page" with or without the space, but not "/Type /Pages".
// For example, a file holding "/Type/Page", "/Type /Page" and "/Type /Pages" counts 2.
int pageCount(const QByteArray &pdf)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int pages = 0;
    // Latin-1 turns each byte into exactly one character, so binary stream data cannot break the
    // conversion or shift the matches.
    for (QRegularExpressionMatchIterator it = page.globalMatch(QString::fromLatin1(pdf.constData(), pdf.size())); it.hasNext(); it.next())
        ++pages;
    return pages;
}

// The document title as the PDF's Info dictionary holds it: UTF-16BE with a byte-order mark.
QByteArray titleEntry(const QString &title)
{
    // Each QChar is written as its high byte and then its low byte after the FE FF mark, so "Ab"
    // becomes FE FF 00 41 00 62 before the closing parenthesis.
    QByteArray bytes("/Title (\xFE\xFF");
    for (const QChar c : title) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes + ')';
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, and every caller's checks then fail on
    // it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_HelpDocs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtDocumentIsPdf_data();
    void builtDocumentIsPdf();
    void rendersWithoutDisplay();
    void failsCleanly_data();
    void failsCleanly();

private:
    QString writeMarkdown(const QString &name, const QByteArray &text);

    // Holds the markdown inputs and rendered outputs for every test and is deleted together with
    // the test object.
    QTemporaryDir m_workFolder;
};

void tst_HelpDocs::initTestCase()
{
    QVERIFY(m_workFolder.isValid());
    // Stops the whole run early if the renderer path is not executable, and puts the path in the
    // failure message.
    QVERIFY2(QFileInfo(QStringLiteral(TAVRICK_RENDER_DOC)).isExecutable(), TAVRICK_RENDER_DOC);
}

void tst_HelpDocs::builtDocumentIsPdf_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("minimumPages");

    // Each row names a prebuilt document, the title its Info dictionary must hold, and the lowest
    // page count allowed.
    QTest::newRow("help") << "help.pdf" << "Tavrick Help" << 4;
    QTest::newRow("license") << "license.pdf" << "GNU GENERAL PUBLIC LICENSE" << 6;
    QTest::newRow("version history") << "version_history.pdf" << "Tavrick Version History" << 1;
}

void tst_HelpDocs::builtDocumentIsPdf()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(int, minimumPages);

    // The document is looked up through GetBaseNames, so this checks the file where the program
    // itself would find it.
    const QString path = GetBaseNames().get_resource_path(fileName);
    const QByteArray pdf = readAll(path);
    QVERIFY2(!pdf.isEmpty(), qPrintable(path));
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // Requiring more than 10000 bytes rules out an empty or stub PDF that still has a valid header
    // and trailer.
    QVERIFY2(pdf.size() > 10000, qPrintable(QString::number(pdf.size())));
    QVERIFY(pdf.contains(titleEntry(title)));
    QVERIFY2(pageCount(pdf) >= minimumPages, qPrintable(QString::number(pageCount(pdf))));
}

void tst_HelpDocs::rendersWithoutDisplay()
{
    // One heading plus 150 numbered paragraphs give enough text that the result must span at least
    // two pages, as checked below.
    QByteArray markdown("# Long Document\n\n");
    for (int i = 1; i <= 150; ++i)
        markdown += "Paragraph " + QByteArray::number(i) + " of a document that needs several pages.\n\n";
    const QString input = writeMarkdown(QStringLiteral("long.md"), markdown);
    const QString output = m_workFolder.filePath(QStringLiteral("long.pdf"));

    // Runs without display or session variables, as a headless build machine would.
    const RunResult run = runRenderer({input, output}, bareEnvironment());
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Standard error that mentions XDG_RUNTIME_DIR fails the test even when the exit code is 0.
    QVERIFY2(!run.errorOutput.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(run.errorOutput));

    const QByteArray pdf = readAll(output);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The expected title is the text of the markdown's top-level heading.
    QVERIFY(pdf.contains(titleEntry(QStringLiteral("Long Document"))));
    QVERIFY2(pageCount(pdf) >= 2, qPrintable(QString::number(pageCount(pdf))));
}

void tst_HelpDocs::failsCleanly_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");

    // In every row, the path that causes the failure must also appear in the renderer's standard
    // error.
    const QString missing = m_workFolder.filePath(QStringLiteral("missing.md"));
    const QString present = writeMarkdown(QStringLiteral("short.md"), "# Short\n\nText.\n");
    const QString noFolder = m_workFolder.filePath(QStringLiteral("no/such/folder/out.pdf"));
    const QString output = m_workFolder.filePath(QStringLiteral("out.pdf"));

    QTest::newRow("missing input") << missing << output << missing;
    QTest::newRow("output folder missing") << present << noFolder << noFolder;
    // The output path here exists but is a directory.
    QTest::newRow("output is a folder") << present << m_workFolder.path() << m_workFolder.path();
}

void tst_HelpDocs::failsCleanly()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);

    const RunResult run = runRenderer({input, output}, bareEnvironment());
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errorOutput.contains(message), qPrintable(run.errorOutput));
    // No regular file may be left at the output path. For the directory row, isFile is false
    // because the path is a folder.
    QVERIFY(!QFileInfo(output).isFile());
}

QString tst_HelpDocs::writeMarkdown(const QString &name, const QByteArray &text)
{
    const QString path = m_workFolder.filePath(name);
    QFile file(path);
    // The path is returned even if opening fails, so a write problem shows up later as a renderer
    // failure.
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

QTEST_GUILESS_MAIN(tst_HelpDocs)
#include "tst_HelpDocs.moc"
