// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

/// The Help menu's documents (help, licence, version history from the resource folder) and the
/// About box. A document that cannot be shown is named in a warning.
class HelpDocuments
{
public:
    using Opener = std::function<bool(const QString &path)>;
    using Warn = std::function<void(const QString &text)>;

    /// Opens documents with the desktop's viewer, warning through `warn` when none could show one.
    HelpDocuments(QWidget *window, Warn warn);

    /// Opens a document with something else; false when it could not. Tests replace it.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    /// Opens the resource document `name` ("help.pdf").
    void open(const QString &name);
    /// The About box of the program.
    void about(const QString &releaseDate, const QString &copyrightYear, const QString &description);

private:
    static QString warningText(const QString &name);

    QWidget *m_window;
    Warn m_warn;
    Opener m_opener;
};
