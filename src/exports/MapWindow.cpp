// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapWindow.h"

#include "ui_MapWindow.h"

#include "Console.h"

#include <QLabel>
#include <QMessageBox>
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
    // The window deletes itself on close, taking its page and the points handed to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The page reads its country outlines from a file beside it.
    QWebEngineSettings *settings = ui->webEngineView->settings();
    // The page is opened from a file URL and reads the file beside it; plugins stay off.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(ui->webEngineView, &QWebEngineView::loadFinished, this, &MapWindow::signalLoadFinished);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QDialog::close);
    // A page process that ends leaves the view blank; this handler says so.
    connect(ui->webEngineView->page(), &QWebEnginePage::renderProcessTerminated, this, &MapWindow::pageProcessEnded);
}

void MapWindow::pageProcessEnded(int status, int exitCode)
{
    // A normal end needs no word; crashes, kills and abnormal ends are reported.
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    // The window stays, with its buttons: the user learns why the map is empty and the program goes on.
    const QString text = QStringLiteral("The map cannot be shown: the web engine's page process ended (exit code %1).").arg(exitCode);
    Console::line(text);
    // The text also replaces the point count under the map, so the empty map explains itself.
    setPointCount(text);
    // open() does not block, and the box deletes itself once it is dismissed.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

MapWindow::~MapWindow() = default;

void MapWindow::load(const QString &mapPagePath)
{
    // The path is made a file URL; loadFinished later tells whether it loaded.
    ui->webEngineView->load(QUrl::fromLocalFile(mapPagePath));
}

void MapWindow::runScript(const QString &script)
{
    // No callback is given, so the script's result is dropped.
    ui->webEngineView->page()->runJavaScript(script);
}

void MapWindow::evaluate(const QString &script, const std::function<void(const QVariant &)> &done)
{
    // `done` gets the value of the script's last expression.
    ui->webEngineView->page()->runJavaScript(script, done);
}

void MapWindow::setPointCount(const QString &text)
{
    ui->labelPointCount->setText(text);
}

QString MapWindow::pointCount() const
{
    return ui->labelPointCount->text();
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
    // grab() renders the view's current contents into a pixmap, which is converted to an image.
    return ui->webEngineView->grab().toImage();
}

bool MapWindow::saveImage(const QString &path) const
{
    // The format is given outright, so the extension of `path` plays no part.
    return viewImage().save(path, "PNG");
}
