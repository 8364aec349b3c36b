// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "exports/Pseudonymiser.h"

class DBHelper;
class QListWidget;

namespace Ui {
class PseudonymiseDialog;
}

/// The pseudonym settings: whether exports pseudonymise, which columns hold account names or ids
/// (each value replaced) and which hold texts (each "@name" replaced). OK remembers them for the
/// run and saves them in the working database, which then has its key.
class PseudonymiseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PseudonymiseDialog(DBHelper *dbHelper, QWidget *parent = nullptr);
    ~PseudonymiseDialog() override;

    /// The settings as the dialog shows them.
    PseudonymSettings settings() const;
    void setSettings(const PseudonymSettings &settings);

    /// Before an export: the settings of the working database (or the remembered ones, saved in it)
    /// and its key made. Whether the export pseudonymises; nullopt, after telling the user, when
    /// it must not start because the settings or key could not be written.
    static std::optional<bool> prepareExport(QWidget *parent, DBHelper &dbHelper);

public slots:
    void accept() override;

private:
    void fillColumns(QListWidget *list, const QStringList &checked);
    static QStringList checkedColumns(const QListWidget *list);

    std::unique_ptr<Ui::PseudonymiseDialog> ui;
    DBHelper *m_dBHelper;
    QStringList m_columns;
};
