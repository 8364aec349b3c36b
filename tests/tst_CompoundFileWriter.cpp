// SPDX-License-Identifier: GPL-3.0-or-later
// Files laid out around every size where the allocation table or its index grows, read back with the
// compound-file reader of xlrd (Python), which refuses sectors used twice and reports any mismatch.
#include "CompoundFileWriter.h"
#include "XlrdPython.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Size of one sector in bytes; the header takes exactly one sector.
constexpr qint64 kSector = 512;

// The stream's size and SHA-1 as the reader finds them, and everything it logged.
QJsonObject readStream(const QString &path, const QString &name)
{
    // Prints JSON with the stream's size, its SHA-1 and the reader's log; the caller expects the
    // log to be empty.
    static const char script[] = R"(
import hashlib, io, json, sys, xlrd.compdoc
log = io.StringIO()
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=log)
data = doc.get_named_stream(sys.argv[2])
json.dump({"size": len(data), "sha1": hashlib.sha1(data).hexdigest(), "log": log.getvalue()}, sys.stdout)
)";
    QProcess p;
    p.start(pythonWithXlrd(), {QStringLiteral("-c"), QString::fromLatin1(script), path, name});
    // After a two-minute timeout or a nonzero exit, only the log is returned, holding stderr, so
    // the log comparison shows the reader's error.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {{QStringLiteral("log"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Deterministic bytes that vary along the stream, so a sector that is misplaced or repeated
// changes the hash: index 0 gives 0, 1 gives 131, 2 gives 262 & 0xFF = 6.
QByteArray pattern(qint64 size)
{
    QByteArray data(int(size), '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + i / 251) & 0xFF);
    return data;
}

} // namespace

class TestCompoundFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void tooLargeStreamIsRefused();
};

void TestCompoundFileWriter::layout_data()
{
    QTest::addColumn<qint64>("streamSize");
    QTest::addColumn<quint32>("fatSectors");
    QTest::addColumn<quint32>("difatSectors");

    // n stream sectors, the directory, f table sectors and d index sectors must fit 128 * f entries.
    QTest::newRow("one byte, padded to the mini-stream cutoff") << qint64(1) << 1u << 0u;
    QTest::newRow("just below the cutoff") << qint64(4095) << 1u << 0u;
    QTest::newRow("just above the cutoff") << qint64(4097) << 1u << 0u;
    // 126 stream sectors, 1 directory sector and 1 table sector make 128 entries, which fill one
    // table sector; one byte more needs a second.
    QTest::newRow("first table sector full") << 126 * kSector << 1u << 0u;
    QTest::newRow("second table sector") << 126 * kSector + 1 << 2u << 0u;
    // 13842 + 1 + 109 = 13952 = 128 * 109, so the 109 table sectors listed in the header are
    // exactly full.
    QTest::newRow("header's 109 table slots full") << 13842 * kSector << 109u << 0u;
    QTest::newRow("first index sector") << 13842 * kSector + 1 << 110u << 1u;
    // 29970 + 1 + 236 + 1 = 30208 = 128 * 236: the first index sector and 236 table sectors are
    // exactly full.
    QTest::newRow("first index sector full") << 29970 * kSector << 236u << 1u;
    QTest::newRow("second index sector") << 29970 * kSector + 1 << 237u << 2u;
}

void TestCompoundFileWriter::layout()
{
    QFETCH(qint64, streamSize);
    QFETCH(quint32, fatSectors);
    QFETCH(quint32, difatSectors);

    const CompoundFileWriter writer(QStringLiteral("Payload"), quint64(streamSize));
    QVERIFY(writer.fits());
    const QByteArray header = writer.header();
    QCOMPARE(header.size(), int(kSector));
    // In the compound-file header, the count of table sectors is at offset 0x2C and the count of
    // index sectors at 0x48.
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 0x2C), fatSectors);
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 0x48), difatSectors);

    const QByteArray stream = pattern(streamSize);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("out.cfb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(header) == header.size());
    QVERIFY(file.write(stream) == stream.size());
    QVERIFY(file.write(writer.trailer()) > 0);
    file.close();
    QCOMPARE(quint64(file.size()), writer.fileSize());
    // The trailer must fill the file out to a whole number of sectors, matching the size the
    // writer predicts.
    QCOMPARE(file.size() % kSector, 0);

    if (pythonWithXlrd().isEmpty())
        QSKIP("python3-xlrd is not installed: no independent compound-file reader");
    const QJsonObject read = readStream(file.fileName(), QStringLiteral("Payload"));
    QCOMPARE(read.value(QStringLiteral("log")).toString(), QString());
    // A stream under 4096 bytes is expected back zero-padded to 4096: size 1 reads as 1 byte plus
    // 4095 zeros.
    const QByteArray padded = stream + QByteArray(int(qMax<qint64>(0, 4096 - streamSize)), '\0');
    QCOMPARE(read.value(QStringLiteral("size")).toInt(), padded.size());
    QCOMPARE(read.value(QStringLiteral("sha1")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(padded, QCryptographicHash::Sha1).toHex()));
}

void TestCompoundFileWriter::tooLargeStreamIsRefused()
{
    // 3 << 30 is 3 GiB; the writer must refuse it and produce neither a header nor a trailer.
    const CompoundFileWriter writer(QStringLiteral("Payload"), quint64(3) << 30);
    QVERIFY(!writer.fits());
    QVERIFY(writer.header().isEmpty());
    QVERIFY(writer.trailer().isEmpty());
}

QTEST_GUILESS_MAIN(TestCompoundFileWriter)
#include "tst_CompoundFileWriter.moc"
