// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDefault.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>

#include "FilterFactory.h"
#include "WorkThreadFilterData.h"
#include "ui_TwitterDefault.h"

TwitterDefault::TwitterDefault(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                               QProgressBar *progressBar, QWidget *parent)
    : FilterWidget(parent)
    , ui(std::make_unique<Ui::TwitterDefault>())
    , m_dBHelper(dBHelper)
    , m_filterFactory(filterFactory)
    , m_feedback(parentWindow, progressBar)
{
    ui->setupUi(this);
    // The factory lives as long as this widget; the destructor waits for the worker before it goes.
    m_filterFactory->setParent(this);
    m_filterFactory->create_unique_table(false);
    m_filterFactory->attach_sqlmodel_to_table_view(ui->tableView);

    ui->pushButtonHitsFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->pushButtonHitsPrevious->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->pushButtonHitsNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui->pushButtonHitsFirst->setText(QString());
    ui->pushButtonHitsPrevious->setText(QString());
    ui->pushButtonHitsNext->setText(QString());

    makeConnections();
}

TwitterDefault::~TwitterDefault()
{
    if (m_worker)
        m_worker->wait();
}

void TwitterDefault::makeConnections()
{
    connect(ui->checkBoxRegex, &QCheckBox::clicked, this, &TwitterDefault::setRegexMode);
    connect(ui->lineEditSearch, &QLineEdit::returnPressed, this, [this] { findTwitterDefault(false); });
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterDefault(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterDefault(true); });
    connect(ui->spinBoxHitsShow, qOverload<int>(&QSpinBox::valueChanged), this,
            &TwitterDefault::showMainTableViewFirst);
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showMainTableView(QStringLiteral("current")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, &TwitterDefault::showMainTableViewFirst);
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this, &TwitterDefault::showMainTableViewPrevious);
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, &TwitterDefault::showMainTableViewNext);
    // Made once, before any worker starts: a short search may report before its start is handled,
    // and every later search reports through the same connections.
    connect(m_filterFactory, &FilterFactory::signalTotalRows, this, &TwitterDefault::showTotalRows);
    connect(m_filterFactory, &FilterFactory::signalProgress, this,
            [this](double percent) { m_feedback.showProgress(percent); });
}

void TwitterDefault::setRegexMode(bool regex)
{
    ui->checkBoxCase->setEnabled(!regex);
    ui->checkBoxWords->setEnabled(!regex);
}

QString TwitterDefault::searchLogic() const
{
    if (ui->radioButtonLogicAND->isChecked())
        return QStringLiteral("AND");
    if (ui->radioButtonLogicNOT->isChecked())
        return QStringLiteral("NOT");
    return QStringLiteral("OR");
}

void TwitterDefault::findTwitterDefault(bool reset)
{
    m_regexSearches.setSearchParameters(ui->checkBoxWords->isChecked(), ui->checkBoxCase->isChecked(),
                                        ui->checkBoxRegex->isChecked(), ui->lineEditSearch->text());
    if (!m_regexSearches.createRegexSearchStrings()) {
        FilterSearchFeedback::warning(RegexSearches::invalidExpressionText());
        return;
    }
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_worker = std::make_unique<WorkThreadFilterData>(m_filterFactory, m_regexSearches.regexSearchPatterns(),
                                                      m_regexSearches.regexSearchType(), searchLogic(), reset);
    connect(m_worker.get(), &QThread::started, this, &TwitterDefault::threadStarted);
    connect(m_worker.get(), &QThread::finished, this, &TwitterDefault::threadFinished);
    m_worker->start();
}

void TwitterDefault::threadStarted()
{
    m_feedback.searchStarted();
}

void TwitterDefault::threadFinished()
{
    m_feedback.searchFinished();
    showMainTableViewFirst();
}

void TwitterDefault::showTotalRows(qint64 totalHits)
{
    FilterSearchFeedback::showTotalRows(ui->labelHits, ui->spinBoxHitsShow, totalHits);
}

void TwitterDefault::showMainTableView(const QString &nav)
{
    ui->labelPage->setText(m_filterFactory->show_table_view(nav, ui->spinBoxHitsShow->value()));
    ui->tableView->resizeColumnsToContents();
    ui->tableView->sortByColumn(1, Qt::DescendingOrder);
    ui->tableView->viewport()->update();
}

void TwitterDefault::showMainTableViewFirst()
{
    showMainTableView(QStringLiteral("first"));
}

void TwitterDefault::showMainTableViewPrevious()
{
    showMainTableView(QStringLiteral("previous"));
}

void TwitterDefault::showMainTableViewNext()
{
    showMainTableView(QStringLiteral("next"));
}

void TwitterDefault::outputResults()
{
    m_filterFactory->output_results();
}

bool TwitterDefault::isSearching() const
{
    return m_worker && m_worker->isRunning();
}

void TwitterDefault::waitForSearch()
{
    if (m_worker)
        m_worker->wait();
    // The worker's reports are queued to this widget; handle them now, in the order they were sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
