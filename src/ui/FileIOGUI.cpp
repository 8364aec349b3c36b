// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIOGUI.h"

#include "FileIO.h"

#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

// A function-local static holds the one hook that every FileIOGUI object and the static save
// methods consult; it stays empty, so the real dialogs show, until setDialogHook stores a
// callable.
FileIOGUI::DialogHook &dialogHook()
{
    static FileIOGUI::DialogHook hook;
    return hook;
}

} // namespace

// The filter list is computed once here from the key; nothing shown changes m_fileType or
// m_filters afterwards.
FileIOGUI::FileIOGUI(const QString &fileType, QWidget *parent)
    : m_fileType(fileType)
    , m_filters(filtersFor(fileType))
{
    Q_UNUSED(parent)
}

// Keys match exactly and case-sensitively. The first entry is the one a dialog preselects, so it
// also gives a save its default suffix. The catch-all list starts with "All Files (*.*)", whose
// "*.*" pattern adds no suffix. "tavrickExportData" and "excel" have no "All Files" entry, so a
// save from them always gets an extension.
QStringList FileIOGUI::filtersFor(const QString &fileType)
{
    const QString all = QStringLiteral("All Files (*.*)");
    if (fileType == QLatin1String("txt"))
        return {QStringLiteral("Text Documents (*.txt *.TXT)"), all};
    if (fileType == QLatin1String("ini"))
        return {QStringLiteral("Config Documents (*.ini *.INI)"), all};
    if (fileType == QLatin1String("json"))
        return {QStringLiteral("JSON Documents (*.json *.JSON)"), all};
    if (fileType == QLatin1String("jsonl"))
        return {QStringLiteral("JSONL Documents (*.jsonl *.JSONL *.ndjson *.NDJSON)"), all};
    if (fileType == QLatin1String("pdf"))
        return {QStringLiteral("PDF Documents (*.pdf *.PDF)"), all};
    if (fileType == QLatin1String("images"))
        return {QStringLiteral("PNG (*.png *.PNG)"), QStringLiteral("JPEG (*.jpg *.JPG)"), all};
    if (fileType == QLatin1String("twitter"))
        return {QStringLiteral("All Documents (*.jsonl *.JSONL *.ndjson *.NDJSON *.json *.JSON *.data *.bson *.BSON "
                               "*.csv *.CSV *.tsv *.TSV *.xls *.XLS *.xlsx *.XLSX *.txt *.TXT *.db *.DB)"),
                QStringLiteral("JSONL Documents (*.jsonl *.JSONL *.ndjson *.NDJSON *.data)"),
                QStringLiteral("JSON Documents (*.json *.JSON *.data)"),
                QStringLiteral("BSON Documents (*.bson *.BSON)"),
                QStringLiteral("CSV Documents (*.csv *.CSV)"),
                QStringLiteral("TSV Documents (*.tsv *.TSV)"),
                QStringLiteral("Excel Documents (*.xls *.XLS *.xlsx *.XLSX)"),
                QStringLiteral("Text Documents (*.txt *.TXT)"),
                QStringLiteral("Tavrick Database (*.db *.DB)"),
                all};
    if (fileType == QLatin1String("database"))
        return {QStringLiteral("Database (*.db)"), all};
    if (fileType == QLatin1String("tavrickExportData"))
        return {QStringLiteral("Text (tab delimited) (*.txt *.TXT)"), QStringLiteral("CSV (comma delimited) (*.csv *.CSV)"),
                QStringLiteral("JSONL (structured format) (*.jsonl *.JSONL *.data)"),
                QStringLiteral("Excel Workbook (*.xls *.xlsx)")};
    if (fileType == QLatin1String("excel"))
        return {QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("Excel Workbook (*.xls)")};
    if (fileType == QLatin1String("png"))
        return {QStringLiteral("PNG (*.png *.PNG)"), all};
    return {all,
            QStringLiteral("Text Documents (*.txt *.TXT)"),
            QStringLiteral("CSV Documents (*.csv *.CSV)"),
            QStringLiteral("JSONL Documents (*.jsonl *.JSONL *.data)"),
            QStringLiteral("BSON Documents (*.bson *.BSON)"),
            QStringLiteral("Excel Documents (*.xls *.xlsx)")};
}

// The hook is shared and replaces any earlier one, so a hook set for one call stays in force for
// every later dialog until it is cleared.
void FileIOGUI::setDialogHook(DialogHook hook)
{
    dialogHook() = std::move(hook);
}

// QDir::filePath gives an absolute fileName back unchanged; otherwise it joins the two, so
// ("/home/a", "export") gives "/home/a/export".
QString FileIOGUI::joinedPath(const QString &directory, const QString &fileName)
{
    return QDir(directory).filePath(fileName);
}

// The hook gets the bare directory as its start path, not a joined one. Both its answer and the
// dialog's pass through FileIO::natural_sort.
QStringList FileIOGUI::openFiles(QWidget *parent, const QString &caption, const QString &directory) const
{
    const QStringList chosen = dialogHook()
        ? dialogHook()({DialogKind::OpenFiles, parent, caption, directory, nameFilter()})
        : QFileDialog::getOpenFileNames(parent, caption, directory, nameFilter());
    return FileIO::natural_sort(chosen);
}

QString FileIOGUI::openFile(QWidget *parent, const QString &caption, const QString &directory,
                            const QString &fileName) const
{
    // The dialog opens in the folder with the proposed name filled in. With a hook, value(0) turns
    // an empty answer (a cancel) into the empty text and ignores any extra entries.
    const QString start = joinedPath(directory, fileName);
    if (dialogHook())
        return dialogHook()({DialogKind::OpenFile, parent, caption, start, nameFilter()}).value(0);
    return QFileDialog::getOpenFileName(parent, caption, start, nameFilter());
}

QString FileIOGUI::saveFile(QWidget *parent, const QString &caption, const QString &directory,
                            const QString &fileName) const
{
    return saveFileWithFilters(parent, caption, joinedPath(directory, fileName), nameFilter());
}

QString FileIOGUI::saveFileWithFilters(QWidget *parent, const QString &caption, const QString &startPath,
                                       const QString &filters)
{
    // getSaveFileName writes the filter the user picked into chosenFilter through its last
    // argument.
    QString chosenFilter;
    QString path;
    if (dialogHook()) {
        const QStringList answer = dialogHook()({DialogKind::SaveFile, parent, caption, startPath, filters});
        path = answer.value(0);
        chosenFilter = answer.value(1);
    } else {
        path = QFileDialog::getSaveFileName(parent, caption, startPath, filters, &chosenFilter);
    }
    // A cancel returns at once, so no suffix is appended to an empty path.
    if (path.isEmpty())
        return path;
    // A hook may answer without a second entry; the first ";;" section then counts as chosen. For
    // example, "Text Documents (*.txt *.TXT);;All Files (*.*)" gives "Text Documents (*.txt
    // *.TXT)".
    if (chosenFilter.isEmpty())
        chosenFilter = filters.section(QStringLiteral(";;"), 0, 0);
    return withDefaultSuffix(path, chosenFilter);
}

QString FileIOGUI::withDefaultSuffix(const QString &path, const QString &nameFilter)
{
    const QFileInfo info(path);
    // A name that already has a suffix ("report.v2") is kept as typed. A path with no file name
    // part, such as one ending in a separator, is kept as well.
    if (!info.suffix().isEmpty() || info.fileName().isEmpty())
        return path;
    // The patterns stand in the filter's last parentheses: "Text Documents (*.txt *.TXT)".
    const int open = nameFilter.lastIndexOf(QLatin1Char('('));
    const int close = nameFilter.lastIndexOf(QLatin1Char(')'));
    // A filter without a well-ordered pair of parentheses yields no pattern.
    if (open < 0 || close < open)
        return path;
    // simplified() collapses runs of blanks, so "(*.jsonl  *.JSONL *.data)" gives "*.jsonl".
    const QString first = nameFilter.mid(open + 1, close - open - 1).simplified().section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return path;
    const QString suffix = first.mid(2);
    // "*.*" leaves the suffix "*", and a wildcard suffix would make a literal file name, so the
    // path stays as it is.
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')))
        return path;
    // "report." becomes "report.txt" rather than "report..txt"; "report" becomes "report.txt".
    return path.endsWith(QLatin1Char('.')) ? path + suffix : path + QLatin1Char('.') + suffix;
}

std::optional<QString> FileIOGUI::getDirectoryName(QWidget *parent, const QString &windowLabel,
                                                   const QString &directory) const
{
    // A Directory request carries an empty filter, matching the dialog, which lists folders only.
    const QString chosen = dialogHook()
        ? dialogHook()({DialogKind::Directory, parent, windowLabel, directory, QString()}).value(0)
        : QFileDialog::getExistingDirectory(parent, windowLabel, directory, QFileDialog::ShowDirsOnly);
    // A cancel gives the empty text, and a folder may vanish before the dialog returns.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return std::nullopt;
    return chosen;
}
