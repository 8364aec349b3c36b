// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterSearchFeedback.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <limits>

#include "Global.h"

FilterSearchFeedback::FilterSearchFeedback(QMainWindow *parentWindow, QProgressBar *progressBar)
    : m_parentWindow(parentWindow)
    , m_progressBar(progressBar)
{
}

FilterSearchFeedback::~FilterSearchFeedback()
{
    // A widget destroyed mid-search never receives its worker's end, so its cursor is returned here.
    for (; m_waitCursors > 0; --m_waitCursors)
        QApplication::restoreOverrideCursor();
}

void FilterSearchFeedback::searchStarted()
{
    // Window and bar are checked on each use, so feedback still works when either is missing.
    if (m_parentWindow)
        m_parentWindow->statusBar()->showMessage(QStringLiteral("Filtering data..."));
    if (m_progressBar)
        m_progressBar->setValue(0);
    // Qt stacks override cursors, so each start pushes one and counts it; every counted cursor
    // needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_waitCursors;
}

void FilterSearchFeedback::searchFinished()
{
    if (m_parentWindow)
        m_parentWindow->statusBar()->showMessage(QStringLiteral("Data filtered"));
    // A finish without a counted start restores nothing, so a cursor set elsewhere is left in
    // place.
    if (m_waitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --m_waitCursors;
    }
    if (m_progressBar)
        m_progressBar->setValue(100);
}

void FilterSearchFeedback::searchStopped()
{
    // A stop may follow several starts, so every cursor this object pushed is restored at once.
    for (; m_waitCursors > 0; --m_waitCursors)
        QApplication::restoreOverrideCursor();
}

void FilterSearchFeedback::searchStoppedByUser()
{
    if (m_parentWindow)
        m_parentWindow->statusBar()->showMessage(QStringLiteral("Search stopped: the panel's hits are incomplete"));
    searchStopped();
}

void FilterSearchFeedback::showProgress(double percent)
{
    if (m_progressBar)
        m_progressBar->setValue(static_cast<int>(percent));
}

void FilterSearchFeedback::showTotalRows(QLabel *labelHits, QSpinBox *spinBoxHitsShow, qint64 totalHits)
{
    labelHits->setText(QString::number(totalHits));
    // The blocker keeps the range and value changes below from firing the box's change signals.
    const QSignalBlocker blocker(spinBoxHitsShow);
    const int pageRows = Global::General::SHOW_INPUT_ROWS_SIZE;
    // Below one page, the box is pinned to the page size as both its maximum and its value.
    if (totalHits < pageRows) {
        spinBoxHitsShow->setMaximum(pageRows);
        spinBoxHitsShow->setValue(pageRows);
        return;
    }
    // The box holds an int; a larger total still allows every page size the box can hold.
    const qint64 maximum = std::min<qint64>(totalHits, std::numeric_limits<int>::max());
    // Here only the maximum is raised and the value is kept: a total of 5,000,000,000 sets the
    // largest int.
    spinBoxHitsShow->setMaximum(static_cast<int>(maximum));
}

void FilterSearchFeedback::warning(const QString &text)
{
    messageSink()(QStringLiteral("Warning"), text);
}

FilterSearchFeedback::MessageSink FilterSearchFeedback::setMessageSink(MessageSink sink)
{
    // The old sink is handed back so that a caller can put it back later.
    MessageSink previous = std::move(messageSink());
    messageSink() = std::move(sink);
    return previous;
}

FilterSearchFeedback::MessageSink &FilterSearchFeedback::messageSink()
{
    // Created on first use and shared by every instance; by default it shows a modal warning with
    // no parent window.
    static MessageSink sink = [](const QString &title, const QString &text) {
        QMessageBox::warning(nullptr, title, text);
    };
    return sink;
}
