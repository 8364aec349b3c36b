// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dates/ParsedDateTime.h"

#include <QDate>
#include <QString>

#include <string_view>

/// Reads free-form date-time text into a ParsedDateTime, or fails with a reason.
///
/// Accepted forms (letters in any case, blanks are runs of spaces or tabs, text may be surrounded by
/// any ASCII white space). Years have four digits (0001-9999); month and day one or two digits.
///
///   [weekday] DATE                      the date at 00:00
///   [weekday] DATE SEP TIME [ZONE]      SEP: "T" (only after Y-M-D with "-"), or blanks,
///                                       optionally preceded by ","
///   [weekday] MON DAY TIME [ZONE] YEAR  year last, as in "Wed Oct 10 20:19:24 +0000 2018"
///                                       or "Wed Oct 10 20:19:24 2018"
///   [weekday] TIME [ZONE]               today at that time
///   YYYYMMDD[Thh[mm[ss[.F]]][ZONE]]     ISO 8601 basic form: "20181016", "20181016T144442Z",
///                                       "20181016T144442.5+0200" (F after "." or ",")
///
/// DATE is one of
///   YYYY-MM-DD, YYYY/MM/DD, YYYY.MM.DD  year first, then month, then day
///   A/B/YYYY, A-B-YYYY, A.B.YYYY        month first (A) unless A > 12 and B <= 12: then day first
///   DAY MON [[,] YYYY], DAY-MON-YYYY    "10 Oct 2018", "10-Oct-2018", "10 October"
///   MON DAY [[,] YYYY]                  "Oct 10 2018", "October 10, 2018", "Oct. 10th"
///   YYYY MON DAY, YYYY-MON-DAY          "2018 Oct 10", "2018-Oct-10"
/// MON is an English month name or abbreviation ("Oct", "Sept", "October"), optionally followed by
/// "."; DAY next to a month name may carry its English ordinal suffix ("1st", "22nd", "10th").
/// A date without a year takes the current year.
///
/// TIME is H:MM, H:MM:SS or H:MM:SS.F (F: one or more digits, cut to milliseconds), in 24-hour
/// form, or followed by [blanks] AM/PM ("am", "pm", "a.m.", "p.m."), which also allows H alone
/// ("8 PM"); with AM/PM the hour is 1-12.
///
/// ZONE, right after the time or after blanks: "Z", "UTC", "GMT" (offset 0), a numeric offset
/// +HH, +HHMM or +HH:MM (or "-"; hours 0-23, minutes 0-59; -0000 reads as offset 0), or "UTC"/"GMT"
/// directly followed by such an offset ("GMT+0200"). A text with a ZONE gives a value with an
/// offset; any other text gives a value without one.
///
/// A weekday (English name or abbreviation: "Wed", "Tues", "Thurs", "Wednesday"), optionally
/// followed by "," or ".", may open the text; it is not checked against the date.
///
/// Not accepted (the parse fails): other time-zone names such as "EST" or "CEST" (their offsets are
/// ambiguous, and ignoring them would shift the instant silently); a lone number other than the eight
/// digits of a basic-form date, so not a lone year ("2018"); two-digit years; a month without a day ("Oct 2018",
/// "2018-10"); ISO week and ordinal dates; hour 24 and leap second 60; fields out of range
/// (month 13, Feb 30, hour 25, minute 60); any other text, including non-ASCII characters.
class DateTimeParser
{
public:
    /// Outcome of one parse: a value, or the static English reason why the text was refused.
    struct Result {
        ParsedDateTime value;
        const char *error = nullptr;

        /// True when the text parsed and value holds it.
        bool ok() const { return error == nullptr; }
        /// The reason of a failure as text; empty on success.
        QString errorString() const;
    };

    /// A parser whose missing fields come from today at midnight; pass a fixed day for tests.
    explicit DateTimeParser(QDate today = QDate::currentDate());

    /// Parses UTF-8 (in practice ASCII) text.
    Result parse(std::string_view text) const;
    /// Parses text without allocating for texts of ordinary length.
    Result parse(const QString &text) const;

private:
    Result parseGeneral(std::string_view text) const;

    int m_todayYear;
    int m_todayMonth;
    int m_todayDay;
};
