// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// Builds BIFF8 workbooks record by record, for tests that need layouts a writer would not
/// choose: shared strings cut into CONTINUE records at given places and in given widths, formula
/// results, several sheets. The globals come first (BOF, a DATEMODE, formats and cell styles, the
/// string table), then one BOUNDSHEET per sheet and each sheet's records.
class BiffBuilder
{
public:
    /// The largest record data Excel writes; a longer string runs on into CONTINUE records.
    static constexpr int kMaxRecordData = 8224;

    /// How a string of the string table is laid out.
    struct SstString {
        QString text;
        /// Character positions where the characters run on into a new CONTINUE record, each with
        /// the width of the characters after it; the first width is the string's own.
        QList<QPair<int, bool>> breaks;
        bool wide = false;
        int richRuns = 0;      ///< formatting runs (4 bytes each) after the characters
        int phoneticBytes = 0; ///< phonetic data after the runs
        bool breakInRuns = false;     ///< a record boundary inside the formatting runs
        bool breakInPhonetic = false; ///< a record boundary inside the phonetic data
        bool breakBefore = false;     ///< the string starts a new CONTINUE record
        bool breakAfterCharacters = false; ///< a record boundary right after the characters
    };

    BiffBuilder();

    void setDate1904(bool on) { m_date1904 = on; }
    /// Adds a number format; returns the index of a cell style (XF) that uses it.
    int addFormat(int formatId, const QString &code = QString());
    /// A cell style of a built-in number format.
    int styleOfBuiltIn(int formatId);
    /// Adds a string to the table; returns its index. Strings longer than a record split on their own.
    int addString(const SstString &s);
    int addString(const QString &text) { return addString(SstString{text, {}, needsWide(text)}); }

    /// Adds a record to the workbook globals, after the date mode.
    void globalsRecord(quint16 type, const QByteArray &data);
    /// Starts a new sheet named name of a BOUNDSHEET kind: 0 a worksheet, 2 a chart.
    void addSheet(const QString &name, quint8 kind = 0);
    void dimensions(int rows, int columns);
    void labelSst(int row, int column, int index, int xf = 15);
    void number(int row, int column, double value, int xf = 15);
    void rk(int row, int column, quint32 rk, int xf = 15);
    void label(int row, int column, const QString &text, int xf = 15);
    void boolErr(int row, int column, quint8 value, bool isError, int xf = 15);
    void blank(int row, int column, int xf = 15);
    /// A FORMULA record with a numeric cached result.
    void formulaNumber(int row, int column, double value, int xf = 15);
    /// A FORMULA record with a special cached result (0 text, 1 boolean, 2 error, 3 empty text).
    void formulaSpecial(int row, int column, quint8 kind, quint8 value, int xf = 15);
    /// The STRING record that holds a text formula result, split into CONTINUE records after the
    /// given numbers of characters.
    void formulaString(const QString &text, const QList<int> &breaks = {});
    void record(quint16 type, const QByteArray &data);

    /// The workbook stream.
    QByteArray stream() const;
    /// Writes the stream into a compound file at path.
    bool save(const QString &path) const;

    static QByteArray u16(quint16 v);
    static QByteArray u32(quint32 v);
    static QByteArray f64(double v);
    static bool needsWide(const QString &text);
    /// An RK value holding an integer (times 100 when divided).
    static quint32 rkInteger(qint32 value, bool divided = false);
    /// An RK value holding the upper 30 bits of a double (times 100 when divided).
    static quint32 rkDouble(double value, bool divided = false);

private:
    struct Sheet {
        QString name;
        quint8 kind;
        QByteArray records;
    };

    QByteArray globals(QList<int> *sheetOffsetsAt) const;
    void appendSst(QByteArray &out) const;

    bool m_date1904 = false;
    QByteArray m_globalsRecords;
    QList<QPair<int, QString>> m_formats;
    QList<int> m_xfFormats;
    QList<SstString> m_strings;
    QList<Sheet> m_sheets;
};
