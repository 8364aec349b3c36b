// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-fake-twitter-api: the tests' fake Twitter API as a program, for trying the collector by hand
// and for `tavrick-bench collect`. Nothing in it reaches beyond the loopback address.
//
//   tavrick-fake-twitter-api [--port N] [--messages N] [--piece-bytes N] [--delay-ms N] [--keep-open]
//                            [--account NAME:ID:POSTS]... [--error ENDPOINT:STATUS]... [--open]
//
// --open lets unsigned requests through (a plain HTTP client reading a stream as a speed reference).
//
//   tavrick-fake-twitter-api --write-seeds stream_framer|tweet_rewriter FOLDER
//
// writes the fake's own records into FOLDER as seed inputs of the collector's fuzz targets and ends.
#include "FakeTwitterApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

bool writeSeed(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Stream bodies as the fake sends them (messages, CR LF, keep-alive lines, a stray CR or LF before
// the last end), behind the framer target's two option bytes; posts and timeline pages as the REST
// answers hold them, and stream messages, for the rewriter.
int writeSeeds(const QString &target, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return 1;
    bool ok = true;
    if (target == QLatin1String("stream_framer")) {
        const QList<QByteArray> suffixes{"", "\r", "\n\r", "\r\n\r\r"};
        for (int seed = 0; seed < 8; ++seed) {
            QByteArray body;
            body.append(char(seed * 7 + 1)).append(char(seed * 31 + 3));
            const int messages = 1 + seed;
            for (int i = 1; i <= messages; ++i) {
                body += FakeTwitterApi::streamMessage(i);
                if (i == messages)
                    body += suffixes.at(seed % suffixes.size());
                body += "\r\n";
                if (seed % 2 == 1 && i % 2 == 0)
                    body += "\r\n";
            }
            if (seed % 3 == 2)
                body += FakeTwitterApi::streamMessage(messages + 1).left(20); // an unfinished message
            ok = ok && writeSeed(folder, QStringLiteral("stream-%1").arg(seed), body);
        }
    } else if (target == QLatin1String("tweet_rewriter")) {
        QByteArray page = "[";
        for (int i = 1; i <= 4; ++i) {
            const QByteArray post = FakeTwitterApi::postJson(QStringLiteral("alice"), 1001, i);
            ok = ok && writeSeed(folder, QStringLiteral("post-%1.json").arg(i), post);
            ok = ok && writeSeed(folder, QStringLiteral("message-%1.json").arg(i), FakeTwitterApi::streamMessage(i));
            page += (i > 1 ? "," : "") + post;
        }
        ok = ok && writeSeed(folder, QStringLiteral("page.json"), page + ']');
        ok = ok && writeSeed(folder, QStringLiteral("lookup.json"), "[{\"id\":1001,\"id_str\":\"1001\",\"screen_name\":\"alice\"}]");
    } else {
        std::fprintf(stderr, "no seeds for %s\n", qPrintable(target));
        return 2;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakeTwitterApi api;
    FakeTwitterApi::StreamPlan plan;
    plan.delayMs = 20;
    plan.messages = 1000;
    quint16 port = 0;
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--write-seeds"))
        return writeSeeds(args.value(2), args.value(3));
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const QString value = args.value(i + 1);
        if (a == QLatin1String("--keep-open")) {
            plan.closeAtEnd = false;
            continue;
        }
        if (a == QLatin1String("--open")) {
            api.setSignaturesRequired(false);
            continue;
        }
        ++i;
        if (a == QLatin1String("--port")) {
            port = quint16(value.toUInt());
        } else if (a == QLatin1String("--messages")) {
            plan.messages = value.toInt();
        } else if (a == QLatin1String("--piece-bytes")) {
            plan.pieceBytes = value.toInt();
        } else if (a == QLatin1String("--delay-ms")) {
            plan.delayMs = value.toInt();
        } else if (a == QLatin1String("--account")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            api.setAccount(parts.value(0), parts.value(1).toULongLong(), parts.value(2).toInt());
        } else if (a == QLatin1String("--error")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            api.setErrorStatus(parts.value(0), parts.value(1).toInt());
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(a));
            return 2;
        }
    }
    api.setStreamPlan(plan);
    if (!api.listen(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    // Made-up keys that only this fake accepts.
    std::printf("api base:        %s\nstream base:     %s\nconsumer key:    %s\nconsumer secret: %s\n"
                "access token:    %s\naccess secret:   %s\n",
                qPrintable(api.apiBase()), qPrintable(api.streamBase()), qPrintable(FakeTwitterApi::ConsumerKey),
                qPrintable(FakeTwitterApi::ConsumerSecret), qPrintable(FakeTwitterApi::AccessToken),
                qPrintable(FakeTwitterApi::AccessSecret));
    std::fflush(stdout);
    return app.exec();
}
