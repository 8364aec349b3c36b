// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>

class QVariant;

struct CellValue;

// The one text form of numbers, used wherever a number becomes text (JSON text of lists, BSON values,
// search value tests, exports, labels), so that the same value always reads the same.
//
// Integer: its decimal digits ("-42").
// Real: the shortest digits that read back to the same double, always with a point or an exponent;
// exponent form when the decimal exponent is below -4 or at least 16, the exponent with a sign and at
// least two digits: 1.5, 2.0, -0.0, 123456789.0, 1000000000000000.0, 1e+16, 1e-05, 1.5e+300, 5e-324.
// Infinities and not-a-number read "inf", "-inf" and "nan" (JSON text uses its own spelling, see
// JsonTextWriter).

/// Appends the text form of a real number.
void appendRealText(std::string &out, double value);
/// The text form of a real number.
std::string realText(double value);
/// The text form of a real number as a QString.
QString realQText(double value);

/// Appends the decimal digits of a signed integer.
void appendIntegerText(std::string &out, qint64 value);
/// Appends the decimal digits of an unsigned integer.
void appendUnsignedText(std::string &out, quint64 value);
/// The decimal digits of a signed integer.
std::string integerText(qint64 value);
/// The decimal digits of a signed integer as a QString.
QString integerQText(qint64 value);

/// Appends the text form of a cell: a number as above, text as it is, NULL as nothing.
void appendCellText(std::string &out, const CellValue &value);
/// The text form of a cell.
std::string cellText(const CellValue &value);
/// The text form of a cell as a view: text as it is, a number written into `buffer`, NULL as empty.
std::string_view cellTextView(const CellValue &value, std::string &buffer);
/// The text form of a cell as a QString (a header's name).
QString cellQText(const CellValue &value);

/// What kind of number a variant holds, so that every reader of query values sorts them alike.
enum class VariantNumber { None, Signed, Unsigned, Real };
VariantNumber variantNumber(const QVariant &value);
/// The text form of a query value: a number as above, a bool as "true"/"false", bytes as they are,
/// anything else as its string in UTF-8.
QByteArray variantText(const QVariant &value);
