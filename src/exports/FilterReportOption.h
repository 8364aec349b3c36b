// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DBHelper;
class QCheckBox;
class QToolBox;
class QWidget;

/// The export dialogs' check box "Write a filter report beside the file": off by default, its state
/// remembered in the settings per dialog, and once an export is written, the report of the chain as
/// it stands goes to NAME.report.md beside it.
class FilterReportOption : public QObject
{
    Q_OBJECT

public:
    /// Serves `checkBox` (its dialog's), remembering its state under `dialogName`.
    FilterReportOption(QCheckBox *checkBox, DBHelper *dBHelper, const QToolBox *toolBox, const QString &dialogName);

    /// The chain the reports describe (the data export learns it after construction).
    void setToolBox(const QToolBox *toolBox);
    /// An export was written to `exportPath`: writes the report beside it when the box is ticked;
    /// a failure is shown over `dialog`, titled "Error".
    void exportWritten(const QString &exportPath, QWidget *dialog);

private:
    QString settingsKey() const;

    QPointer<QCheckBox> m_checkBox;
    DBHelper *m_dBHelper;
    QPointer<const QToolBox> m_toolBox;
    QString m_dialogName;
};
