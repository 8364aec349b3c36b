// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarkdownPdfRenderer.h"

#include "DocumentStyler.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// The writer's resolution in dots per inch. The document is laid out in these dots, so lengths in
// pixels turn into sizes on paper through it.
constexpr int kResolution = 300;
constexpr qreal kBodyPointSize = 10.5;
// Left, top, right and bottom margins in millimetres, applied through the page layout in
// configureWriter.
const QMarginsF kMarginsMillimetres(22.0, 20.0, 22.0, 16.0);
} // namespace

bool MarkdownPdfRenderer::render(const QString &markdownPath, const QString &pdfPath)
{
    // Cleared first so that a successful call leaves no error from an earlier call.
    m_errorString.clear();
    QString markdown;
    if (!readMarkdown(markdownPath, markdown))
        return false;

    QTextDocument document;
    QFont bodyFont(QStringLiteral("DejaVu Sans"));
    // The style hint lets font matching fall back to another sans-serif face when the named family
    // is not installed.
    bodyFont.setStyleHint(QFont::SansSerif);
    bodyFont.setPointSizeF(kBodyPointSize);
    document.setDefaultFont(bodyFont);
    // The page layout's margins already frame the text, so the document adds no margin of its own
    // inside the body.
    document.setDocumentMargin(0);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    DocumentStyler::apply(document);

    // If an early return skips commit, the save file is discarded and an existing PDF at this path
    // stays as it was.
    QSaveFile output(pdfPath);
    if (!output.open(QIODevice::WriteOnly)) {
        m_errorString = QStringLiteral("cannot write %1: %2").arg(pdfPath, output.errorString());
        return false;
    }
    // writePdf sets m_errorString itself when it fails.
    if (!writePdf(document, output))
        return false;
    if (!output.commit()) {
        m_errorString = QStringLiteral("cannot write %1: %2").arg(pdfPath, output.errorString());
        return false;
    }
    return true;
}

bool MarkdownPdfRenderer::readMarkdown(const QString &markdownPath, QString &markdown)
{
    QFile input(markdownPath);
    if (!input.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("cannot read %1: %2").arg(markdownPath, input.errorString());
        return false;
    }
    markdown = QString::fromUtf8(input.readAll());
    return true;
}

bool MarkdownPdfRenderer::writePdf(QTextDocument &document, QIODevice &device)
{
    QPdfWriter writer(&device);
    configureWriter(writer, documentTitle(document));

    // Lay the text out in the writer's own units, so that point sizes come out right on paper.
    document.documentLayout()->setPaintDevice(&writer);
    // The paint device is set first, so this height and the whole layout use the writer's 300-dpi
    // metrics. The footer band is two and a half lines of the body font.
    const qreal footerHeight = 2.5 * QFontMetricsF(document.defaultFont(), &writer).height();
    // The body is the printable area minus the footer band, so pageCount splits the text at that
    // height.
    document.setPageSize(bodySize(writer, footerHeight));

    QPainter painter;
    if (!painter.begin(&writer)) {
        m_errorString = QStringLiteral("cannot start the PDF output");
        return false;
    }
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        // The writer starts with one page open, so a new page is added only before the second and
        // later pages.
        if (page > 0)
            writer.newPage();
        paintPage(painter, document, page, footerHeight);
    }
    painter.end();
    return true;
}

void MarkdownPdfRenderer::configureWriter(QPdfWriter &writer, const QString &title)
{
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMillimetres,
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tavrick"));
}

QSizeF MarkdownPdfRenderer::bodySize(const QPdfWriter &writer, qreal footerHeight)
{
    const QRectF printable = writer.pageLayout().paintRectPixels(writer.resolution());
    return QSizeF(printable.width(), printable.height() - footerHeight);
}

void MarkdownPdfRenderer::paintPage(QPainter &painter, QTextDocument &document, int pageIndex, qreal footerHeight)
{
    const QSizeF body = document.pageSize();
    // The laid-out document is one tall strip cut into bodies. With a body height of 3000, page
    // index 2 covers y 6000 to 9000, and the translate by -6000 draws it at the top of the sheet.
    const QRectF pageRect(QPointF(0, pageIndex * body.height()), body);

    painter.save();
    painter.translate(0, -pageRect.top());
    document.drawContents(&painter, pageRect);
    painter.restore();

    // The footer sits directly below the body, inside the printable area, and shows text such as
    // "3 / 12" centred at its bottom.
    const QRectF footer(0, body.height(), body.width(), footerHeight);
    painter.setFont(document.defaultFont());
    painter.setPen(Qt::darkGray);
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("%1 / %2").arg(pageIndex + 1).arg(document.pageCount()));
}

QString MarkdownPdfRenderer::documentTitle(const QTextDocument &document)
{
    // The first level-1 heading gives the title. A document with none gets an empty PDF title.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1)
            return block.text().trimmed();
    }
    return QString();
}
