// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QPushButton;
class QWebEngineView;

namespace Ui {
class MapWindow;
}

/// The map window of the map export: a web view on the map page with Save and Close under it.
/// The page receives its points as script runs once it has loaded; the window is built anew for
/// every preview and discards its points when it closes.
class MapWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MapWindow(QWidget *parent = nullptr);
    ~MapWindow() override;

    /// Starts loading the map page from its local file.
    void load(const QString &mapPagePath);
    /// Hands script text to the page; runs are queued and run in the order given.
    void runScript(const QString &script);
    /// Runs script text and hands its result to `done` on this thread when the page has run it.
    void evaluate(const QString &script, const std::function<void(const QVariant &)> &done);

    /// Shows how many of the rows have no usable point, beside the buttons.
    void setPointCount(const QString &text);
    QString pointCount() const;

    QWebEngineView *webView() const;
    QPushButton *saveButton() const;
    /// The web view as shown now, map and points included.
    QImage viewImage() const;
    /// Writes the view's image to `path` as PNG, whatever its extension; false when the write failed.
    bool saveImage(const QString &path) const;

signals:
    /// The page has finished loading (ok false when it failed).
    void signalLoadFinished(bool ok);

private:
    /// The page's process ended: anything but a normal end is said in the window and in a message.
    void pageProcessEnded(int status, int exitCode);

    std::unique_ptr<Ui::MapWindow> ui;
};
