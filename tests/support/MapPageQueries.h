// SPDX-License-Identifier: GPL-3.0-or-later
// Questions to the map page shown in a map window, answered by the page itself.
#pragma once

#include "MapWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Runs script text in the page and waits for its result ("<no answer>" after 20 s).
inline QVariant evaluatePage(MapWindow &window, const QString &script)
{
    QVariant result = QStringLiteral("<no answer>");
    bool done = false;
    window.evaluate(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 20000))
        return QStringLiteral("<no answer>");
    return result;
}

// What the page holds: tavrickMapState() of the page, empty before the page has its script.
inline QJsonObject mapState(MapWindow &window)
{
    return QJsonDocument::fromJson(
               evaluatePage(window, "window.tavrickMapState ? JSON.stringify(tavrickMapState()) : '{}'").toString().toUtf8())
        .object();
}

// The points the page received, in order.
inline QJsonArray mapPoints(MapWindow &window)
{
    return QJsonDocument::fromJson(evaluatePage(window, "JSON.stringify(tavrickMapPoints())").toString().toUtf8()).array();
}
