// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

/// Qt's standard file dialogs with the file filters that a file-type key selects. The dialogs are
/// modal to the given parent and native where the platform has them; a cancelled dialog gives an
/// empty list, the empty text or no value.
///
/// Tests replace the dialogs with setDialogHook(): while a hook is set every dialog call hands it a
/// DialogRequest instead of showing a window, and the paths the hook returns stand for the user's
/// choice (none for a cancel); for a save dialog a second entry, when given, is the filter the user
/// chose (else the first filter counts as chosen). The results then go through the same steps as real
/// choices: natural order for openFiles, the existence test for getDirectoryName, the default
/// suffix for saves. Clear the hook with setDialogHook({}).
class FileIOGUI
{
public:
    /// Which dialog a request stands for.
    enum class DialogKind { OpenFiles, OpenFile, SaveFile, Directory };

    /// What a dialog would have shown: its parent, caption, start path (for OpenFile and SaveFile
    /// the folder joined with the proposed name) and the ";;"-joined filters (empty for Directory).
    struct DialogRequest {
        DialogKind kind;
        QWidget *parent;
        QString caption;
        QString startPath;
        QString filter;
    };
    using DialogHook = std::function<QStringList(const DialogRequest &)>;

    /// Stores the key and its filters; the parent is accepted for the callers' sake and not used.
    explicit FileIOGUI(const QString &fileType = QStringLiteral("txt"), QWidget *parent = nullptr);

    /// The filter entries of a key, in order; a key not in the table gets the catch-all list.
    static QStringList filtersFor(const QString &fileType);
    /// Replaces every dialog by the hook (tests); an empty hook restores the real dialogs.
    static void setDialogHook(DialogHook hook);

    /// The file-type key.
    QString fileType() const { return m_fileType; }
    /// The filter entries of the key, the first selected when a dialog opens.
    QStringList filters() const { return m_filters; }
    /// The filter entries joined by ";;", as the dialogs take them.
    QString nameFilter() const { return m_filters.join(QStringLiteral(";;")); }

    /// Paths of several existing files in natural order; empty when cancelled.
    QStringList openFiles(QWidget *parent, const QString &caption = QStringLiteral("Open file(s)"),
                          const QString &directory = QDir::homePath()) const;
    /// One existing file, with fileName proposed in directory; empty when cancelled.
    QString openFile(QWidget *parent, const QString &caption = QStringLiteral("Open file"),
                     const QString &directory = QDir::homePath(),
                     const QString &fileName = QStringLiteral("import")) const;
    /// A path to save to, with the chosen filter's extension appended when the typed name has
    /// none (withDefaultSuffix); empty when cancelled.
    QString saveFile(QWidget *parent, const QString &caption = QStringLiteral("Save file"),
                     const QString &directory = QDir::currentPath(),
                     const QString &fileName = QStringLiteral("export")) const;
    /// The save dialog with any ";;"-joined `filters`, starting at `startPath` (folder and proposed
    /// name): the chosen path with the default suffix of the chosen filter; empty when cancelled.
    static QString saveFileWithFilters(QWidget *parent, const QString &caption, const QString &startPath,
                                       const QString &filters);
    /// `path` with the extension of `nameFilter`'s first pattern appended ("Text (*.txt *.TXT)" gives
    /// ".txt") when its file name has no extension of its own; a filter whose first pattern names no
    /// extension ("*.*", "*") leaves the path as it is.
    static QString withDefaultSuffix(const QString &path, const QString &nameFilter);
    /// A folder that exists; no value when cancelled or when the folder is gone.
    std::optional<QString> getDirectoryName(QWidget *parent,
                                            const QString &windowLabel = QStringLiteral("Open File Directory"),
                                            const QString &directory = QDir::homePath()) const;

private:
    static QString joinedPath(const QString &directory, const QString &fileName);

    QString m_fileType;
    QStringList m_filters;
};
