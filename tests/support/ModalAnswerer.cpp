// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton answer)
    : m_answer(answer)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answerActiveBox);
    // Polls every 10 ms; the timer still fires while a box runs its own modal event loop.
    m_timer.start(10);
}

void ModalAnswerer::answerActiveBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // Skips a window that is not a message box, or a box that is no longer visible.
    if (!box || !box->isVisible())
        return;
    m_seen << box->windowTitle() + QStringLiteral(": ") + box->text();
    // NoButton, or a button the box lacks, falls back to reject, as closing the box would.
    QAbstractButton *button = m_answer != QMessageBox::NoButton ? box->button(m_answer) : nullptr;
    if (button)
        button->click();
    else
        box->reject();
}
