// SPDX-License-Identifier: GPL-3.0-or-later
// The collector dialog against the local fake of the Twitter API: the start checks, the PIN flow
// in the web view, collections with their batch numbering, a restart and an aborted wait.
#include "FakeTwitterApiThread.h"
#include "FileIOGUI.h"
#include "GetBaseNames.h"
#include "ImportTwitterCollector.h"
#include "ModalAnswerer.h"
#include "collector/TwitterTokenStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Looks a child up by object name and stops the whole test run with qFatal when it is missing, so
// every caller can use the pointer at once without a null check.
template <class T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Standard output into a file for a while, to see what the program writes there.
class StdoutCapture
{
public:
    // Flushes stdout first so text buffered before the capture still goes to the real output,
    // keeps a duplicate of descriptor 1 to put back later, then points descriptor 1 at the file;
    // closing the FILE afterwards leaves descriptor 1 open on that file.
    explicit StdoutCapture(const QString &path)
        : m_path(path)
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    ~StdoutCapture() { restore(); }
    // Puts the saved descriptor back only once, flushing first so everything printed lands in the
    // file, then sets it to -1 so the destructor's call only rereads the file; every call returns
    // the file's whole content.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        QFile file(m_path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    QString m_path;
    // -1 means there is nothing left to restore.
    int m_saved = -1;
};

} // namespace

// Every slot runs between init(), which gives it a fresh server and temporary folder, and
// cleanup(), which fails it if the server recorded signature failures.
class TestCollectorDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startChecks_data();
    void startChecks();
    void pinFlowStoresPair();
    void collectionKeepsEarlierBatches();
    void restartContinuesCount();
    void abortedWaitLeavesIdle();
    void languagesAndScreenFit();
    void refusedTokenOffersReauthorisation();
    void streamEndShownAndReconnected();
    void settingsReadOnUseAndSecretMoved();

private:
    ImportTwitterCollector::Environment environment(bool withKeyFile) const;
    std::unique_ptr<ImportTwitterCollector> authorisedDialog();
    void chooseFolder(ImportTwitterCollector &dialog, const QString &folder);

    std::unique_ptr<FakeTwitterApiThread> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test: a listening server and a temporary folder with a "data" subfolder, which
// the tests pass to chooseFolder as the storage folder.
void TestCollectorDialog::init()
{
    m_server = std::make_unique<FakeTwitterApiThread>();
    QVERIFY(m_server->isListening());
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
}

// Clears the dialog hook so no later dialog is answered with this test's folder; the failures are
// read before the server is reset, because the api goes away with it, and checked only afterwards,
// so the server is stopped even when the check fails.
void TestCollectorDialog::cleanup()
{
    FileIOGUI::setDialogHook({});
    const QStringList failures = m_server->api()->signatureFailures();
    m_server.reset();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

// Points the dialog at the local server with the FakeTwitterApi consumer pair and keeps every file
// inside the temporary folder; the token file lies under a "private" subfolder that is not created
// here.
ImportTwitterCollector::Environment TestCollectorDialog::environment(bool withKeyFile) const
{
    ImportTwitterCollector::Environment env;
    env.api.consumerKey = FakeTwitterApi::ConsumerKey;
    env.api.consumerSecret = FakeTwitterApi::ConsumerSecret;
    env.api.apiBase = QUrl(m_server->api()->apiBase());
    env.api.streamBase = QUrl(m_server->api()->streamBase());
    env.languageFile = GetBaseNames().get_resource_path(QStringLiteral("twitter_languages.json"));
    env.keyFile = m_dir->filePath(QStringLiteral("key_file.json"));
    env.tokenFile = m_dir->filePath(QStringLiteral("private/token.json"));
    // With withKeyFile the key file holds the constant access pair in the
    // TwitterTokenStore::keysJson format, which the dialog reads as an authorised account.
    if (withKeyFile) {
        QFile key(env.keyFile);
        key.open(QIODevice::WriteOnly);
        key.write(TwitterTokenStore::keysJson({{"access_token_key", FakeTwitterApi::AccessToken},
                                               {"access_token_secret", FakeTwitterApi::AccessSecret}}));
    }
    return env;
}

// On a timeout this only warns and still returns the dialog, so the calling test fails on its own
// checks rather than here.
std::unique_ptr<ImportTwitterCollector> TestCollectorDialog::authorisedDialog()
{
    auto dialog = std::make_unique<ImportTwitterCollector>(nullptr, environment(true));
    dialog->show();
    // A key file with both members: the collection page with steps 2 to 4.
    if (!QTest::qWaitFor([&] { return child<QStackedWidget>(dialog.get(), "stackedWidget")->currentIndex() == 1; }, 10000))
        qWarning("the dialog did not open on the collection page");
    return dialog;
}

// The hook answers only the dialog with this caption, with the given folder, and any other file
// dialog with an empty list; saveFile then opens that dialog. The hook stays in place until
// cleanup().
void TestCollectorDialog::chooseFolder(ImportTwitterCollector &dialog, const QString &folder)
{
    FileIOGUI::setDialogHook([folder](const FileIOGUI::DialogRequest &request) {
        return request.caption == QLatin1String("Choose folder to store Tweets.") ? QStringList{folder} : QStringList();
    });
    dialog.saveFile();
}

// Each row pairs a step, which sets up one faulty setting, with the warning text Start must show;
// the empty step leaves no folder chosen.
void TestCollectorDialog::startChecks_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << "" << "The Tweet storage folder does not exist. Please select a folder to store your data.";
    QTest::newRow("history without accounts") << "history" << "No user account IDs or screen names have been added.";
    QTest::newRow("start a minute ago") << "past" << "Start time is in the past";
    QTest::newRow("end before start") << "end" << "End time is set to be before the start time";
    QTest::newRow("boxes not in fours") << "boxes:1,2,3" << "The location bounding boxes must be numbers in groups of four "
                                                           "(west longitude, south latitude, east longitude, north latitude), separated by commas.";
    QTest::newRow("boxes not numbers") << "boxes:-10,a,10,50" << "The location bounding boxes must be numbers in groups of four "
                                                                "(west longitude, south latitude, east longitude, north latitude), separated by commas.";
}

// Each row's setting must stop Start with exactly one warning, leave the dialog idle with Start
// enabled, and send no request to the server.
void TestCollectorDialog::startChecks()
{
    QFETCH(QString, step);
    QFETCH(QString, message);
    auto dialog = authorisedDialog();
    // The authorised page: the three working groups enabled, the authorisation group disabled and
    // English as the default language.
    for (const char *group : {"groupBoxDataFile", "groupBoxSettings", "groupBoxStart"})
        QVERIFY(child<QGroupBox>(dialog.get(), group)->isEnabled());
    QVERIFY(!child<QGroupBox>(dialog.get(), "groupBoxAuth")->isEnabled());
    QCOMPARE(child<QComboBox>(dialog.get(), "comboBoxLanguages")->currentText(), QStringLiteral("English"));

    // Every row but "no folder" picks the data folder, so the check under test is the first one
    // that can fail.
    if (!step.isEmpty())
        chooseFolder(*dialog, m_dir->filePath("data"));
    const QDateTime now = QDateTime::currentDateTime();
    if (step == QLatin1String("history")) {
        child<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
    } else if (step == QLatin1String("past")) {
        child<QRadioButton>(dialog.get(), "radioButtonStartDatetime")->setChecked(true);
        // One minute before now, so only the start-time check is broken.
        child<QDateTimeEdit>(dialog.get(), "dateTimeEditStartClock")->setDateTime(now.addSecs(-60));
    } else if (step == QLatin1String("end")) {
        child<QRadioButton>(dialog.get(), "radioButtonEndDatetime")->setChecked(true);
        // Start two minutes ahead and end one minute ahead: the end comes before the start while
        // the start itself is still in the future, so only the end check fails.
        child<QDateTimeEdit>(dialog.get(), "dateTimeEditStartClock")->setDateTime(now.addSecs(120));
        child<QDateTimeEdit>(dialog.get(), "dateTimeEditEndClock")->setDateTime(now.addSecs(60));
    } else if (step.startsWith(QLatin1String("boxes:"))) {
        child<QRadioButton>(dialog.get(), "radioButtonFiltered")->setChecked(true);
        QVERIFY(child<QGroupBox>(dialog.get(), "groupBoxFilterSettings")->isEnabled());
        // mid(6) drops the "boxes:" prefix, e.g. "boxes:1,2,3" gives "1,2,3", three numbers and so
        // not a group of four.
        child<QPlainTextEdit>(dialog.get(), "plainTextEditBoundingBoxes")->setPlainText(step.mid(6));
    }
    // Made before the click so it is already in place to answer the warning box that the click
    // opens.
    ModalAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonStartCollection"), Qt::LeftButton);
    QTRY_COMPARE(answerer.seen(), QStringList{QStringLiteral("Warning: ") + message});
    QVERIFY(!dialog->isCollecting());
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonStartCollection")->isEnabled());
    QCOMPARE(m_server->api()->requests().size(), 0);
}

void TestCollectorDialog::pinFlowStoresPair()
{
    const ImportTwitterCollector::Environment env = environment(false);
    // Begins before the dialog is made, so everything the dialog prints during the PIN flow goes
    // to the file.
    StdoutCapture capture(m_dir->filePath("stdout.txt"));
    ImportTwitterCollector dialog(nullptr, env);
    dialog.show();
    auto *pin = child<QLineEdit>(&dialog, "lineEditPinCode");
    auto *generate = child<QPushButton>(&dialog, "pushButtonGenerateKeyFile");
    auto *pages = child<QStackedWidget>(&dialog, "stackedWidget");
    // A fixed wait and not a condition, because the state checked next (page 0, PIN field and
    // button disabled) is also the state before the store answers.
    QTest::qWait(300); // the token store has answered: nothing stored
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(!pin->isEnabled());
    QVERIFY(!generate->isEnabled());

    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonAuth"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(pin->isEnabled(), 30000); // the authorisation page has loaded
    QVERIFY(generate->isEnabled());
    // The PIN frame gets a red border once the authorisation page has loaded.
    QCOMPARE(child<QFrame>(&dialog, "framePin")->styleSheet(), QStringLiteral(".QFrame {border: 1px solid red;}"));
    // lastPin is the PIN the server put on the authorisation page; it has seven characters.
    const QString shownPin = m_server->api()->lastPin();
    QCOMPARE(shownPin.size(), 7);

    {
        ModalAnswerer answerer;
        // A wrong PIN of the same length; the answerer is scoped so it stops answering before the
        // right PIN is tried.
        pin->setText(QStringLiteral("0000000"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QTRY_COMPARE(answerer.seen(), QStringList{QStringLiteral("Warning: The PIN was not valid.")});
    }
    QVERIFY(generate->isEnabled()); // the temporary token stays for another try
    QCOMPARE(pages->currentIndex(), 0);

    pin->setText(shownPin);
    QTest::mouseClick(generate, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 1, 10000);
    QVERIFY(!child<QGroupBox>(&dialog, "groupBoxAuth")->isEnabled());
    // Ends the capture here, so it holds the output of the refused and the accepted PIN.
    const QByteArray printed = capture.restore();

    // No credential store runs here: the pair went to the user-only file.
    const QPair<QString, QString> issued = m_server->api()->issuedAccessPair();
    // The stored pair is the one the server issued, not the constants the key file would hold.
    const std::optional<TwitterTokenStore::Keys> stored = TwitterTokenStore::readKeysFile(env.tokenFile);
    QVERIFY(stored);
    QCOMPARE(stored->value("access_token_key"), issued.first);
    QCOMPARE(stored->value("access_token_secret"), issued.second);
    // The mask includes ExeOwner, so the comparison asks for read and write by the owner and no
    // other permission bit at all.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther | QFile::ExeOwner;
    QCOMPARE(QFile::permissions(env.tokenFile) & (others | QFile::ReadOwner | QFile::WriteOwner),
             QFile::ReadOwner | QFile::WriteOwner);
    // The refused PIN printed its status code, but neither the issued pair, the consumer secret
    // nor the PIN appears anywhere in the output.
    QVERIFY(printed.contains("Invalid respond from Twitter requesting access token: 401"));
    for (const QString &secret : {issued.first, issued.second, FakeTwitterApi::ConsumerSecret, shownPin})
        QVERIFY2(!printed.contains(secret.toUtf8()), qPrintable(QStringLiteral("a secret was printed")));

    // A dialog made later finds the pair.
    ImportTwitterCollector again(nullptr, env);
    // The environment has no key file, so this dialog can reach page 1 only by reading the token
    // file written above.
    QTRY_COMPARE(child<QStackedWidget>(&again, "stackedWidget")->currentIndex(), 1);
}

void TestCollectorDialog::collectionKeepsEarlierBatches()
{
    const QString folder = m_dir->filePath("data");
    // A batch already on disk with one line; the dialog must neither overwrite it nor reuse its
    // number.
    QFile old(QDir(folder).filePath("batch_1.jsonl"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("{\"earlier\": 1}\n");
    old.close();
    FakeTwitterApi::StreamPlan plan;
    // Forty messages, more than the limit of 12, so the limit ends the collection and not the
    // stream.
    plan.messages = 40;
    m_server->api()->setStreamPlan(plan);

    auto dialog = authorisedDialog();
    ModalAnswerer answerer; // "No" to removing the files, then the end of the collection
    chooseFolder(*dialog, folder);
    QCOMPARE(answerer.seen(), QStringList{QStringLiteral(": The folder contains files. Do you want to remove them?")});
    QCOMPARE(child<QLineEdit>(dialog.get(), "lineEditDataFileName")->text(), folder);
    // Twelve tweets in batches of ten: batch_2 gets 10 and batch_3 the last 2, numbering after the
    // existing batch_1.
    child<QSpinBox>(dialog.get(), "spinBoxMaxHits")->setValue(12);
    child<QSpinBox>(dialog.get(), "spinBoxBatchSize")->setValue(10);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonStartCollection"), Qt::LeftButton);
    // Two boxes in all: the question about removing files and then the end of the collection.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 20000);
    QCOMPARE(answerer.seen().last(), QStringLiteral("Information: Finished collecting Twitter data."));
    QCOMPARE(child<QLabel>(dialog.get(), "labelNumberOfTweets")->text(), QStringLiteral("12"));
    // One line per collected tweet in the text view.
    QCOMPARE(child<QPlainTextEdit>(dialog.get(), "plainTextEditCollectedTweets")->blockCount(), 12);
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonStartCollection")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog.get(), "pushButtonStopCollection")->isEnabled());

    // The earlier batch stays; numbering goes on after it.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("{\"earlier\": 1}\n"));
    QFile second(QDir(folder).filePath("batch_2.jsonl"));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll().count('\n'), 10);
    QFile third(QDir(folder).filePath("batch_3.jsonl"));
    QVERIFY(third.open(QIODevice::ReadOnly));
    QCOMPARE(third.readAll().count('\n'), 2);
    const FakeTwitterApi::Request request = m_server->api()->requests().last();
    // The default English choice is sent to the server as "en".
    QCOMPARE(request.parameters.value("language"), QStringLiteral("en"));
}

void TestCollectorDialog::restartContinuesCount()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 15;
    // The stream stays open after its 15 messages, so the count stops at 15 until the restart.
    plan.closeAtEnd = false;
    m_server->api()->setStreamPlan(plan);
    const QString folder = m_dir->filePath("data");
    auto dialog = authorisedDialog();
    chooseFolder(*dialog, folder);
    // With the tweet limit off, only the Stop button ends the collection.
    child<QCheckBox>(dialog.get(), "checkBoxMaxTweets")->setChecked(false);
    child<QSpinBox>(dialog.get(), "spinBoxBatchSize")->setValue(10);
    child<QComboBox>(dialog.get(), "comboBoxLanguages")->setCurrentText(QStringLiteral("All"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonStartCollection"), Qt::LeftButton);
    auto *count = child<QLabel>(dialog.get(), "labelNumberOfTweets");
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("15"), 20000);

    // The second stream sends another 15, and the count goes on to 30 rather than starting over.
    dialog->restartCollector(); // as the inactivity timer does
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("30"), 20000);
    {
        ModalAnswerer answerer;
        QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonStopCollection"), Qt::LeftButton);
        QTRY_COMPARE(answerer.seen(), QStringList{QStringLiteral("Information: Finished collecting Twitter data.")});
    }
    // Gives the dialog a moment after the last message box before the batch files are read.
    QTest::qWait(100);
    // Batch limits follow the running total: records 1 to 10 go to batch_1 and 11 to 15 to
    // batch_2; after the restart a new file opens, so 16 to 20 go to batch_3 and 21 to 30 to
    // batch_4.
    const QList<int> sizes{10, 5, 5, 10};
    for (int n = 1; n <= 4; ++n) {
        QFile batch(QDir(folder).filePath(QStringLiteral("batch_%1.jsonl").arg(n)));
        QVERIFY2(batch.open(QIODevice::ReadOnly), qPrintable(batch.fileName()));
        QCOMPARE(batch.readAll().count('\n'), sizes.at(n - 1));
    }
    // The batch begun after the 30th record got none: no empty file is left.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("batch_5.jsonl"))));
    // "All" sends no language; the two streams were one after the other.
    const QList<FakeTwitterApi::Request> requests = m_server->api()->requests();
    // One request per stream: the first before the restart, the second after it.
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests.first().parameters.contains("language"));
}

void TestCollectorDialog::abortedWaitLeavesIdle()
{
    auto dialog = authorisedDialog();
    chooseFolder(*dialog, m_dir->filePath("data"));
    child<QRadioButton>(dialog.get(), "radioButtonStartDatetime")->setChecked(true);
    // One hour ahead, so the dialog has to wait instead of connecting.
    child<QDateTimeEdit>(dialog.get(), "dateTimeEditStartClock")->setDateTime(QDateTime::currentDateTime().addSecs(3600));
    // Answers the waiting notice with Abort, which ends the wait.
    ModalAnswerer answerer(QMessageBox::Abort);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonStartCollection"), Qt::LeftButton);
    QTRY_COMPARE(answerer.seen(), QStringList{QStringLiteral("Information: Tavrick will now wait until the start time for the data collection")});
    QTRY_VERIFY(!dialog->isCollecting());
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonStartCollection")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog.get(), "pushButtonStopCollection")->isEnabled());
    // The progress bar is back to a maximum of 100; while busy it shows 0 (see
    // streamEndShownAndReconnected).
    QCOMPARE(child<QProgressBar>(dialog.get(), "progressBar")->maximum(), 100);
    // Waits a little so a connection begun late would still show up in the request list.
    QTest::qWait(100);
    QCOMPARE(m_server->api()->requests().size(), 0);
}

// "All" leads the language list; the dialog and every control fit a 1366 x 768 screen.
void TestCollectorDialog::languagesAndScreenFit()
{
    auto dialog = authorisedDialog();
    auto *languages = child<QComboBox>(dialog.get(), "comboBoxLanguages");
    QCOMPARE(languages->itemText(0), QStringLiteral("All"));
    QCOMPARE(languages->currentText(), QStringLiteral("English"));

    const QSize screen(1366, 768 - 60); // less the title bar and a desktop panel
    // On failure the message gives the height the dialog needs.
    QVERIFY2(dialog->minimumSizeHint().height() <= screen.height(), qPrintable(QString::number(dialog->minimumSizeHint().height())));
    QVERIFY(dialog->minimumSizeHint().width() <= screen.width());
    dialog->resize(screen);
    // Lets the resize and the layout settle before positions are read.
    QTest::qWait(50);
    // Start, Stop and Close stay in sight; the form above them scrolls to every other control.
    for (const char *name : {"pushButtonStartCollection", "pushButtonStopCollection", "pushButtonClose"}) {
        auto *button = child<QPushButton>(dialog.get(), name);
        // The button's rectangle in dialog coordinates must lie fully inside the dialog.
        const QRect shown(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
        QVERIFY2(dialog->rect().contains(shown), name);
    }
    auto *scroll = child<QScrollArea>(dialog.get(), "scrollAreaLeft");
    for (const char *name : {"plainTextEditBoundingBoxes", "pushButtonChooseDataFolder", "pushButtonAuth"}) {
        auto *control = child<QWidget>(dialog.get(), name);
        // After scrolling to each control, its rectangle in viewport coordinates must overlap the
        // viewport; a control that is only partly shown passes.
        scroll->ensureWidgetVisible(control);
        QTest::qWait(20);
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(scroll->viewport()->rect().intersects(shown), name);
    }
}

// A token the service refuses: the error, then the offer to forget it; once forgotten, "Authorize"
// leads through the PIN again to a new pair.
void TestCollectorDialog::refusedTokenOffersReauthorisation()
{
    // With no filter set, the stream uses the sample endpoint, so every stream request is refused
    // with 401.
    m_server->api()->setErrorStatus(QStringLiteral("statuses/sample.json"), 401);
    const ImportTwitterCollector::Environment env = environment(true);
    QString error;
    // The token file is written directly, so the dialog starts with a stored pair that the server
    // will refuse.
    QVERIFY(TwitterTokenStore::writeUserOnlyFile(env.tokenFile, {{"access_token_key", FakeTwitterApi::AccessToken},
                                                                 {"access_token_secret", FakeTwitterApi::AccessSecret}}, &error));
    ImportTwitterCollector dialog(nullptr, env);
    dialog.show();
    QTRY_COMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(), 1);
    chooseFolder(dialog, m_dir->filePath("data"));
    {
        // Answers Yes to the offer to forget the token, which deletes the token file.
        ModalAnswerer answerer(QMessageBox::Yes);
        QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonStartCollection"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 10000);
        QCOMPARE(answerer.seen(), (QStringList{QStringLiteral("Warning: Twitter Error Status: 401"),
                                               QStringLiteral(": Twitter refused the stored access token. Forget it, so that "
                                                              "Tavrick can be authorized again?")}));
    }
    QTRY_VERIFY(!QFileInfo::exists(env.tokenFile));
    QVERIFY(!dialog.isCollecting());
    auto *authorize = child<QPushButton>(&dialog, "pushButtonAuth");
    QVERIFY(authorize->isEnabled() && child<QGroupBox>(&dialog, "groupBoxAuth")->isEnabled());
    QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(), 0);
    // Only the one refused stream request reached the server.
    QCOMPARE(m_server->api()->requests().size(), 1); // a refused token is not tried again

    QTest::mouseClick(authorize, Qt::LeftButton);
    auto *pin = child<QLineEdit>(&dialog, "lineEditPinCode");
    QTRY_VERIFY_WITH_TIMEOUT(pin->isEnabled(), 30000);
    // The PIN is taken straight from the server, as a user would read it off the page.
    pin->setText(m_server->api()->lastPin());
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonGenerateKeyFile"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(), 1, 10000);
    const std::optional<TwitterTokenStore::Keys> stored = TwitterTokenStore::readKeysFile(env.tokenFile);
    QVERIFY(stored);
    // The newly issued pair replaced the forgotten one.
    QCOMPARE(stored->value("access_token_key"), m_server->api()->issuedAccessPair().first);
}

// The server stops mid-stream: the dialog says so at once and shows each attempt; when the server
// is back, the count goes on.
void TestCollectorDialog::streamEndShownAndReconnected()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 4;
    plan.closeAtEnd = false;
    m_server->api()->setStreamPlan(plan);
    // The port is kept so a new server can listen where the dialog keeps connecting.
    const quint16 port = m_server->api()->port();
    ImportTwitterCollector::Environment env = environment(true);
    // Waits grow from a 300 ms step up to a 600 ms ceiling: attempt 1 waits 0.30 s, and by attempt
    // 3 the wait has reached 0.60 s.
    env.backoff.networkStep = std::chrono::milliseconds(300);
    env.backoff.networkCeiling = std::chrono::milliseconds(600);
    ImportTwitterCollector dialog(nullptr, env);
    dialog.show();
    QTRY_COMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(), 1);
    chooseFolder(dialog, m_dir->filePath("data"));
    child<QCheckBox>(&dialog, "checkBoxMaxTweets")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonStartCollection"), Qt::LeftButton);
    auto *count = child<QLabel>(&dialog, "labelNumberOfTweets");
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("4"), 10000);
    auto *status = child<QLabel>(&dialog, "labelStreamStatus");
    // While the first stream runs, the status label stays empty.
    QCOMPARE(status->text(), QString());

    // Kept before the reset, because the server's request list goes away with it.
    const QList<FakeTwitterApi::Request> before = m_server->api()->requests();
    // Stopping the server ends the open stream mid-way, as if the service went away.
    m_server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("Attempt 1: connecting again in 0.30 s")), 5000);
    QVERIFY(status->text().startsWith(QStringLiteral("The stream ended: ")));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("Attempt 3: connecting again in 0.60 s")), 5000);
    QVERIFY(dialog.isCollecting());
    // A maximum of 0 shows the busy state while the dialog keeps retrying.
    QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->maximum(), 0); // still busy

    // A new server on the same port; it needs the stream plan again because it starts empty.
    m_server = std::make_unique<FakeTwitterApiThread>(port);
    QVERIFY(m_server->isListening());
    m_server->api()->setStreamPlan(plan);
    // The second stream's 4 records add to the earlier 4, giving 8.
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("8"), 10000);
    QCOMPARE(status->text(), QStringLiteral("Connected again: collecting."));
    ModalAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButtonStopCollection"), Qt::LeftButton);
    QTRY_COMPARE(answerer.seen(), QStringList{QStringLiteral("Information: Finished collecting Twitter data.")});
    QCOMPARE(before.size(), 1);
}

// The consumer credentials are read from the settings file when Start is pressed, not only when
// the dialog is made; a secret found there moves to the user-only store and leaves the file.
void TestCollectorDialog::settingsReadOnUseAndSecretMoved()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 3;
    m_server->api()->setStreamPlan(plan);
    ImportTwitterCollector::Environment env = environment(true);
    // Empty API settings, so only the settings file can supply the consumer pair and bases.
    env.api = TwitterApiSettings();
    env.readSettingsOnUse = true;
    env.settingsFile = m_dir->filePath(QStringLiteral("settings.ini"));
    ImportTwitterCollector dialog(nullptr, env);
    dialog.show();
    QTRY_COMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(), 1);
    chooseFolder(dialog, m_dir->filePath("data"));
    // Three messages are sent but the limit is 2, so each run ends on the limit.
    child<QSpinBox>(&dialog, "spinBoxMaxHits")->setValue(2);
    auto *startButton = child<QPushButton>(&dialog, "pushButtonStartCollection");
    {
        ModalAnswerer answerer;
        // The settings file is still empty here, so Start warns and does not connect.
        QTest::mouseClick(startButton, Qt::LeftButton);
        QTRY_COMPARE(answerer.seen().size(), 1);
        QVERIFY(answerer.seen().first().startsWith(QStringLiteral("Warning: The Twitter consumer key and secret are not set.")));
    }
    {
        // The QSettings is destroyed at the end of the block, which writes the values to the file
        // before the next Start reads them.
        QSettings settings(env.settingsFile, QSettings::IniFormat);
        settings.setValue(TwitterApiSettings::consumerKeyKey(), FakeTwitterApi::ConsumerKey);
        settings.setValue(TwitterApiSettings::consumerSecretKey(), FakeTwitterApi::ConsumerSecret);
        settings.setValue(QStringLiteral("Twitter/api_base"), m_server->api()->apiBase());
        settings.setValue(QStringLiteral("Twitter/stream_base"), m_server->api()->streamBase());
    }
    // Each run reads the settings on Start; the first run moves the secret out of the file into
    // the store.
    for (int run = 0; run < 2; ++run) { // the second run takes the secret from the store
        ModalAnswerer answerer;
        QTest::mouseClick(startButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), QStringList{QStringLiteral("Information: Finished collecting Twitter data.")}, 10000);
        QCOMPARE(child<QLabel>(&dialog, "labelNumberOfTweets")->text(), QStringLiteral("2"));
        const QSettings settings(env.settingsFile, QSettings::IniFormat);
        // After each run the secret is gone from the file and the consumer key is still there.
        QVERIFY(!settings.contains(TwitterApiSettings::consumerSecretKey()));
        QCOMPARE(settings.value(TwitterApiSettings::consumerKeyKey()).toString(), FakeTwitterApi::ConsumerKey);
    }
    // The path comes from TwitterTokenStore for these two files; that file holds the secret, with
    // no read or write bits for group or others.
    QFile secretFile(TwitterTokenStore(env.keyFile, env.tokenFile).consumerSecretFilePath());
    QVERIFY(secretFile.open(QIODevice::ReadOnly));
    QVERIFY(secretFile.readAll().contains(FakeTwitterApi::ConsumerSecret.toUtf8()));
    QCOMPARE(secretFile.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

int main(int argc, char *argv[])
{
    // The authorisation page's web view, headless; no credential store, so the file fallback.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The software Qt Quick backend is chosen only when the offscreen platform is in use.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");
    // A session bus address that leads nowhere, so the test cannot reach a credential store in the
    // user's session.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrick-test-bus");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before
    // QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCollectorDialog test;
    // qExec runs each private slot in turn, with init() before it and cleanup() after it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CollectorDialog.moc"
