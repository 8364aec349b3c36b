// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetListWidgetDragDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCodec>
#include <QUrl>

#include "FileIO.h"

namespace {
// Each row remembers the path it stands for, so an internal move can reorder the lists with it.
constexpr int PathRole = Qt::UserRole + 1;
// Rows that name where a saved database's data came from: shown only, never a path to load.
constexpr int SourceRole = Qt::UserRole + 2;
}

// Drops of files and internal moves are both allowed; dropEvent tells them apart by whether the
// drag carries URLs.
WidgetListWidgetDragDrop::WidgetListWidgetDragDrop(QWidget *parent, bool assumeUTF8, const QString &fileType)
    : QListWidget(parent)
    , m_assumeUTF8(assumeUTF8)
    , m_fileType(fileType)
{
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void WidgetListWidgetDragDrop::appendFiles(const QStringList &paths)
{
    // Only text input with assumeUTF8 set is checked for encoding.
    const bool check = m_fileType == QLatin1String("txt") && m_assumeUTF8;
    for (const QString &path : paths) {
        // Paths before the first failing file are added and the rest of this call is not. Example:
        // with [a, b, c] where b fails, only a is added.
        if (check && !checkUTF8(path))
            break;
        m_fileNames << path;
    }
    // A path already in the list is kept once, then the whole list is re-sorted together with the
    // new paths.
    m_fileNames.removeDuplicates();
    m_fileNames = FileIO::natural_sort(m_fileNames);
    // Rebuilt from scratch after sorting, so display name i stays the base name of path i.
    m_fileNamesDisplay.clear();
    for (const QString &path : std::as_const(m_fileNames))
        m_fileNamesDisplay << QFileInfo(path).fileName();
    // Clearing the widget also takes away any rows of source files.
    rebuildView();
    emitChanged();
}

void WidgetListWidgetDragDrop::closeFiles()
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (selected.isEmpty()) {
        closeAllFiles();
        return;
    }
    for (QListWidgetItem *item : selected) {
        // Found by its path: rows of source files may stand between the files.
        const int index = static_cast<int>(m_fileNames.indexOf(item->data(PathRole).toString()));
        if (index >= 0) {
            m_fileNames.removeAt(index);
            m_fileNamesDisplay.removeAt(index);
        }
        // takeItem hands ownership of the item back, so it is deleted here.
        delete takeItem(row(item));
    }
    emitChanged();
}

void WidgetListWidgetDragDrop::closeAllFiles()
{
    m_fileNames.clear();
    m_fileNamesDisplay.clear();
    // Also removes any rows of source files.
    clear();
    emitChanged();
}

bool WidgetListWidgetDragDrop::checkUTF8(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // A directory is reported like a file that cannot be opened.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        emit signalWarning(QStringLiteral("%1 could not be opened. Check the file path.").arg(name));
        return false;
    }
    QTextCodec::ConverterState state;
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    // Decode in chunks with one state, so a character split across chunks is still whole.
    while (!file.atEnd()) {
        // Read in 1 MiB pieces, so memory stays bounded for large files.
        const QByteArray chunk = file.read(1 << 20);
        codec->toUnicode(chunk.constData(), static_cast<int>(chunk.size()), &state);
        // One invalid sequence decides the result, so the rest of the file is not read.
        if (state.invalidChars > 0)
            break;
    }
    file.close();
    // Characters still pending at the end mean the file stops in the middle of a character, such
    // as a lead byte that is the last byte of the file.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        emit signalWarning(
            QStringLiteral("%1 could not be opened. Check that the character encoding is UTF-8.").arg(name));
        return false;
    }
    return true;
}

void WidgetListWidgetDragDrop::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted; everything else goes to the base class for internal
    // moves.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragEnterEvent(event);
}

void WidgetListWidgetDragDrop::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragMoveEvent(event);
}

void WidgetListWidgetDragDrop::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        QStringList paths;
        const QList<QUrl> urls = event->mimeData()->urls();
        for (const QUrl &url : urls) {
            // A URL that is not a local file has no path to load; leave it out.
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        // Accepted even when no URL was a local file; appendFiles then re-sorts the unchanged list
        // and still reports a change.
        event->acceptProposedAction();
        appendFiles(paths);
        return;
    }
    QListWidget::dropEvent(event);
    // The base class has only moved rows around, so the path lists are read back from the rows.
    syncListsToRows();
}

void WidgetListWidgetDragDrop::rebuildView()
{
    clear();
    for (int i = 0; i < m_fileNames.size(); ++i) {
        auto *item = new QListWidgetItem(m_fileNamesDisplay.at(i), this);
        item->setData(PathRole, m_fileNames.at(i));
    }
}

void WidgetListWidgetDragDrop::showSourceFiles(const QStringList &names, const QList<bool> &present)
{
    for (int i = 0; i < names.size(); ++i) {
        const bool here = present.value(i, false);
        // Indented to stand under the files. A missing entry in present counts as not present.
        auto *row = new QListWidgetItem(QStringLiteral("    %1%2").arg(names.at(i), here ? QString() : QStringLiteral(" (not present)")), this);
        row->setData(SourceRole, true);
        // Enabled only, so the row can be neither selected nor dragged, and closeFiles and moves
        // never touch it.
        row->setFlags(Qt::ItemIsEnabled);
        if (!here)
            row->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
}

QStringList WidgetListWidgetDragDrop::sourceFileRows() const
{
    QStringList rows;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(SourceRole).toBool())
            rows << item(i)->text().trimmed();
    }
    return rows;
}

void WidgetListWidgetDragDrop::syncListsToRows()
{
    // After an internal move the rows are the truth: row i must stand for path i.
    QStringList names;
    QStringList display;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(SourceRole).toBool())
            continue;
        names << item(i)->data(PathRole).toString();
        display << item(i)->text();
    }
    // Both lists are replaced wholesale, so they cannot drift out of step with the rows.
    m_fileNames = names;
    m_fileNamesDisplay = display;
}

void WidgetListWidgetDragDrop::emitChanged()
{
    // Sends both lists in step, index by index.
    emit signalFileListChanged(m_fileNames, m_fileNamesDisplay);
}
