// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QSettings;
class WidgetJSONTree;

namespace Ui {
class JSONImporter;
}

/// The dialog in which the user ticks the fields of JSON, JSON Lines or BSON input that become
/// columns. The caller loads the files' structure into it, runs it and, when it was accepted,
/// takes the field paths from tree()->getActivatedHeaders(). The tree opens with the fields ticked
/// last time (FieldChoiceMemory), and a find box above it shows only the fields whose path holds
/// its text.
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
    /// The ticked field paths, remembered for the next time; warns when there are none.
    QStringList getSelection();
    /// Where the choices are remembered; without, the application's settings.
    void setChoiceSettings(QSettings *settings) { m_choiceSettings = settings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreChoices();

    QString m_kind = QStringLiteral("json");
    QSettings *m_choiceSettings = nullptr;
    std::unique_ptr<Ui::JSONImporter> ui;
};
