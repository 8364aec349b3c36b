// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/// The command line of tavrick-bench: a command, options, and the files that follow them.
struct BenchArgs {
    QString command;
    QString format = QStringLiteral("json");
    QString db;
    QStringList headers;
    QStringList files;
    qint64 count = 0;
    quint64 seed = 1;
    QStringList extra; ///< options of later commands: name=value pairs, in order

    /// Reads the arguments (the program's name first); false with a reason on a bad line.
    bool parse(const QStringList &arguments, QString *error);
    /// The value of an extra option, or `fallback`.
    QString option(const QString &name, const QString &fallback = QString()) const;
    bool flag(const QString &name) const;
    /// Every value of an extra option that may be given more than once, in order.
    QStringList options(const QString &name) const;
    static const char *usage();
};

/// The process's peak resident memory so far, in MB (VmHWM), as the result lines print it.
double peakRssMb();
