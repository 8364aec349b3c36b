// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentViewer.h"

#include <QObject>

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#include <QDesktopServices>
#include <QUrl>
#else
#include <QProcess>
#endif

namespace DocumentViewer {

void open(const QString &path, QObject *context, std::function<void()> notShown)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(context)
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        notShown();
#else
    // The desktop services report only whether xdg-open started; its exit status says whether a
    // viewer took the document.
    auto *process = new QProcess(context);
    QObject::connect(process, &QProcess::errorOccurred, context, [process, notShown](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        notShown();
        process->deleteLater();
    });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), context,
                     [process, notShown](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             notShown();
                         process->deleteLater();
                     });
    // Its search through the desktop's programs is noise to the user: only the exit status counts.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {path});
#endif
}

} // namespace DocumentViewer
