// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QMainWindow;
class QProgressBar;
class QSpinBox;

/// What every filter widget shows around a search on its worker thread: the parent window's status
/// message, progress bar and wait cursor while it runs, and the hits label and page size at its end.
/// Also the one road by which the filter widgets show a warning box.
class FilterSearchFeedback
{
public:
    /// Shows a message box: (title, text).
    using MessageSink = std::function<void(const QString &title, const QString &text)>;

    /// Feedback into `parentWindow`'s status bar and `progressBar`; either may be null.
    FilterSearchFeedback(QMainWindow *parentWindow, QProgressBar *progressBar);
    /// Gives back any wait cursor whose search never reported its end.
    ~FilterSearchFeedback();

    FilterSearchFeedback(const FilterSearchFeedback &) = delete;
    FilterSearchFeedback &operator=(const FilterSearchFeedback &) = delete;

    /// A search has started: status message, progress 0, wait cursor.
    void searchStarted();
    /// A search has ended: status message, the cursor back, progress 100.
    void searchFinished();
    /// A search was stopped before its end was reported: the cursor back.
    void searchStopped();
    /// A search stopped by the user has ended: status message, the cursor back.
    void searchStoppedByUser();
    /// Shows the integer part of `percent` on the progress bar.
    void showProgress(double percent);

    /// Shows the number of distinct values kept and fits the page size to it, without the box's own
    /// change signal (the caller shows the first page itself).
    static void showTotalRows(QLabel *labelHits, QSpinBox *spinBoxHitsShow, qint64 totalHits);

    /// Shows a modal "Warning" box with `text`, without a parent window.
    static void warning(const QString &text);
    /// Replaces the way boxes are shown (tests capture them); returns the previous sink.
    static MessageSink setMessageSink(MessageSink sink);

private:
    static MessageSink &messageSink();

    QPointer<QMainWindow> m_parentWindow;
    QPointer<QProgressBar> m_progressBar;
    int m_waitCursors = 0;
};
