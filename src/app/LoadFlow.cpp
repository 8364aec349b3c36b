// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadFlow.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QFileInfo>

#include <utility>

#include "FilterChainFiles.h"
#include "FilterToolBox.h"
#include "Global.h"
#include "HeaderNames.h"
#include "JSONImporter.h"
#include "MainWindow.h"
#include "WidgetJSONTree.h"
#include "database/DBHelper.h"
#include "database/DatabaseFile.h"
#include "loading/InputFileCheck.h"
#include "loading/WorkThreadLoadData.h"

namespace {

const QStringList kJsonLines{".jsonl", ".JSONL", ".ndjson", ".NDJSON", ".data"};
const QStringList kJson{".json", ".JSON", ".data"};
const QStringList kBson{".bson", ".BSON"};
const QStringList kExcel{".xls", ".xlsx"};
const QStringList kCsv{".csv", ".CSV"};
const QStringList kTsv{".tsv", ".TSV", ".txt", ".TXT"};
const QStringList kDatabase{".db", ".DB"};

// The loader of a file kind; empty for a kind the program does not read.
QString formatOf(const QString &extension)
{
    if (kJsonLines.contains(extension) || kJson.contains(extension))
        return QStringLiteral("json");
    if (kBson.contains(extension))
        return QStringLiteral("bson");
    if (kExcel.contains(extension))
        return QStringLiteral("excel");
    if (kCsv.contains(extension))
        return QStringLiteral("csv");
    if (kTsv.contains(extension))
        return QStringLiteral("tsv");
    return QString();
}

} // namespace

LoadFlow::LoadFlow(MainWindow &window, Ui::MainWindow &form, DBHelper *db)
    : QObject(&window)
    , m_window(window)
    , m_ui(form)
    , m_dBHelper(db)
{
    m_fieldChooser = [this](const QString &format, const QStringList &files) {
        return chooseFieldsWithDialog(format, files);
    };
}

LoadFlow::~LoadFlow() = default;

QString LoadFlow::extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    for (int i = 0; i < dot; ++i) {
        if (name.at(i) != QLatin1Char('.'))
            return name.mid(dot);
    }
    return QString();
}

QSet<QString> LoadFlow::extensionsOf(const QStringList &paths)
{
    QSet<QString> extensions;
    for (const QString &path : paths)
        extensions.insert(extensionOf(path));
    return extensions;
}

bool LoadFlow::isInputExtension(const QString &extension)
{
    return kDatabase.contains(extension) || !formatOf(extension).isEmpty();
}

void LoadFlow::setupOptions()
{
    m_ui.checkBoxSkipRepeated->setChecked(Global::Load::skipRepeated);
    m_ui.comboBoxSkipRepeated->setCurrentText(Global::Load::skipRepeatedField);
    connect(m_ui.checkBoxSkipRepeated, &QCheckBox::toggled, this, [](bool on) { Global::Load::skipRepeated = on; });
    connect(m_ui.comboBoxSkipRepeated, &QComboBox::currentTextChanged, this,
            [](const QString &field) { Global::Load::skipRepeatedField = field.trimmed(); });
}

QString LoadFlow::onceField() const
{
    return m_ui.checkBoxSkipRepeated->isChecked() ? m_ui.comboBoxSkipRepeated->currentText().trimmed() : QString();
}

void LoadFlow::loadListedFiles()
{
    const QStringList files = m_ui.listWidgetTarCorpus->getFileNames();
    const QSet<QString> extensions = extensionsOf(files);
    if (extensions.isEmpty())
        return;
    if (extensions.size() > 1) {
        notStarted(QStringLiteral("Input files are of different types"));
        return;
    }
    const QString extension = *extensions.begin();
    if (kDatabase.contains(extension)) {
        insertDatabase();
        return;
    }
    const QString format = formatOf(extension);
    if (format.isEmpty()) {
        notStarted(QStringLiteral("Input files are of an unknown type"));
        return;
    }
    // A file that cannot be opened, or holds nothing, is left out by name; the others load.
    InputFileCheck::Result checked = InputFileCheck::check(files);
    if (checked.usable.isEmpty()) {
        reportFilesLeftOut(checked.leftOut);
        m_ui.statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    if (format == QLatin1String("json") || format == QLatin1String("bson"))
        insertJSONData(format, checked.usable, checked.leftOut);
    else
        insertCSVExcelData(format, checked.usable, checked.leftOut);
}

void LoadFlow::notStarted(const QString &text)
{
    m_window.warning(text);
    m_ui.statusBar->showMessage(QStringLiteral("No data loaded"));
}

std::optional<QStringList> LoadFlow::chooseFieldsWithDialog(const QString &format, const QStringList &files)
{
    JSONImporter importer(&m_window);
    importer.setModal(true);
    importer.tree()->setHeaderLabel(QStringLiteral("%1 File Content").arg(format));
    importer.show();
    if (format == QLatin1String("bson"))
        importer.loadBSONHeaders(files);
    else
        importer.loadJSONHeaders(files);
    if (importer.exec() != QDialog::Accepted)
        return std::nullopt;
    return importer.tree()->getActivatedHeaders();
}

void LoadFlow::insertJSONData(const QString &format, const QStringList &files, const LoadReport &leftOut)
{
    const std::optional<QStringList> headers = m_fieldChooser(format, files);
    if (!headers) {
        reportFilesLeftOut(leftOut);
        notStarted(QStringLiteral("No input data selected"));
        return;
    }
    // An accepted dialog with nothing ticked has said "No input data selected" itself.
    if (headers->isEmpty()) {
        reportFilesLeftOut(leftOut);
        m_ui.statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    start(*headers, format, files, leftOut);
    m_window.showInputTableView(QStringLiteral("first"));
}

void LoadFlow::insertCSVExcelData(const QString &format, const QStringList &checkedFiles, LoadReport leftOut)
{
    const HeaderNames::Result found = format == QLatin1String("excel") ? HeaderNames::excelHeaders(checkedFiles)
                                                                        : HeaderNames::csvHeaders(checkedFiles);
    // A file whose header cannot be read is left out like a file that cannot be opened.
    QStringList files = checkedFiles;
    for (const HeaderNames::Failure &failure : found.failures) {
        leftOut.fileFailed(failure.path, failure.reason);
        files.removeAll(failure.path);
    }
    for (const QString &empty : found.emptyFiles) {
        leftOut.emptyFile(empty);
        files.removeAll(empty);
    }
    if (found.names.isEmpty() || files.isEmpty()) {
        reportFilesLeftOut(leftOut);
        m_ui.statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    start(found.names, format, files, leftOut);
}

void LoadFlow::start(const QStringList &headers, const QString &format, const QStringList &files,
                     const LoadReport &leftOut)
{
    // Duplicates are left out by a field of this load: a field it does not hold would leave
    // every duplicate in without a word.
    const QString once = onceField();
    if (m_ui.checkBoxSkipRepeated->isChecked() && WorkThreadLoadData::columnOfField(headers, once).isEmpty()) {
        reportFilesLeftOut(leftOut);
        notStarted(QStringLiteral("Duplicates cannot be left out by \"%1\": the load has no such field. Choose one of "
                                  "its fields, or untick \"Leave out records whose ... was already loaded\".")
                       .arg(once));
        return;
    }
    stop();
    m_workThreadLoadData = std::make_unique<WorkThreadLoadData>(m_dBHelper, files, headers, format);
    m_workThreadLoadData->setFilesLeftOut(leftOut);
    m_workThreadLoadData->setOnceField(once);
    // Every report of this load goes through its thread object: when the object goes (a reset, the
    // next load), its reports still queued go with it. Connected before the load starts: a short
    // load may end before its started signal is handled, and its total must not be lost.
    WorkThreadLoadData *load = m_workThreadLoadData.get();
    connect(m_dBHelper, &DBHelper::signalTotalRows, load, [this](qint64 total) { m_window.showTotalRows(total); });
    connect(m_dBHelper, &DBHelper::signalProgress, load, [this](double percent) {
        m_ui.progressBar->setValue(static_cast<int>(percent));
        m_window.showStoredRows();
    });
    connect(m_dBHelper, &DBHelper::signalLoadReport, load, [this](const LoadReport &report) { m_loadReport = report; });
    connect(load, &QThread::started, load, [this] { threadStarted(); });
    connect(load, &QThread::finished, load, [this] { threadFinished(); });
    m_workThreadLoadData->start();
}

void LoadFlow::stop()
{
    if (!m_workThreadLoadData)
        return;
    // The old load's reports must not reach the state that follows: ask it to stop at its next
    // check, wait, and destroy its thread object, which takes its queued reports with it.
    m_workThreadLoadData->stop();
    m_workThreadLoadData.reset();
    restoreCursor();
}

void LoadFlow::requestStop()
{
    if (m_workThreadLoadData && !m_workThreadLoadData->isFinished())
        m_workThreadLoadData->requestStop();
}

void LoadFlow::restoreCursor()
{
    if (m_waitCursorShown) {
        QApplication::restoreOverrideCursor();
        m_waitCursorShown = false;
    }
}

bool LoadFlow::isLoading() const
{
    return m_workThreadLoadData && !m_workThreadLoadData->isFinished();
}

void LoadFlow::waitForLoad()
{
    if (!m_workThreadLoadData)
        return;
    m_workThreadLoadData->wait();
    // started, the hand-over and finished come through the thread object's queue; handle them now.
    QCoreApplication::sendPostedEvents(m_workThreadLoadData.get(), QEvent::MetaCall);
}

void LoadFlow::threadStarted()
{
    m_ui.statusBar->showMessage(QStringLiteral("Loading data..."));
    m_ui.progressBar->setValue(0);
    if (!m_waitCursorShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursorShown = true;
    }
}

void LoadFlow::threadFinished()
{
    const bool whole = m_loadReport.leftOutCount() == 0 && m_loadReport.filesLeftOut() == 0;
    if (!m_loadReport.stoppedAt().isEmpty())
        m_ui.statusBar->showMessage(m_loadReport.stoppedText());
    else
        m_ui.statusBar->showMessage(whole ? QStringLiteral("Data loaded") : m_loadReport.statusText());
    restoreCursor();
    m_ui.progressBar->setValue(100);
    m_window.showInputTableView(QStringLiteral("first"));
    m_window.activateFirstFilter();
    reportLoad();
}

// Nothing is left out without a word: files that could not be read, then the records skipped.
void LoadFlow::reportLoad()
{
    const LoadReport report = std::exchange(m_loadReport, LoadReport());
    if (!report.stoppedAt().isEmpty())
        m_window.warning(report.stoppedText());
    reportFilesLeftOut(report);
    if (const QString text = report.warningText(); !text.isEmpty())
        m_window.warning(text);
}

void LoadFlow::reportFilesLeftOut(const LoadReport &report)
{
    if (const QString text = report.failureText(); !text.isEmpty())
        m_window.error(text);
    if (const QString text = report.emptyText(); !text.isEmpty())
        m_window.warning(text);
}

void LoadFlow::insertDatabase()
{
    const QStringList files = m_ui.listWidgetTarCorpus->getFileNames();
    if (!DatabaseFile(*m_dBHelper).switchTo(files.value(0))) {
        m_ui.statusBar->showMessage(QStringLiteral("The database was not imported: no data is loaded"));
        m_window.error(QStringLiteral("The database cannot be imported."));
        return;
    }
    m_window.showInputTableView(QStringLiteral("first"));
    m_window.showTotalRows(m_dBHelper->getTotalInputRows());
    m_window.showImportedFilteredTable();
    FilterChainFiles::showSourceFiles(*m_ui.listWidgetTarCorpus, *m_dBHelper);
    m_ui.statusBar->showMessage(QStringLiteral("Database imported"));
    // A database saved with its chain brings the panels back, with the hits its tables hold.
    const QString lost = FilterChainFiles::restoreSaved(*m_ui.toolBox, *m_dBHelper);
    if (m_ui.toolBox->count() == 0)
        m_window.activateFirstFilter();
    if (!lost.isEmpty())
        m_window.warning(lost);
}
