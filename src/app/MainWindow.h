// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DBHelper;
class QLabel;

namespace Ui {
class MainWindow;
}

/// The program's window: composes the file list, the filter tool box and the two table views, and
/// routes their signals to the working database.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setCopyright(const QString &year) { m_copyrightYear = year; }
    void setReleaseDate(const QString &text) { m_releaseDate = text; }
    void setInitialDescription(const QString &text) { m_description = text; }

    DBHelper *dbHelper() const { return m_dBHelper; }
    /// How closing the window ends the process; tests replace it.
    void setProcessExit(std::function<void(int)> exitProcess) { m_exitProcess = std::move(exitProcess); }

public slots:
    /// Reset after every change of the file list: empties the working database and the views,
    /// removes the filter panels and dialogs, then loads the listed files again.
    void resetAll();
    /// Shows a page of `input` ("first", "previous" or "next").
    void showInputTableView(const QString &nav = QStringLiteral("first"));
    /// Shows a new input row total and fits the input page size to it.
    void showTotalRows(qint64 total);
    /// Shows the filtered total as a whole percentage of the input total.
    void showFilteredPercentage();
    /// Removes every filter panel, the last first.
    void deleteAllFilterWidgets();
    /// A warning box titled "Warning".
    void warning(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupActions();
    void setupStatusLabel();
    void setupIcons();
    void setupSplitters();
    void setupButtons();
    void resizeAndCentre();
    void loadRawData();

    std::unique_ptr<Ui::MainWindow> ui;
    DBHelper *m_dBHelper = nullptr;
    QLabel *m_statusLabel = nullptr;
    QIcon m_filterIcon;
    QIcon m_subFilterIcon;
    QString m_tarFilesCwd;
    qint64 m_inputDataRowsTotal = 0;
    qint64 m_filteredDataRowsTotal = 0;
    QString m_copyrightYear;
    QString m_releaseDate;
    QString m_description;
    std::function<void(int)> m_exitProcess;
};
