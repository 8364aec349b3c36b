// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterReportOption.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QSettings>
#include <QToolBox>

#include "FilterReportJob.h"
#include "exports/FilterReport.h"

FilterReportOption::FilterReportOption(QCheckBox *checkBox, DBHelper *dBHelper, const QToolBox *toolBox,
                                       const QString &dialogName)
    : QObject(checkBox)
    , m_checkBox(checkBox)
    , m_dBHelper(dBHelper)
    , m_toolBox(toolBox)
    , m_dialogName(dialogName)
{
    // The box starts unticked unless the settings hold a state for this dialog's key.
    checkBox->setChecked(QSettings().value(settingsKey(), false).toBool());
    // Each toggle is stored at once; the connection's context is this object, a child of the box,
    // so it ends with the box.
    connect(checkBox, &QCheckBox::toggled, this, [this](bool on) { QSettings().setValue(settingsKey(), on); });
}

void FilterReportOption::setToolBox(const QToolBox *toolBox)
{
    m_toolBox = toolBox;
}

QString FilterReportOption::settingsKey() const
{
    // For a dialogName of "Data" the key is "FilterReport/besideExport/Data", so each dialog keeps
    // its own state.
    return QStringLiteral("FilterReport/besideExport/%1").arg(m_dialogName);
}

void FilterReportOption::exportWritten(const QString &exportPath, QWidget *dialog)
{
    // The box is held by QPointer, so a destroyed box counts as unticked; an empty path means no
    // export was written.
    if (!m_checkBox || !m_checkBox->isChecked() || exportPath.isEmpty())
        return;
    // The job outlives a dialog that closes at once: it hangs on the window.
    QObject *owner = dialog && dialog->parentWidget() ? static_cast<QObject *>(dialog->parentWidget()) : dialog;
    // If the dialog is deleted before the report fails, the pointer turns null and the warning is
    // shown without a parent.
    QPointer<QWidget> shownOver(dialog);
    // `m_toolBox` is a QPointer: a deleted tool box reaches the job as null, and fromToolBox then
    // yields no panels.
    FilterReportJob::writeInBackground(m_dBHelper, m_toolBox, FilterReport::pathBeside(exportPath), owner,
                                       [shownOver](const QString &message) {
                                           QMessageBox::warning(shownOver, QStringLiteral("Error"), message);
                                       });
}
