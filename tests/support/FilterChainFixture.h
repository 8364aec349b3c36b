// SPDX-License-Identifier: GPL-3.0-or-later
// A main window over a small CSV file with a filter chain of text panels, for the export dialogs'
// tests: the choices, groups and rows come from real panels and their searches.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class FilterMain;
class MainWindow;
class QTemporaryDir;
class QToolBox;

class FilterChainFixture
{
public:
    FilterChainFixture();
    ~FilterChainFixture();

    FilterChainFixture(const FilterChainFixture &) = delete;
    FilterChainFixture &operator=(const FilterChainFixture &) = delete;

    MainWindow *window() const { return m_window.get(); }
    QToolBox *toolBox() const { return m_toolBox; }
    FilterMain *panel(int index) const;
    QString filePath(const QString &name) const;

    // Loads `csv` as the input; the chain then holds one Filter panel on the first column.
    void loadCsv(const QByteArray &csv);
    // Names panel `index`, puts it on column number `column` and searches it for `text` (text
    // panels; the empty search keeps every row whose value is not NULL).
    void setUpPanel(int index, const QString &name, int column, const QString &text);
    // Adds a panel of `type` ("Filter" or "SubFilter") and sets it up as above.
    void addPanel(const QString &type, const QString &name, int column, const QString &text);
    // Puts panel `index` of `toolBox` on column number `column` and searches it for `text` (text
    // panels), for suites that make their window themselves.
    static void search(QToolBox *toolBox, int index, int column, const QString &text);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    QToolBox *m_toolBox = nullptr;
};
