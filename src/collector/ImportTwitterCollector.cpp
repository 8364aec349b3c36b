// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportTwitterCollector.h"

#include "ui_ImportTwitterCollector.h"

#include "Console.h"
#include "FileIOGUI.h"
#include "GetBaseNames.h"
#include "collector/BatchFileWriter.h"
#include "collector/TwitterLanguages.h"
#include "collector/WorkThreadTweetCollector.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace {

// These are the PIN frame's border styles: black while no authorisation page waits, red once it
// has loaded. The leading dot matches plain QFrame instances only, not subclasses.
const QString PinFrameIdle = QStringLiteral(".QFrame {border: 1px solid black;}");
const QString PinFrameReady = QStringLiteral(".QFrame {border: 1px solid red;}");

// None for an empty text, else the pieces between commas as they stand (spaces kept).
std::optional<QStringList> commaList(const QString &text)
{
    // An empty field stays unset instead of becoming a one-item list. For example, "a, b," gives
    // "a", " b" and "".
    if (text.isEmpty())
        return std::nullopt;
    return text.split(QLatin1Char(','));
}

bool folderHasEntries(const QString &folder)
{
    // Hidden and system entries count too, so a folder holding only dotfiles is treated as not
    // empty.
    return !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// Deletes every file below `folder` at any depth; the folders stay. Links are removed, never followed.
QStringList removeFilesBelow(const QString &folder)
{
    QStringList failed;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A file that cannot be removed is recorded, and the loop goes on with the rest.
        if (!QFile::remove(path))
            failed << path;
    }
    return failed;
}

} // namespace

ImportTwitterCollector::Environment ImportTwitterCollector::Environment::standard()
{
    const GetBaseNames names;
    // Aggregate initialisation is positional, so these values must follow the order of
    // Environment's fields. Here the settings are read on use, the settings file is empty (the
    // application's default store), and the backoff times are the defaults.
    Environment environment{TwitterApiSettings::fromSettings(), names.get_resource_path(QStringLiteral("twitter_languages.json")),
                            names.get_resource_path(QStringLiteral("key_file.json")), TwitterTokenStore::defaultFallbackPath(),
                            true, QString(), ReconnectBackoff::Times()};
    return environment;
}

ImportTwitterCollector::ImportTwitterCollector(QWidget *parent, Environment environment)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ImportTwitterCollector>())
    , m_environment(std::move(environment))
    , m_auth(new TwitterAuthClient(m_environment.api, this))
    , m_tokens(new TwitterTokenStore(m_environment.keyFile, m_environment.tokenFile, this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Twitter Data Collector"));
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    // This runs after setupUi, so the form's size and minimum size hint are known.
    fitToScreen();

    for (const TwitterLanguages::Entry &entry : TwitterLanguages::read(m_environment.languageFile))
        ui->comboBoxLanguages->addItem(entry.first, entry.second);
    // findText gives -1 when English is absent, and std::max turns that into the first entry.
    ui->comboBoxLanguages->setCurrentIndex(std::max(0, ui->comboBoxLanguages->findText(QStringLiteral("English"))));

    // The timer expires only after m_timeoutMs without a hit. It then stops the worker and starts
    // a new one.
    connect(&m_inactivityTimer, &QTimer::timeout, this, &ImportTwitterCollector::restartCollector);
    connectControls();
    toggleFilterSettings();
    // The token read is asynchronous. Until it answers, the dialog shows the unauthorised state
    // set by initialize.
    checkAuth();
}

ImportTwitterCollector::~ImportTwitterCollector()
{
    m_inactivityTimer.stop();
    retireWorker();
}

void ImportTwitterCollector::connectControls()
{
    // Authorize and Start first reload the consumer key and secret. The real action runs in the
    // callback, after the reload.
    connect(ui->pushButtonAuth, &QPushButton::clicked, this, [this] { refreshSettings([this] { get_access_token(); }); });
    connect(ui->pushButtonGenerateKeyFile, &QPushButton::clicked, this, &ImportTwitterCollector::confirm);
    connect(ui->pushButtonAuthClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &ImportTwitterCollector::gracefulCloseDialog);
    connect(ui->radioButtonSample, &QRadioButton::toggled, this, &ImportTwitterCollector::toggleFilterSettings);
    connect(ui->pushButtonChooseDataFolder, &QPushButton::clicked, this, &ImportTwitterCollector::saveFile);
    connect(ui->pushButtonStartCollection, &QPushButton::clicked, this, [this] { refreshSettings([this] { start(true); }); });
    connect(ui->pushButtonStopCollection, &QPushButton::clicked, this, &ImportTwitterCollector::stopCollector);
    // Only the shown text is cleared. The hit count and its label stay.
    connect(ui->pushButtonClearView, &QPushButton::clicked, ui->plainTextEditCollectedTweets, &QPlainTextEdit::clear);
    connect(ui->webViewTwitterAuth, &QWebEngineView::loadFinished, this, [this] {
        // Only the authorisation page readies the PIN field, not the empty page of a reset.
        if (!m_awaitingPin)
            return;
        ui->lineEditPinCode->setEnabled(true);
        ui->pushButtonGenerateKeyFile->setEnabled(true);
        ui->framePin->setStyleSheet(PinFrameReady);
    });
}

void ImportTwitterCollector::fitToScreen()
{
    // The form scrolls (Start, Stop and Close stay below it), so the window may be as small as the
    // screen needs: room is left for the title bar and the desktop's panels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // For example, a free area of 1920x1040 allows at most 1904x992. If the minimum size hint is
    // larger, it wins over that bound.
    const QSize available = screen->availableGeometry().size() - QSize(16, 48);
    resize(size().boundedTo(available).expandedTo(minimumSizeHint()));
}

void ImportTwitterCollector::refreshSettings(std::function<void()> next)
{
    // Without reading on use, the api settings given at construction are used as they are.
    if (!m_environment.readSettingsOnUse) {
        next();
        return;
    }
    // A shared pointer is used because the callback may run later. The lambda's copy keeps the
    // QSettings alive until then.
    const std::shared_ptr<QSettings> stored = m_environment.settingsFile.isEmpty()
                                                  ? std::make_shared<QSettings>()
                                                  : std::make_shared<QSettings>(m_environment.settingsFile, QSettings::IniFormat);
    m_tokens->loadConsumerSecret(TwitterApiSettings::fromSettings(*stored), stored.get(),
                                 [this, stored, next = std::move(next)](const TwitterApiSettings &api) {
        m_environment.api = api;
        next();
    });
}

void ImportTwitterCollector::warnNoConsumer()
{
    // Names the file where the keys must be added: the given settings file, or the default store's
    // own file.
    const QString file = m_environment.settingsFile.isEmpty() ? QSettings().fileName() : m_environment.settingsFile;
    warning(QStringLiteral("The Twitter consumer key and secret are not set. Add them as %1 and %2 to the settings file %3; "
                           "they are read each time Authorize or Start is pressed.")
                .arg(TwitterApiSettings::consumerKeyKey(), TwitterApiSettings::consumerSecretKey(), file));
}

void ImportTwitterCollector::initialize()
{
    ui->radioButtonSample->setChecked(true);
    ui->radioButtonStartNow->setChecked(true);
    ui->radioButtonEndForever->setChecked(true);
    m_dataFolderPath.clear();
    ui->lineEditDataFileName->clear();
    ui->plainTextEditSearchTerms->clear();
    ui->plainTextEditAccountNames->clear();
    ui->plainTextEditBoundingBoxes->clear();
    ui->lineEditPinCode->clear();
    // The stack's page 0 is also the page shown while authorising (see get_access_token).
    ui->stackedWidget->setCurrentIndex(0);
    for (QGroupBox *group : {ui->groupBoxDataFile, ui->groupBoxSettings, ui->groupBoxStart})
        group->setEnabled(false);
    ui->groupBoxAuth->setEnabled(true);
    ui->labelNumberOfTweets->setText(QStringLiteral("0"));
    ui->plainTextEditCollectedTweets->clear();
    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimeEditStartClock->setDateTime(now.addSecs(10));
    ui->dateTimeEditEndClock->setDateTime(now.addSecs(20));
    // This is cleared before setHtml, so the loadFinished of the empty page leaves the PIN field
    // disabled.
    m_awaitingPin = false;
    ui->webViewTwitterAuth->setHtml(QString());
    ui->framePin->setStyleSheet(PinFrameIdle);
    ui->lineEditPinCode->setEnabled(false);
    ui->pushButtonGenerateKeyFile->setEnabled(false);
}

void ImportTwitterCollector::checkAuth()
{
    initialize();
    m_tokens->read([this](std::optional<TwitterTokenStore::Keys> keys) {
        // The keys are kept for gatherInputs. A later empty read clears them.
        m_twitterKeys = std::move(keys);
        if (m_twitterKeys)
            showAuthorised();
        else
            initialize();
    });
}

void ImportTwitterCollector::showAuthorised()
{
    ui->groupBoxAuth->setEnabled(false);
    ui->stackedWidget->setCurrentIndex(1);
    for (QGroupBox *group : {ui->groupBoxDataFile, ui->groupBoxSettings, ui->groupBoxStart})
        group->setEnabled(true);
    m_dataFolderPath.clear();
    ui->lineEditDataFileName->clear();
    ui->labelNumberOfTweets->setText(QStringLiteral("0"));
    ui->plainTextEditCollectedTweets->clear();
}

void ImportTwitterCollector::get_access_token()
{
    // Without a consumer key and secret, no request is sent.
    if (!m_environment.api.hasConsumer()) {
        warnNoConsumer();
        return;
    }
    m_auth->requestTemporaryToken([this](const TwitterAuthClient::TokenPair &pair, const QString &error) {
        // A failed request is only written to the console. The dialog stays as it was.
        if (!error.isEmpty()) {
            Console::line(QStringLiteral("Invalid respond from Twitter requesting temp token: %1").arg(error));
            return;
        }
        m_temporary = pair;
        // This is set before load, so the page's loadFinished is the one that enables the PIN
        // field.
        m_awaitingPin = true;
        ui->stackedWidget->setCurrentIndex(0); // also when authorising anew after a refused token
        ui->webViewTwitterAuth->load(m_auth->authorizationUrl(pair.token));
    });
}

void ImportTwitterCollector::confirm()
{
    m_auth->requestAccessToken(m_temporary, ui->lineEditPinCode->text(),
                               [this](const TwitterAuthClient::TokenPair &pair, const QString &error) {
        if (!error.isEmpty()) {
            Console::line(QStringLiteral("Invalid respond from Twitter requesting access token: %1").arg(error));
            warning(QStringLiteral("The PIN was not valid."));
            return;
        }
        // These names are what the token store writes, and what gatherInputs later hands to the
        // worker as twitter_keys.
        const TwitterTokenStore::Keys keys{{QStringLiteral("access_token_key"), pair.token},
                                           {QStringLiteral("access_token_secret"), pair.secret}};
        m_tokens->write(keys, [this](bool stored) {
            if (!stored)
                warning(QStringLiteral("The access token could not be stored."));
            // checkAuth re-reads the store either way, so the dialog shows whatever was actually
            // stored.
            checkAuth();
        });
    });
}

void ImportTwitterCollector::saveFile()
{
    const FileIOGUI dialogs(QStringLiteral("json"));
    const std::optional<QString> folder = dialogs.getDirectoryName(
        this, QStringLiteral("Choose folder to store Tweets."), m_dataFolderPath.isEmpty() ? QDir::homePath() : m_dataFolderPath);
    if (!folder)
        return;
    // The question is asked only for a non-empty folder, and it defaults to No. Answering No still
    // selects the folder, with its files kept.
    if (folderHasEntries(*folder)
        && QMessageBox::question(this, QString(), QStringLiteral("The folder contains files. Do you want to remove them?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
        const QStringList failed = removeFilesBelow(*folder);
        for (const QString &path : failed)
            Console::line(QStringLiteral("Cannot remove %1").arg(path));
        if (!failed.isEmpty())
            warning(QStringLiteral("%1 files in the folder could not be removed.").arg(failed.size()));
    }
    // The folder is used even when some files could not be removed.
    m_dataFolderPath = *folder;
    ui->lineEditDataFileName->setText(*folder);
}

void ImportTwitterCollector::toggleFilterSettings()
{
    ui->groupBoxFilterSettings->setEnabled(ui->radioButtonFiltered->isChecked());
}

bool ImportTwitterCollector::validateSelection(bool checkStartTime)
{
    const QDateTime startClock = ui->dateTimeEditStartClock->dateTime();
    // On a restart, checkStartTime is false, so a start time now in the past is accepted.
    if (checkStartTime && ui->radioButtonStartDatetime->isChecked() && startClock < QDateTime::currentDateTime()) {
        warning(QStringLiteral("Start time is in the past"));
        return false;
    }
    // The end is compared with the start clock's value, even when starting now is chosen.
    if (ui->radioButtonEndDatetime->isChecked() && ui->dateTimeEditEndClock->dateTime() < startClock) {
        warning(QStringLiteral("End time is set to be before the start time"));
        return false;
    }
    return true;
}

void ImportTwitterCollector::start(bool freshStart)
{
    // Start reads the settings first, which can take a moment: a second press meanwhile starts nothing more.
    if (freshStart && m_worker)
        return;
    if (m_dataFolderPath.isEmpty() || !QFileInfo(m_dataFolderPath).isDir()) {
        warning(QStringLiteral("The Tweet storage folder does not exist. Please select a folder to store your data."));
        return;
    }
    // Tab 1 collects account histories and needs at least one account name. The live tab does not.
    if (ui->tabWidget->currentIndex() == 1 && ui->plainTextEditHistoryAccountNames->toPlainText().isEmpty()) {
        warning(QStringLiteral("No user account IDs or screen names have been added."));
        return;
    }
    // A restart comes after the start time, so only the end is checked again.
    if (!validateSelection(freshStart))
        return;
    if (!m_environment.api.hasConsumer()) {
        warnNoConsumer();
        return;
    }
    // gatherInputs can refuse, for example on bad bounding boxes. In that case nothing starts and
    // the buttons are untouched.
    const std::optional<TweetCollectorInputs> inputs = gatherInputs(freshStart);
    if (!inputs)
        return;

    // From here on the collection counts as running. Only showIdle enables Start again.
    ui->pushButtonStartCollection->setEnabled(false);
    ui->pushButtonStopCollection->setEnabled(true);
    ui->pushButtonStopCollection->setFocus();
    if (freshStart) {
        m_hitCount = 0;
        ui->labelNumberOfTweets->setText(QStringLiteral("0"));
        // A range of 0 to 0 makes the bar a busy indicator. showIdle sets it back to 0 to 100.
        ui->progressBar->setRange(0, 0);
        ui->plainTextEditCollectedTweets->clear();
        ui->labelStreamStatus->clear();
        // The spin box holds minutes. For example, 5 gives 300000 ms.
        m_timeoutMs = ui->spinBoxTimeout->value() * 60 * 1000;
        m_inactivityTimer.start(m_timeoutMs);
    }
    // start_count carries the current hit count into the worker, so a restart keeps counting from
    // where the last worker stopped.
    TweetCollectorInputs in = *inputs;
    in.batch_size = m_batchSize;
    in.batch_id = m_batchId;
    in.start_count = m_hitCount;
    startWorker(in);
}

std::optional<QList<double>> ImportTwitterCollector::boundingBoxes(bool *valid) const
{
    *valid = true;
    const QString text = ui->plainTextEditBoundingBoxes->toPlainText();
    if (text.isEmpty())
        return std::nullopt;
    QList<double> numbers;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        numbers << piece.trimmed().toDouble(&ok);
        *valid = *valid && ok;
    }
    *valid = *valid && numbers.size() % 4 == 0;
    return numbers;
}

std::optional<TweetCollectorInputs> ImportTwitterCollector::gatherInputs(bool freshStart)
{
    TweetCollectorInputs in;
    const bool live = ui->tabWidget->currentIndex() == 0;
    in.collectSample = ui->radioButtonSample->isChecked();
    bool boxesValid = true;
    in.locations = boundingBoxes(&boxesValid);
    // Boxes are checked only for a live, filtered collection. Invalid numbers are otherwise still
    // passed on in in.locations.
    if (live && !in.collectSample && !boxesValid) {
        warning(QStringLiteral("The location bounding boxes must be numbers in groups of four "
                               "(west longitude, south latitude, east longitude, north latitude), separated by commas."));
        return std::nullopt;
    }
    if (freshStart) {
        // The batch size is read only on a fresh start. A restart keeps the first value even if
        // the spin box has changed since.
        m_batchSize = ui->spinBoxBatchSize->value();
        m_batchId = 1;
    }
    // Batch files already in the folder are never overwritten: numbering continues after them.
    m_batchId = std::max(m_batchId, BatchFileWriter::highestBatchNumber(m_dataFolderPath) + 1);

    in.consumer_key = m_environment.api.consumerKey;
    in.consumer_secret = m_environment.api.consumerSecret;
    // Without stored keys, the worker gets an empty key map.
    in.twitter_keys = m_twitterKeys.value_or(TwitterTokenStore::Keys());
    in.path = m_dataFolderPath;
    in.maxReportedHits = m_maxReportedHits;
    // A restart neither waits again nor checks a start time that has passed.
    if (freshStart && ui->radioButtonStartDatetime->isChecked())
        in.startTime = ui->dateTimeEditStartClock->dateTime();
    if (ui->radioButtonEndDatetime->isChecked())
        in.endTime = ui->dateTimeEditEndClock->dateTime();
    if (ui->checkBoxMaxTweets->isChecked())
        in.maxHits = ui->spinBoxMaxHits->value();
    // An entry's data may hold several codes joined by commas. Empty data leaves languages unset.
    const QString codes = ui->comboBoxLanguages->currentData().toString();
    if (!codes.isEmpty())
        in.languages = codes.split(QLatin1Char(','));
    in.track = commaList(ui->plainTextEditSearchTerms->toPlainText());
    in.follow = commaList(ui->plainTextEditAccountNames->toPlainText());
    in.historyIDScreenNames = commaList(ui->plainTextEditHistoryAccountNames->toPlainText());
    if (ui->checkBoxMaxHistoryTweets->isChecked())
        in.maxHistoryHits = ui->spinBoxMaxHistoryTweets->value();
    in.include_history_retweets = ui->checkBoxIncludeHistoryRetweets->isChecked();
    in.tabIndex = ui->tabWidget->currentIndex();
    in.api = m_environment.api;
    in.backoff = m_environment.backoff;
    return in;
}

void ImportTwitterCollector::startWorker(const TweetCollectorInputs &inputs)
{
    // No parent: a worker outlives the dialog until its thread and stream are over.
    m_worker = new WorkThreadTweetCollector(inputs);
    // Every new worker and every retirement moves the generation on. A lambda whose captured
    // generation no longer matches belongs to an old worker, and its queued signals are dropped.
    const quint64 generation = ++m_workerGeneration;
    const auto current = [this, generation] { return generation == m_workerGeneration; };

    hideWaitBox();
    // The box is only created here. It is shown when the worker reports that it waits for the
    // start time.
    m_waitBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Information"),
                                QStringLiteral("Tavrick will now wait until the start time for the data collection"),
                                QMessageBox::Abort, this);
    m_waitBox->setWindowModality(Qt::ApplicationModal);
    // current() ignores a click that arrives after a newer worker has replaced this one.
    connect(m_waitBox, &QMessageBox::buttonClicked, this, [this, current] {
        if (!current())
            return;
        // Abort: the worker ends without collecting; the timer must not start it again.
        retireWorker();
        showIdle();
    });

    // Always queued, also for live records signalled on this thread: the message boxes that an end
    // or an error shows run an event loop, in which a retired worker may be deleted, so they must
    // never run inside the worker's own call.
    connect(m_worker, &WorkThreadTweetCollector::signalSleepStatus, this, [this, current](bool waiting) {
        if (current())
            reportSleepStatus(waiting);
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalHit, this, [this, current](qint64 count, const QString &text) {
        if (current())
            reportHit(count, text);
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalError, this, [this, current](const QString &status) {
        if (current())
            reportError(status);
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalFinished, this, [this, current] {
        if (current())
            reportFinished();
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalStreamEnded, this, [this, current](const QString &reason) {
        if (current())
            showStreamEnded(reason);
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalReconnecting, this, [this, current](int attempt, qint64 delayMs) {
        if (current())
            showReconnecting(attempt, delayMs);
    }, Qt::QueuedConnection);
    connect(m_worker, &WorkThreadTweetCollector::signalStreamResumed, this, [this, current] {
        if (current())
            ui->labelStreamStatus->setText(QStringLiteral("Connected again: collecting."));
    }, Qt::QueuedConnection);
    // The worker starts only after all connections exist, so no early signal is lost.
    m_worker->start();
}

void ImportTwitterCollector::reportSleepStatus(bool waiting)
{
    if (waiting) {
        // The wait is not inactivity: the timer runs again once the stream opens.
        m_inactivityTimer.stop();
        if (m_waitBox)
            m_waitBox->show();
        return;
    }
    hideWaitBox();
    // The wait is over and the stream is open, so inactivity is timed from now.
    m_inactivityTimer.start(m_timeoutMs);
}

void ImportTwitterCollector::reportHit(qint64 count, const QString &text)
{
    m_hitCount = count;
    ui->labelNumberOfTweets->setText(QString::number(count));
    // A null text updates the count only. An empty but non-null text still appends an empty line.
    if (!text.isNull())
        ui->plainTextEditCollectedTweets->appendPlainText(text);
    // Each hit restarts the timeout, so a restart happens only after a whole timeout passes with
    // no hit.
    m_inactivityTimer.start(m_timeoutMs);
}

namespace {

// An HTTP status on its own ("503") or at the head of an error's text ("401 Unauthorized").
bool isStatus(const QString &status, int code)
{
    const QString digits = QString::number(code);
    // The code must stand alone or be followed by a space. For example, "401 Unauthorized" matches
    // 401, but "4010" does not.
    return status == digits || status.startsWith(digits + QLatin1Char(' '));
}

QString reasonText(const QString &reason)
{
    bool isNumber = false;
    reason.toInt(&isNumber);
    // A purely numeric reason such as "503" becomes "HTTP status 503". Any other text, such as
    // "503 x", is shown as it stands.
    return isNumber ? QStringLiteral("HTTP status %1").arg(reason) : reason;
}

} // namespace

void ImportTwitterCollector::showStreamEnded(const QString &reason)
{
    // The reason is kept for the reconnect messages that follow.
    m_streamEndReason = reason;
    ui->labelStreamStatus->setText(QStringLiteral("The stream ended: %1.").arg(reasonText(reason)));
}

void ImportTwitterCollector::showReconnecting(int attempt, qint64 delayMs)
{
    // Delays under ten seconds show two decimals and longer ones none. For example, 2500 ms gives
    // "2.50" and 15000 ms gives "15".
    ui->labelStreamStatus->setText(QStringLiteral("The stream ended: %1. Attempt %2: connecting again in %3 s.")
                                       .arg(reasonText(m_streamEndReason))
                                       .arg(attempt)
                                       .arg(double(delayMs) / 1000.0, 0, 'f', delayMs < 10000 ? 2 : 0));
}

void ImportTwitterCollector::reportError(const QString &status)
{
    // The worker is retired and the dialog made idle before the warning, whose event loop may
    // deliver further queued signals.
    retireWorker();
    showIdle();
    ui->labelStreamStatus->clear();
    warning(QStringLiteral("Twitter Error Status: %1").arg(status));
    if (isStatus(status, 401))
        offerReauthorisation();
}

void ImportTwitterCollector::offerReauthorisation()
{
    // The authorisation controls are enabled before the question, so the user can authorise again
    // even after answering No.
    ui->groupBoxAuth->setEnabled(true);
    ui->pushButtonAuth->setEnabled(true);
    if (QMessageBox::question(this, QString(),
                              QStringLiteral("Twitter refused the stored access token. Forget it, so that Tavrick can be "
                                             "authorized again?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // Whether or not the removal worked, the keys held in memory are dropped and the dialog
    // returns to the unauthorised state.
    m_tokens->forget([this](bool forgotten) {
        if (!forgotten)
            warning(QStringLiteral("The stored access token could not be removed."));
        m_twitterKeys.reset();
        initialize();
    });
}

void ImportTwitterCollector::reportFinished()
{
    retireWorker();
    showIdle();
    // The box runs its own event loop. The worker has already been retired, so its late signals
    // are ignored meanwhile.
    QMessageBox::information(this, QStringLiteral("Information"), QStringLiteral("Finished collecting Twitter data."));
}

void ImportTwitterCollector::stopCollector()
{
    // The worker is retired first, so the retirement inside reportFinished finds none. A manual
    // stop still shows the finished message.
    retireWorker();
    reportFinished();
}

void ImportTwitterCollector::gracefulCloseDialog()
{
    // Closing only releases the worker. It ends in its own time, outside the dialog.
    retireWorker();
    showIdle();
    reject();
}

void ImportTwitterCollector::restartCollector()
{
    // A timeout with no worker running only stops the timer.
    if (!m_worker) {
        m_inactivityTimer.stop();
        return;
    }
    // start(false) does not start the timer, so it is restarted here. If the restart is refused,
    // showIdle stops it again.
    m_inactivityTimer.start(m_timeoutMs);
    // The new worker continues after the batch the old one had reached. For example, a worker on
    // batch 5 leads to batch 6.
    m_batchId = m_worker->batchId() + 1;
    retireWorker();
    start(false);
    if (!m_worker) // the checks refused the restart
        showIdle();
}

void ImportTwitterCollector::retireWorker()
{
    // The wait box goes even when there is no worker, for example after a refused start.
    hideWaitBox();
    if (!m_worker)
        return;
    // The generation is bumped before the worker is let go, so any signal of this worker still
    // queued is dropped.
    ++m_workerGeneration;
    m_worker->deleteWhenDone();
    m_worker = nullptr;
}

void ImportTwitterCollector::showIdle()
{
    m_inactivityTimer.stop();
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->pushButtonStartCollection->setEnabled(true);
    ui->pushButtonStopCollection->setEnabled(false);
}

void ImportTwitterCollector::hideWaitBox()
{
    if (m_waitBox) {
        // The box is disconnected first, so its Abort handler cannot run for a retired worker.
        // deleteLater is used because this can run inside that box's own buttonClicked.
        m_waitBox->disconnect(this);
        m_waitBox->hide();
        m_waitBox->deleteLater();
        m_waitBox = nullptr;
    }
}

void ImportTwitterCollector::warning(const QString &text)
{
    // The box is modal and runs an event loop. Callers finish their state changes before calling
    // it.
    QMessageBox::warning(this, QStringLiteral("Warning"), text);
}
