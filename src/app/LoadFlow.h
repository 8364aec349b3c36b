// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "LoadReport.h"

class DBHelper;
class MainWindow;
class WorkThreadLoadData;

namespace Ui {
class MainWindow;
}

/// The load of the window's listed files: the reader by extension, the field choice of JSON and
/// BSON, the load thread with its progress and Stop, and the messages at its end (what was stored,
/// which files and records were left out). A listed saved database is imported instead.
class LoadFlow : public QObject
{
    Q_OBJECT

public:
    using FieldChooser = std::function<std::optional<QStringList>(const QString &format, const QStringList &files)>;

    LoadFlow(MainWindow &window, Ui::MainWindow &ui, DBHelper *db);
    ~LoadFlow() override;

    /// The extension as the loader choice compares it: from the base name's last "." on, but a name
    /// made only of leading dots before it (".profile") has none.
    static QString extensionOf(const QString &path);
    static QSet<QString> extensionsOf(const QStringList &paths);
    /// True for the extension of a file kind the program reads.
    static bool isInputExtension(const QString &extension);

    void setFieldChooser(FieldChooser chooser) { m_fieldChooser = std::move(chooser); }
    /// The load's own options ("Leave out records whose FIELD was already loaded"), remembered for the run.
    void setupOptions();
    /// Loads the files of the list (or imports the listed database).
    void loadListedFiles();
    /// True while a load runs.
    bool isLoading() const;
    /// Waits until the running load, if any, has ended (its end is handled before this returns).
    void waitForLoad();
    /// Asks the running load to stop at its next check, keeping its rows.
    void requestStop();
    /// Stops the running load, waits for it and drops its queued reports.
    void stop();
    /// Forgets what the last load left out (a reset).
    void forgetReport() { m_loadReport = LoadReport(); }

private:
    void notStarted(const QString &text);
    std::optional<QStringList> chooseFieldsWithDialog(const QString &format, const QStringList &files);
    void insertJSONData(const QString &format, const QStringList &files, const LoadReport &leftOut);
    void insertCSVExcelData(const QString &format, const QStringList &checkedFiles, LoadReport leftOut);
    void insertDatabase();
    void start(const QStringList &headers, const QString &format, const QStringList &files, const LoadReport &leftOut);
    /// The field whose repeated values a load leaves out; empty when the option is off.
    QString onceField() const;
    void threadStarted();
    void threadFinished();
    void reportLoad();
    void reportFilesLeftOut(const LoadReport &report);
    void restoreCursor();

    MainWindow &m_window;
    Ui::MainWindow &m_ui;
    DBHelper *m_dBHelper;
    FieldChooser m_fieldChooser;
    LoadReport m_loadReport; // what the running load left out, handed over at its end
    std::unique_ptr<WorkThreadLoadData> m_workThreadLoadData;
    bool m_waitCursorShown = false;
};
