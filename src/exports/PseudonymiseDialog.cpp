// SPDX-License-Identifier: GPL-3.0-or-later
#include "PseudonymiseDialog.h"

#include "ui_PseudonymiseDialog.h"

#include "database/DBHelper.h"

#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Columns that hold account names or ids in flattened posts, ticked when nothing was chosen yet.
bool looksLikeAccount(const QString &column)
{
    // The name must end the column, either as the whole name or after an underscore:
    // "screen_name", "user_screen_name" and "user_id_str" match, while "screen_names" and
    // "author_name" do not.
    static const QRegularExpression pattern(
        QStringLiteral("(^|_)(screen_name|user_id(_str)?|user_name|username|author|author_id)$"));
    return pattern.match(column).hasMatch();
}

bool looksLikeText(const QString &column)
{
    // "text" and "full_text" match exactly; the suffix tests also take nested fields such as
    // "retweeted_status_full_text" or "quoted_status_text".
    return column == QLatin1String("text") || column == QLatin1String("full_text")
           || column.endsWith(QLatin1String("_full_text")) || column.endsWith(QLatin1String("status_text"));
}

} // namespace

PseudonymiseDialog::PseudonymiseDialog(DBHelper *dbHelper, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PseudonymiseDialog>())
    , m_dBHelper(dbHelper)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_columns = m_dBHelper->getInputTableColumns();
    // Settings stored in the working database win over the ones remembered for the run.
    const std::optional<PseudonymSettings> stored = Pseudonymiser::readSettings(m_dBHelper->database());
    PseudonymSettings shown = stored ? *stored : Pseudonymiser::remembered();
    // Guessing runs only when the database stores nothing and the remembered settings name no
    // column in either list, so an earlier choice is never overridden. Each column lands in at
    // most one list.
    if (!stored && shown.accountColumns.isEmpty() && shown.textColumns.isEmpty()) {
        for (const QString &column : std::as_const(m_columns)) {
            if (looksLikeAccount(column))
                shown.accountColumns << column;
            else if (looksLikeText(column))
                shown.textColumns << column;
        }
    }
    setSettings(shown);
    // Disabling only greys the lists; settings() still reads their ticks, so turning
    // pseudonymising off keeps the chosen columns.
    connect(ui->checkBoxEnabled, &QCheckBox::toggled, this, [this](bool on) {
        ui->listWidgetAccounts->setEnabled(on);
        ui->listWidgetTexts->setEnabled(on);
    });
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PseudonymiseDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PseudonymiseDialog::~PseudonymiseDialog() = default;

void PseudonymiseDialog::fillColumns(QListWidget *list, const QStringList &checked)
{
    // Names in `checked` that repeat a data column or each other give one item, since `names` is
    // checked before each append.
    list->clear();
    // Columns chosen earlier that this data lacks stay listed, so that OK does not forget them.
    QStringList names = m_columns;
    for (const QString &column : checked) {
        if (!names.contains(column))
            names << column;
    }
    // Items are listed in data order, then the extra chosen names in their given order: data [id,
    // text] with checked [author] lists id, text, author, with only author ticked. Items are
    // checkable and enabled but not selectable.
    for (const QString &column : std::as_const(names)) {
        auto *item = new QListWidgetItem(column, list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(checked.contains(column) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList PseudonymiseDialog::checkedColumns(const QListWidget *list)
{
    QStringList columns;
    // The result follows the list's order, not the order the columns were ticked.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            columns << list->item(i)->text();
    }
    return columns;
}

PseudonymSettings PseudonymiseDialog::settings() const
{
    // The braces follow the field order of PseudonymSettings: enabled, then account columns, then
    // text columns.
    return {ui->checkBoxEnabled->isChecked(), checkedColumns(ui->listWidgetAccounts), checkedColumns(ui->listWidgetTexts)};
}

void PseudonymiseDialog::setSettings(const PseudonymSettings &settings)
{
    ui->checkBoxEnabled->setChecked(settings.enabled);
    fillColumns(ui->listWidgetAccounts, settings.accountColumns);
    fillColumns(ui->listWidgetTexts, settings.textColumns);
    ui->listWidgetAccounts->setEnabled(settings.enabled);
    ui->listWidgetTexts->setEnabled(settings.enabled);
}

void PseudonymiseDialog::accept()
{
    const PseudonymSettings chosen = settings();
    // The dialog stays open when pseudonymising is on but the ticked columns leave the settings
    // inactive. With pseudonymising off, any ticks are accepted.
    if (chosen.enabled && !chosen.isActive()) {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Tick at least one account or text column to pseudonymise."));
        return;
    }
    // The choice is remembered before saving, so a failed save still applies it for this run; the
    // dialog closes either way.
    Pseudonymiser::remember(chosen);
    if (!Pseudonymiser::saveSettings(*m_dBHelper, chosen)) {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The pseudonym settings could not be saved in the working database; "
                                            "they are kept for this run and saved with the next export."));
    }
    QDialog::accept();
}

std::optional<bool> PseudonymiseDialog::prepareExport(QWidget *parent, DBHelper &dbHelper)
{
    // The remembered settings are passed in; prepareForExport returns the settings the export
    // should use, or nothing when they or the key cannot be written.
    const std::optional<PseudonymSettings> settings =
        Pseudonymiser::prepareForExport(dbHelper, Pseudonymiser::remembered());
    if (!settings) {
        QMessageBox::warning(parent, QStringLiteral("Warning"),
                             QStringLiteral("The pseudonym key could not be made in the working database, so "
                                            "names cannot be pseudonymised: nothing was exported."));
        return std::nullopt;
    }
    // Three outcomes: nullopt stops the export, false exports names as they are, true
    // pseudonymises.
    return settings->isActive();
}
