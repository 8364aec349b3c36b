// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextTable;

/// Gives a document imported from Markdown the spacing of a printed manual: room around headings
/// and paragraphs, and ruled tables with padded cells. Lengths are in device-independent pixels.
class DocumentStyler
{
public:
    static void apply(QTextDocument &document);

private:
    static void styleBlock(const QTextBlock &block);
    static bool isInnerListItem(const QTextBlock &block);
    static void keepListMarkerPlain(QTextCursor cursor);
    static void styleTable(QTextTable *table);
};
