// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterChainFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include "FileIOGUI.h"
#include "FilterMain.h"
#include "MainWindow.h"
#include "TextSearchFilterWidget.h"

FilterChainFixture::FilterChainFixture()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    // Set before the window is made, so the window's database folder lies inside the temporary
    // directory and goes away with it.
    qputenv("TAVRICK_DB_DIR", m_dir->filePath(QStringLiteral("db")).toUtf8());
    m_window = std::make_unique<MainWindow>();
    // A sink that drops every message, so the window's messages don't interrupt the tests.
    m_window->setMessageSink([](const QString &, const QString &) {});
}

FilterChainFixture::~FilterChainFixture()
{
    // The window goes first, while the temporary directory (destroyed last as the first member)
    // still holds its files; clearing the hook stops later dialogs from getting this fixture's CSV
    // path.
    m_window.reset();
    FileIOGUI::setDialogHook({});
}

FilterMain *FilterChainFixture::panel(int index) const
{
    // Needs loadCsv first, since m_toolBox is null before it; gives null when the widget at index
    // is not a FilterMain.
    return qobject_cast<FilterMain *>(m_toolBox->widget(index));
}

QString FilterChainFixture::filePath(const QString &name) const
{
    return m_dir->filePath(name);
}

void FilterChainFixture::loadCsv(const QByteArray &csv)
{
    QFile f(filePath(QStringLiteral("data.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    // Answers the file dialog that openFiles asks for with the CSV just written, so no dialog
    // appears; the hook stays until the destructor clears it.
    FileIOGUI::setDialogHook([path = f.fileName()](const FileIOGUI::DialogRequest &) { return QStringList{path}; });
    m_window->openFiles(QStringLiteral("Target"));
    m_window->waitForLoad();
    // Looked up only after the load ends; the panel methods below all go through it.
    m_toolBox = m_window->findChild<QToolBox *>(QStringLiteral("toolBox"));
    QVERIFY(m_toolBox);
}

void FilterChainFixture::setUpPanel(int index, const QString &name, int column, const QString &text)
{
    m_toolBox->setCurrentIndex(index);
    panel(index)->findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(name);
    search(m_toolBox, index, column, text);
}

void FilterChainFixture::search(QToolBox *toolBox, int index, int column, const QString &text)
{
    toolBox->setCurrentIndex(index);
    auto *p = qobject_cast<FilterMain *>(toolBox->widget(index));
    // The row number picks the column, and setFilterSet then builds the filter widget for it.
    p->listWidgetDataType()->setCurrentRow(column);
    p->setFilterSet();
    auto *widget = qobject_cast<TextSearchFilterWidget *>(p->currentFilterWidget());
    // On failure QVERIFY records it and returns, so the search below is skipped.
    QVERIFY(widget);
    widget->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(text);
    widget->findChild<QPushButton *>(QStringLiteral("pushButtonFind"))->click();
    widget->waitForSearch();
}

void FilterChainFixture::addPanel(const QString &type, const QString &name, int column, const QString &text)
{
    QVERIFY(m_window->addToolBoxFilter(type));
    // The new panel is last in the tool box, hence count minus one.
    setUpPanel(m_toolBox->count() - 1, name, column, text);
}
