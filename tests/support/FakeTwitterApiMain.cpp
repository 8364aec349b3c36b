// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-fake-twitter-api: the tests' fake Twitter API as a program, for trying the collector by hand
// and for `tavrick-bench collect`. Nothing in it reaches beyond the loopback address.
//
//   tavrick-fake-twitter-api [--port N] [--messages N] [--piece-bytes N] [--delay-ms N] [--keep-open]
//                            [--account NAME:ID:POSTS]... [--error ENDPOINT:STATUS]... [--open]
//
// --open lets unsigned requests through (a plain HTTP client reading a stream as a speed reference).
#include "FakeTwitterApi.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakeTwitterApi api;
    FakeTwitterApi::StreamPlan plan;
    plan.delayMs = 20;
    plan.messages = 1000;
    quint16 port = 0;
    const QStringList args = app.arguments();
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
