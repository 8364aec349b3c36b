// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>
#include <QStringList>

/// The list of input files: full paths kept in natural order, base names shown, files taken from
/// drops, and a signal after every change so that the owner reloads.
class WidgetListWidgetDragDrop : public QListWidget
{
    Q_OBJECT

public:
    explicit WidgetListWidgetDragDrop(QWidget *parent = nullptr, bool assumeUTF8 = false,
                                      const QString &fileType = QStringLiteral("txt"));

    void setAssumeUTF8(bool value = false) { m_assumeUTF8 = value; }
    void setFileType(const QString &value = QStringLiteral("txt")) { m_fileType = value; }

    /// Adds paths (duplicates dropped, natural order) and reports the change.
    void appendFiles(const QStringList &paths);
    /// Removes the selected files, or every file when none is selected, and reports the change.
    void closeFiles();
    /// Removes every file and reports the change.
    void closeAllFiles();

    /// Shows, under the listed files, the files the listed saved database was loaded from: one row
    /// each, not selectable, marked "(not present)" where `present` is false. Any change of the
    /// list takes them away.
    void showSourceFiles(const QStringList &names, const QList<bool> &present);
    /// The rows of source files shown, as their text.
    QStringList sourceFileRows() const;

    QStringList getFileNames() const { return m_fileNames; }
    int getFileCount() const { return static_cast<int>(m_fileNames.size()); }
    QStringList getFileNamesDisplay() const { return m_fileNamesDisplay; }

    /// Fails with a warning when the file cannot be opened or is not valid UTF-8.
    bool checkUTF8(const QString &path);

signals:
    void signalFileListChanged(const QStringList &fileNames, const QStringList &fileNamesDisplay);
    void signalWarning(const QString &message);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildView();
    void syncListsToRows();
    void emitChanged();

    QStringList m_fileNames;
    QStringList m_fileNamesDisplay;
    bool m_assumeUTF8 = false;
    QString m_fileType;
};
