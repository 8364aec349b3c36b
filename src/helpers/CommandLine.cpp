// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

QString absolutePath(const QString &argument)
{
    if (argument.startsWith(QLatin1String("file:"))) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QFileInfo(url.toLocalFile()).absoluteFilePath();
    }
    return QFileInfo(argument).absoluteFilePath();
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Only the usage column is filled; the description is left empty because helpText() writes its
    // own text.
    parser.addPositionalArgument(QStringLiteral("files"), QString(), QStringLiteral("[FILE...]"));
    // Other options do not stop the reading: --help and --version win over them, and files are
    // still files beside them.
    parser.parse(arguments);
    // parse() reports unknown options as failure, but its result is ignored. Their names are
    // collected here instead, so the web engine's and Qt's switches pass without error.
    m_otherOptions = parser.unknownOptionNames();
    // Help is checked before version, so a line with both shows the help. Either one skips the
    // file list, leaving files() empty.
    if (parser.isSet(help)) {
        m_action = Action::ShowHelp;
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::ShowVersion;
        return;
    }
    const QStringList positional = parser.positionalArguments();
    // Files keep the order given, and duplicates are kept. Empty arguments, such as "" from a
    // script, are dropped rather than resolved to a path.
    for (const QString &argument : positional) {
        if (!argument.isEmpty())
            m_files << absolutePath(argument);
    }
}

// The program name fills %1 on the usage line. The result is plain text for the caller to print.
QString CommandLine::helpText(const QString &programName)
{
    // Written out rather than QCommandLineParser::helpText(), which needs the application object:
    // help must answer on a terminal without a display.
    return QStringLiteral(
               "Usage: %1 [options] [FILE...]\n"
               "Filters, inspects and exports collections of social-media posts and other records.\n"
               "\n"
               "Options:\n"
               "  -h, --help     Shows this help and exits.\n"
               "  -v, --version  Shows the version and exits.\n"
               "\n"
               "Arguments:\n"
               "  FILE...        Files to place in the input file list at start, as if added with\n"
               "                 the Open button: JSON Lines (.jsonl, .ndjson), JSON, BSON, CSV, TSV\n"
               "                 (.tsv, .txt), Excel (.xlsx, .xls) or a saved working database (.db),\n"
               "                 all of one type. Files that cannot be read are named in a message.\n"
               "                 Put -- before file names that begin with a dash.\n"
               "\n"
               "Environment:\n"
               "  TAVRICK_DB_DIR  Folder of the working database (tavrick.db). Without it the\n"
               "                 working database lies in the user's data folder\n"
               "                 ($XDG_DATA_HOME/Morvex/Tavrick, by default ~/.local/share/Morvex/Tavrick)\n"
               "                 when installed, or in the resource folder of the development tree.\n"
               "\n"
               "Qt's own options (such as -style, -platform) and environment variables (such as\n"
               "QT_QPA_PLATFORM, QT_SCALE_FACTOR) apply as in every Qt program; the web views take\n"
               "their engine's switches (such as --no-sandbox) from the same line.\n")
        .arg(programName);
}

QString CommandLine::versionText()
{
    // Joins the name and version set on the application with one space. It gives a useful answer
    // only after both have been set.
    return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}
