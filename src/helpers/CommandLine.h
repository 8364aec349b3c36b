// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/// The program's own command line: --help, --version and the files to open at start.
///
/// It is read twice: once before the application object exists, so that --help and --version
/// answer without a display, and once from the arguments the application object leaves after taking
/// Qt's own options (-platform, -style, ...), which the first reading does not know. Options that are
/// not the program's own are left alone: the web engine reads its switches (--no-sandbox, ...) from
/// the same line.
class CommandLine
{
public:
    enum class Action { Run, ShowHelp, ShowVersion };

    /// `arguments` as the process got them, the program's name first.
    explicit CommandLine(const QStringList &arguments);

    Action action() const { return m_action; }
    /// The files named on the command line as absolute paths, in the order given; file: URLs
    /// (as some file managers pass them) become local paths.
    QStringList files() const { return m_files; }
    /// Options on the line that are not the program's own, without their dashes.
    QStringList otherOptions() const { return m_otherOptions; }

    /// The usage text: arguments, options and the environment variables the program reads.
    static QString helpText(const QString &programName);
    /// "<application name> <version>" from the application's identity.
    static QString versionText();

private:
    Action m_action = Action::Run;
    QStringList m_files;
    QStringList m_otherOptions;
};
