// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapWindow.h"

#include "ui_MapWindow.h"

#include <QPushButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

MapWindow::MapWindow(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::MapWindow>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The page reads its country outlines from a file beside it.
    QWebEngineSettings *settings = ui->webEngineView->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(ui->webEngineView, &QWebEngineView::loadFinished, this, &MapWindow::signalLoadFinished);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QDialog::close);
}

MapWindow::~MapWindow() = default;

void MapWindow::load(const QString &mapPagePath)
{
    ui->webEngineView->load(QUrl::fromLocalFile(mapPagePath));
}

void MapWindow::runScript(const QString &script)
{
    ui->webEngineView->page()->runJavaScript(script);
}

void MapWindow::evaluate(const QString &script, const std::function<void(const QVariant &)> &done)
{
    ui->webEngineView->page()->runJavaScript(script, done);
}

QWebEngineView *MapWindow::webView() const
{
    return ui->webEngineView;
}

QPushButton *MapWindow::saveButton() const
{
    return ui->pushButtonSave;
}

QImage MapWindow::viewImage() const
{
    return ui->webEngineView->grab().toImage();
}

bool MapWindow::saveImage(const QString &path) const
{
    return viewImage().save(path, "PNG");
}
