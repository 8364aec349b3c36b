// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

#include <memory>

class ListCellDecoder;

/// Shows list cells readable: a cell holding a JSON array keeps its JSON form, but the \u escapes of
/// its non-ASCII characters are shown as the characters ("[\"\u041c\u043e\u0441\u043a\u0432\u0430\"]" shows as ["Москва"]).
/// A line break inside a cell shows as a mark and a blank ("↵ "), so that it does not vanish from a
/// one-line cell. Only what is drawn changes: the model's value, copies, searches and exports keep the
/// stored text.
class ListCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ListCellDelegate(QObject *parent = nullptr);
    ~ListCellDelegate() override;

    QString displayText(const QVariant &value, const QLocale &locale) const override;

    /// `text` with the escapes of printable non-ASCII characters decoded when it is a JSON array as a
    /// whole; any other text, and the escapes of quotes, backslashes, controls and invisible format
    /// characters, stay as they are.
    QString readableText(const QString &text) const;
    /// `text` with each line break (LF, CR LF or CR) shown as "↵ ".
    static QString markedLineBreaks(const QString &text);

private:
    std::unique_ptr<ListCellDecoder> m_decoder;
};
