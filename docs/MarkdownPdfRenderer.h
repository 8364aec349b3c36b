// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSizeF>
#include <QString>

class QIODevice;
class QPainter;
class QPdfWriter;
class QTextDocument;

/// Renders a Markdown file (GitHub dialect) to an A4 PDF with page numbers.
///
/// The PDF is written through a save file, so a failed run leaves an existing output untouched.
/// Needs a QGuiApplication for fonts.
class MarkdownPdfRenderer
{
public:
    /// Renders `markdownPath` to `pdfPath`; false with errorString() set on failure.
    bool render(const QString &markdownPath, const QString &pdfPath);
    QString errorString() const { return m_errorString; }

private:
    bool readMarkdown(const QString &markdownPath, QString &markdown);
    bool writePdf(QTextDocument &document, QIODevice &device);
    static void configureWriter(QPdfWriter &writer, const QString &title);
    static QSizeF bodySize(const QPdfWriter &writer, qreal footerHeight);
    static void paintPage(QPainter &painter, QTextDocument &document, int pageIndex, qreal footerHeight);
    static QString documentTitle(const QTextDocument &document);

    QString m_errorString;
};
