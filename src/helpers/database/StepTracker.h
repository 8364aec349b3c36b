// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// Progress in a fixed number of steps over an expected record count: a loop calls update() only
/// when its count passes the current step, so progress costs one comparison per record and reaches
/// the window about `steps` times.
class StepTracker : public QObject
{
    Q_OBJECT

public:
    /// With no count and some files, the count is the sum of getFileLength over the files.
    explicit StepTracker(const QStringList &fnames = {}, qint64 maxRows = 0, int steps = 100,
                         const QString &ftype = QStringLiteral("bytes"), QObject *parent = nullptr);

    /// Records of one file as the loader of this tracker's type will meet them.
    qint64 getFileLength(const QString &file) const;
    /// Advances one step.
    void update() { currentStep += stepSize; }
    /// Percent done: currentStep over maxRows, 0 when nothing is expected.
    double getProgress() const { return maxRows == 0 ? 0.0 : currentStep / static_cast<double>(maxRows) * 100.0; }

    /// Lines of a file: ends at LF, CR or CR LF; a last line without an end counts too.
    static qint64 countLines(const QString &file);
    /// Length-prefixed documents of a BSON file, up to the first that cannot be whole.
    static qint64 countBsonDocuments(const QString &file);

    qint64 maxRows = 0;
    int steps = 100;
    double stepSize = 0.0;
    double currentStep = 0.0;
    QString ftype;
};
