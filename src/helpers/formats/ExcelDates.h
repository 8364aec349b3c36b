// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

/// Dates of spreadsheet cells: serial day numbers, number formats that mark a cell as a date, and
/// the texts in which readers hand dates over.
///
/// Serial numbers of the 1900 date system keep the spreadsheet's 1900 leap-year error: serial 1 is
/// 1900-01-01 and serial 61 is 1900-03-01, with serial 60 standing for the 29 February 1900 that did
/// not exist. Serials below 1 (times of day alone) count from 1899-12-30. In the 1904 system serial 0
/// is 1904-01-01.
class ExcelDates
{
public:
    /// What a date or time format shows of a serial.
    enum class DateKind { None, Date, DateTime, Time };

    /// True for a number format that shows a date or time: the built-in ids 14-22, 27-36, 45-47 and
    /// 50-58 when no code is given, else a code with d, m, y, h or s outside quoted text, escapes and
    /// bracketed sections (colours, conditions, locales; an elapsed-time section such as [h] counts).
    static bool isDateFormat(int numFmtId, std::optional<QStringView> formatCode);
    /// Which parts of a date a format shows: built-in ids by their meaning, else a code's d and y
    /// (date), h and s (time) and m (the month, or the minutes beside hours or seconds).
    static DateKind dateFormatKind(int numFmtId, std::optional<QStringView> formatCode);

    /// "YYYY-MM-DDTHH:MM:SS" of a serial, rounded to the second; nothing when it is not finite or
    /// falls outside the years 1 to 9999. Serial 60 of the 1900 system gives 1900-02-28.
    static std::optional<std::string> isoFromSerial(double serial, bool date1904);

    /// A date-time text of a serial, as the sheet shows it in a format of that kind: "YYYY-MM-DD",
    /// "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; nothing where isoFromSerial() gives nothing.
    static std::optional<std::string> textFromSerial(double serial, bool date1904, DateKind kind);

    /// The ISO date-time text of a cell stored as an ISO 8601 date (t="d"): a date alone gets
    /// "T00:00:00", a date-time is cut to whole seconds; any other text is kept as it stands.
    static std::string isoFromIsoCell(std::string_view text);
};
