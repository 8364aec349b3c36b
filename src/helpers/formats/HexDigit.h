// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The value of one hexadecimal digit (either case), or -1 when `c` is not one.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
