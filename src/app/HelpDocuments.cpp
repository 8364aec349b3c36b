// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpDocuments.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "DocumentViewer.h"
#include "GetBaseNames.h"

// Resolves a document name to a path in the resource folder, checks that a file is there and hands
// the path to the opener. The default opener passes it to DocumentViewer and returns true at once.
// A viewer that fails later calls back with a warning that names the file.
HelpDocuments::HelpDocuments(QWidget *window, Warn warn)
    : m_window(window)
    , m_warn(std::move(warn))
{
    m_opener = [this](const QString &path) {
        DocumentViewer::open(path, m_window, [this, path] { m_warn(warningText(QFileInfo(path).fileName())); });
        return true;
    };
}

void HelpDocuments::open(const QString &name)
{
    const QString path = GetBaseNames().get_resource_path(name);
    // A missing file is warned about without calling the opener; a replaced opener that returns
    // false warns the same way.
    if (!QFileInfo(path).isFile() || !m_opener(path))
        m_warn(warningText(name));
}

QString HelpDocuments::warningText(const QString &name)
{
    return QStringLiteral("The document %1 could not be opened.").arg(name);
}

void HelpDocuments::about(const QString &releaseDate, const QString &copyrightYear, const QString &description)
{
    const QString name = QCoreApplication::applicationName();
    QMessageBox::about(m_window, QStringLiteral("About %1").arg(name),
                       QStringLiteral("<b>%1</b> version %2<br>Released %3<br>Copyright &copy; %4 %5<br><br>%6")
                           .arg(name, QCoreApplication::applicationVersion(), releaseDate, copyrightYear,
                                QCoreApplication::organizationName(), description));
}
