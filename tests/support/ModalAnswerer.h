// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

/// Answers every message box that becomes the active modal window while it lives: records
/// "title: text" and presses `answer` (by default the box's escape button, as closing it would).
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::NoButton);

    /// The boxes seen so far, in order.
    QStringList seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    void answerActiveBox();

    QMessageBox::StandardButton m_answer;
    QStringList m_seen;
    QTimer m_timer;
};
