// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class WidgetJSONTree;

namespace Ui {
class JSONImporter;
}

/// The dialog in which the user ticks the fields of JSON, JSON Lines or BSON input that become
/// columns. The caller loads the files' structure into it, runs it and, when it was accepted,
/// takes the field paths from tree()->getActivatedHeaders().
class JSONImporter : public QDialog
{
    Q_OBJECT

public:
    explicit JSONImporter(QWidget *parent = nullptr);
    ~JSONImporter() override;

    /// The field tree of the form.
    WidgetJSONTree *tree() const;

    /// Has the tree read JSON or JSON Lines files.
    void loadJSONHeaders(const QStringList &files);
    /// Has the tree read BSON files; its paths then join levels with "~", as the BSON loader reads them.
    void loadBSONHeaders(const QStringList &files);
    /// The ticked field paths; warns when there are none.
    QStringList getSelection();

private:
    std::unique_ptr<Ui::JSONImporter> ui;
};
