// SPDX-License-Identifier: GPL-3.0-or-later
// The main function of the suites that show web views: on the display that xvfb-run gives, or
// offscreen with Qt Quick's software renderer where there is none; the web engine's sandbox off
// (the suites may run as root), shared OpenGL contexts set before the application object, and
// every request of the pages that is not for a local file refused.
#pragma once

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QtTest>

class OfflineRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.requestUrl().isLocalFile())
            return;
        info.block(true);
        refused() << info.requestUrl();
    }
    // Every request refused so far, in order.
    static QList<QUrl> &refused()
    {
        static QList<QUrl> urls;
        return urls;
    }
};

inline void prepareWebViewTest()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

#define WEB_VIEW_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        prepareWebViewTest();                                                                      \
        QApplication app(argc, argv);                                                              \
        OfflineRequestInterceptor offline;                                                         \
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline);                   \
        TestObject test;                                                                           \
        const int status = QTest::qExec(&test, argc, argv);                                        \
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);                    \
        return status;                                                                             \
    }
