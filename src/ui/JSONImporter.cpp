// SPDX-License-Identifier: GPL-3.0-or-later
#include "JSONImporter.h"

#include "WidgetJSONTree.h"
#include "loading/FieldChoiceMemory.h"
#include "ui_JSONImporter.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

// The icon lives in a static library, whose resource object the linker would otherwise drop.
static void initJsonImporterResources()
{
    Q_INIT_RESOURCE(JSONImporter);
}

JSONImporter::JSONImporter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::JSONImporter>())
{
    initJsonImporterResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Accept first: the warning for an empty choice comes after the dialog has closed.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &JSONImporter::getSelection);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->lineEditFind, &QLineEdit::textChanged, ui->treeWidget, &WidgetJSONTree::showMatching);
    ui->lineEditFind->installEventFilter(this);
}

bool JSONImporter::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the find box ends the typing, not the dialog.
    if (watched == ui->lineEditFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

JSONImporter::~JSONImporter() = default;

WidgetJSONTree *JSONImporter::tree() const
{
    return ui->treeWidget;
}

void JSONImporter::loadJSONHeaders(const QStringList &files)
{
    m_kind = QStringLiteral("json");
    ui->treeWidget->loadJson(files);
    restoreChoices();
}

void JSONImporter::loadBSONHeaders(const QStringList &files)
{
    m_kind = QStringLiteral("bson");
    ui->treeWidget->loadBson(files);
    restoreChoices();
}

void JSONImporter::restoreChoices()
{
    ui->treeWidget->checkFields(FieldChoiceMemory(m_choiceSettings).remembered(m_kind));
    ui->lineEditFind->clear();
}

QStringList JSONImporter::getSelection()
{
    const QStringList headers = ui->treeWidget->getActivatedHeaders();
    if (headers.isEmpty()) {
        // Nothing ticked keeps what was remembered: the load does not happen.
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("No input data selected"));
        return headers;
    }
    FieldChoiceMemory(m_choiceSettings).remember(m_kind, ui->treeWidget->leafPaths(), headers);
    return headers;
}
