// SPDX-License-Identifier: GPL-3.0-or-later
#include "Console.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace Console {

void line(const QString &text)
{
    // Workers and the GUI thread both write here; keep their lines whole.
    static QMutex mutex;
    const QByteArray bytes = text.toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Console
