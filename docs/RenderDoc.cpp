// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders one Markdown help document to PDF, without a display.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include "HeadlessEnvironment.h"
#include "MarkdownPdfRenderer.h"

int main(int argc, char *argv[])
{
    // This must come before QGuiApplication, whose construction reads the platform and runtime
    // folder from the environment. It lives until main returns, so the temporary runtime folder
    // stays for the whole run.
    HeadlessEnvironment environment;
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrick-render-doc"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a Markdown file to an A4 PDF."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("Markdown file to read."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PDF file to write."));
    // process handles --help itself and ends the program there.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList arguments = parser.positionalArguments();
    // Exit codes: 2 for wrong usage, 1 when rendering fails, 0 on success.
    if (arguments.size() != 2) {
        err << "tavrick-render-doc: expected an input and an output file\n";
        return 2;
    }
    MarkdownPdfRenderer renderer;
    if (!renderer.render(arguments.at(0), arguments.at(1))) {
        err << "tavrick-render-doc: " << renderer.errorString() << '\n';
        return 1;
    }
    return 0;
}
