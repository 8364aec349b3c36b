// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentStyler.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {
// kParagraphSpacing also sets the table's bottom margin in styleTable, as 7 + 3 = 10.
constexpr qreal kParagraphSpacing = 7.0;
constexpr qreal kListItemSpacing = 3.0;
constexpr qreal kHeadingSpaceAbove = 16.0;
constexpr qreal kHeadingSpaceBelow = 6.0;
constexpr qreal kCellPadding = 4.0;
} // namespace

void DocumentStyler::apply(QTextDocument &document)
{
    // Every block is visited, including the blocks inside table cells; styleBlock itself leaves
    // those alone.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        styleBlock(block);
    // Only frames directly under the root frame are examined, so only tables at the top level of
    // the document get the table style.
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            styleTable(table);
    }
}

void DocumentStyler::styleBlock(const QTextBlock &block)
{
    QTextCursor cursor(block);
    // Blocks inside a table keep their imported format; the cell padding set in styleTable spaces
    // them instead.
    if (cursor.currentTable())
        return;
    QTextBlockFormat format;
    const int level = block.blockFormat().headingLevel();
    if (level > 0) {
        // A level-1 heading gets no space above and every other heading level gets 16; for
        // example, a level-2 heading ends up with 16 above and 6 below.
        format.setTopMargin(level == 1 ? 0.0 : kHeadingSpaceAbove);
        format.setBottomMargin(kHeadingSpaceBelow);
    } else {
        format.setTopMargin(0.0);
        // An item followed by another item of the same list gets 3, so a list stays tight; its
        // last item and each plain paragraph get 7.
        format.setBottomMargin(isInnerListItem(block) ? kListItemSpacing : kParagraphSpacing);
    }
    // Merging changes only the two margins, so the heading level, list membership and indentation
    // from the import survive.
    cursor.mergeBlockFormat(format);
    if (block.textList())
        keepListMarkerPlain(cursor);
}

void DocumentStyler::keepListMarkerPlain(QTextCursor cursor)
{
    // A list marker is drawn in the format of its item's first character, so an item that opens in
    // bold gets a bold number; an invisible plain character in front keeps the marker plain.
    cursor.movePosition(QTextCursor::StartOfBlock);
    const QTextCharFormat first = cursor.charFormat();
    if (first.fontWeight() <= QFont::Normal)
        return;
    QTextCharFormat plain = first;
    plain.setFontWeight(QFont::Normal);
    // A word joiner (U+2060) at normal weight goes in front of the item's text. On a second apply,
    // the first character is already that plain joiner, so nothing more is inserted.
    cursor.insertText(QString(QChar(0x2060)), plain);
}

bool DocumentStyler::isInnerListItem(const QTextBlock &block)
{
    const QTextBlock next = block.next();
    // The lists are compared as objects, so an item whose next block belongs to a nested or
    // different list counts as the last of its list.
    return block.textList() && next.isValid() && next.textList() == block.textList();
}

void DocumentStyler::styleTable(QTextTable *table)
{
    // Starting from the table's current format keeps what the import set, such as column widths.
    QTextTableFormat format = table->format();
    format.setBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(QColor(0x80, 0x80, 0x80)));
    format.setCellSpacing(0);
    format.setCellPadding(kCellPadding);
    format.setTopMargin(2.0);
    format.setBottomMargin(kParagraphSpacing + 3.0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    table->setFormat(format);
}
