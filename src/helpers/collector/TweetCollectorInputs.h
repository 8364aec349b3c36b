// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/ReconnectBackoff.h"
#include "collector/TwitterApiSettings.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

/// Everything one collector worker is given, in the order the worker's description lists it;
/// "none" is an empty optional. The API bases come last: they are where the worker connects.
struct TweetCollectorInputs {
    QString consumer_key;
    QString consumer_secret;
    /// The access token under "access_token_key" and its secret under "access_token_secret".
    QMap<QString, QString> twitter_keys;
    /// Storage folder of the batch files.
    QString path;
    /// Records whose text is passed on for display.
    int maxReportedHits = 25;
    int batch_size = 1000;
    /// Number of the first batch file.
    int batch_id = 1;
    /// Records collected before this worker (the running total after a restart).
    qint64 start_count = 0;
    /// Live collection: the sample stream (true) or the filter stream (false).
    bool collectSample = true;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    /// Most records of a live collection.
    std::optional<qint64> maxHits;
    std::optional<QStringList> languages;
    std::optional<QStringList> track;
    /// Accounts of the filter stream: numeric ids or screen names.
    std::optional<QStringList> follow;
    /// Bounding boxes: west, south, east, north, four numbers a box.
    std::optional<QList<double>> locations;
    std::optional<qint64> maxHistoryHits;
    std::optional<QStringList> historyIDScreenNames;
    bool include_history_retweets = false;
    /// 0 live collection, 1 history collection.
    int tabIndex = 0;
    /// The hosts to use (the consumer fields of these settings are not read).
    TwitterApiSettings api;
    /// The waits before a live stream that ended or failed is opened again.
    ReconnectBackoff::Times backoff;
};
