// SPDX-License-Identifier: GPL-3.0-or-later
#include "JSONImporter.h"

#include "WidgetJSONTree.h"
#include "ui_JSONImporter.h"

#include <QDialogButtonBox>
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
}

JSONImporter::~JSONImporter() = default;

WidgetJSONTree *JSONImporter::tree() const
{
    return ui->treeWidget;
}

void JSONImporter::loadJSONHeaders(const QStringList &files)
{
    ui->treeWidget->loadJson(files);
}

void JSONImporter::loadBSONHeaders(const QStringList &files)
{
    ui->treeWidget->loadBson(files);
}

QStringList JSONImporter::getSelection()
{
    const QStringList headers = ui->treeWidget->getActivatedHeaders();
    if (headers.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("No input data selected"));
    return headers;
}
