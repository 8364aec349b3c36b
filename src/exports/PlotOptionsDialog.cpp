// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotOptionsDialog.h"

#include "ui_PlotOptionsDialog.h"

#include <QColorDialog>
#include <QDateTime>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>

namespace {

// The entries of the style combo box in row order: row i of comboBoxStyle stands for kStyles[i],
// both when the form is filled and when it is read back.
constexpr std::array<Qt::PenStyle, 4> kStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};

// Finds the combo row of `style`. A style not in kStyles (Qt::NoPen, for one) shows as row 0, so
// if that line is the one shown when the form is read, it comes back as a solid line.
int styleIndex(Qt::PenStyle style)
{
    for (size_t i = 0; i < kStyles.size(); ++i) {
        if (kStyles[i] == style)
            return int(i);
    }
    return 0;
}

// Turns seconds since 1970 into a UTC date-time, cut to whole milliseconds: 1.2345 s becomes 1234
// ms.
QDateTime utcOf(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

// The inverse of utcOf, to the millisecond.
double secondsOf(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

void showColour(QPushButton *button, const QColor &colour)
{
    // The swatch shows the colour without its transparency, as a line over the grey area reads it.
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name(QColor::HexRgb)));
    // The text is the same #RRGGBB name, so the alpha picked in the colour dialog shows in neither
    // the swatch nor the text.
    button->setText(colour.name(QColor::HexRgb));
}

} // namespace

PlotOptionsDialog::PlotOptionsDialog(const PlotOptions &initial, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PlotOptionsDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The form is filled before the signals are connected, so filling it runs none of the handlers
    // below; setOptions therefore calls showMarginsEnabled itself.
    setOptions(initial);
    // When this handler runs, m_shownLine still holds the previous line, so keepLine stores the
    // widgets' width and style into that line before showLine loads the newly chosen one.
    connect(ui->comboBoxLine, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        keepLine();
        showLine(index);
    });
    connect(ui->pushButtonColour, &QPushButton::clicked, this, &PlotOptionsDialog::chooseColour);
    connect(ui->checkBoxAutoMargins, &QCheckBox::toggled, this, &PlotOptionsDialog::showMarginsEnabled);
    // Apply hands the options over and leaves the dialog open; OK hands them over and then closes
    // it.
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { emit applied(options()); });
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        emit applied(options());
        accept();
    });
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PlotOptionsDialog::~PlotOptionsDialog() = default;

void PlotOptionsDialog::setOptions(const PlotOptions &options)
{
    // Stored first because showLine, keepLine and chooseColour all work on m_options.lines.
    m_options = options;
    ui->lineEditXTitle->setText(options.x.title);
    ui->lineEditYTitle->setText(options.y.title);
    // A date axis takes its limits as UTC date-times; its scale stays linear.
    ui->doubleSpinBoxXMin->setVisible(!options.dateAxis);
    ui->doubleSpinBoxXMax->setVisible(!options.dateAxis);
    ui->dateTimeEditXMin->setVisible(options.dateAxis);
    ui->dateTimeEditXMax->setVisible(options.dateAxis);
    // Both the spin boxes and the date edits get the limits, so whichever pair is visible shows
    // them.
    ui->doubleSpinBoxXMin->setValue(options.x.lower);
    ui->doubleSpinBoxXMax->setValue(options.x.upper);
    ui->dateTimeEditXMin->setDateTime(utcOf(options.x.lower));
    ui->dateTimeEditXMax->setDateTime(utcOf(options.x.upper));
    // Row 1 is logarithmic and row 0 linear, the same mapping options() reads back. A date axis
    // always shows linear and cannot be changed.
    ui->comboBoxXScale->setCurrentIndex(options.x.logarithmic && !options.dateAxis ? 1 : 0);
    ui->comboBoxXScale->setEnabled(!options.dateAxis);
    ui->doubleSpinBoxYMin->setValue(options.y.lower);
    ui->doubleSpinBoxYMax->setValue(options.y.upper);
    ui->comboBoxYScale->setCurrentIndex(options.y.logarithmic ? 1 : 0);
    {
        // Without the blocker, clear and addItem would fire currentIndexChanged, and keepLine
        // would write the widgets' previous values into the new lines.
        const QSignalBlocker quiet(ui->comboBoxLine);
        ui->comboBoxLine->clear();
        for (const PlotOptions::Line &line : options.lines)
            ui->comboBoxLine->addItem(line.name);
        // With no lines, m_shownLine stays -1, so keepLine and chooseColour do nothing, and the
        // disabled group box hides the stale widgets.
        m_shownLine = -1;
        showLine(options.lines.isEmpty() ? -1 : 0);
    }
    ui->groupBoxLines->setEnabled(!options.lines.isEmpty());
    // The combo rows follow the order of LegendPlace, so the enum value is the row.
    ui->comboBoxLegend->setCurrentIndex(int(options.legend));
    ui->comboBoxLegend->setEnabled(options.hasLegend);
    ui->checkBoxAutoMargins->setChecked(options.autoMargins);
    ui->spinBoxMarginLeft->setValue(options.margins.left());
    ui->spinBoxMarginRight->setValue(options.margins.right());
    ui->spinBoxMarginTop->setValue(options.margins.top());
    ui->spinBoxMarginBottom->setValue(options.margins.bottom());
    showMarginsEnabled();
}

PlotOptions PlotOptionsDialog::options() const
{
    // Starts from m_options, so colours (which chooseColour writes there) and lines kept earlier
    // come through. Only the line shown takes its width and style from the widgets; m_options
    // itself is not changed.
    PlotOptions options = m_options;
    options.x.title = ui->lineEditXTitle->text();
    options.y.title = ui->lineEditYTitle->text();
    if (options.dateAxis) {
        options.x.lower = secondsOf(ui->dateTimeEditXMin->dateTime());
        options.x.upper = secondsOf(ui->dateTimeEditXMax->dateTime());
    } else {
        options.x.lower = ui->doubleSpinBoxXMin->value();
        options.x.upper = ui->doubleSpinBoxXMax->value();
    }
    // A date axis is always reported as linear, whatever the combo shows.
    options.x.logarithmic = !options.dateAxis && ui->comboBoxXScale->currentIndex() == 1;
    options.y.lower = ui->doubleSpinBoxYMin->value();
    options.y.upper = ui->doubleSpinBoxYMax->value();
    options.y.logarithmic = ui->comboBoxYScale->currentIndex() == 1;
    if (m_shownLine >= 0 && m_shownLine < options.lines.size()) {
        PlotOptions::Line &line = options.lines[m_shownLine];
        line.width = ui->doubleSpinBoxWidth->value();
        // qBound turns "no selection" (-1), or any row past the list, into a valid kStyles index.
        line.style = kStyles[size_t(qBound(0, ui->comboBoxStyle->currentIndex(), int(kStyles.size()) - 1))];
    }
    // No selection (-1) becomes row 0, Best.
    options.legend = PlotOptions::LegendPlace(qMax(0, ui->comboBoxLegend->currentIndex()));
    options.autoMargins = ui->checkBoxAutoMargins->isChecked();
    // QMargins takes left, top, right, bottom, in that order.
    options.margins = QMargins(ui->spinBoxMarginLeft->value(), ui->spinBoxMarginTop->value(),
                               ui->spinBoxMarginRight->value(), ui->spinBoxMarginBottom->value());
    return options;
}

// The width and style shown belong to the line shown; they are kept before another line shows.
void PlotOptionsDialog::keepLine()
{
    // Nothing is kept when no line is shown (-1) or the index is past the list.
    if (m_shownLine < 0 || m_shownLine >= m_options.lines.size())
        return;
    PlotOptions::Line &line = m_options.lines[m_shownLine];
    line.width = ui->doubleSpinBoxWidth->value();
    line.style = kStyles[size_t(qBound(0, ui->comboBoxStyle->currentIndex(), int(kStyles.size()) - 1))];
}

void PlotOptionsDialog::showLine(int index)
{
    // Set even when the index is out of range, so later calls see that no line is shown.
    m_shownLine = index;
    if (index < 0 || index >= m_options.lines.size())
        return;
    const PlotOptions::Line &line = m_options.lines.at(index);
    showColour(ui->pushButtonColour, line.colour);
    ui->doubleSpinBoxWidth->setValue(line.width);
    ui->comboBoxStyle->setCurrentIndex(styleIndex(line.style));
}

void PlotOptionsDialog::chooseColour()
{
    if (m_shownLine < 0 || m_shownLine >= m_options.lines.size())
        return;
    PlotOptions::Line &line = m_options.lines[m_shownLine];
    // ShowAlphaChannel lets a transparency be picked. Cancelling returns an invalid colour, which
    // leaves the line unchanged.
    const QColor chosen = QColorDialog::getColor(line.colour, this, tr("Line colour"), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return;
    // The colour goes straight into m_options, unlike width and style, which wait for keepLine or
    // options().
    line.colour = chosen;
    showColour(ui->pushButtonColour, chosen);
}

void PlotOptionsDialog::showMarginsEnabled()
{
    // The margin boxes can be edited only while automatic margins are off. This runs from
    // setOptions and on each toggle of the check box.
    const bool manual = !ui->checkBoxAutoMargins->isChecked();
    for (QWidget *box : {static_cast<QWidget *>(ui->spinBoxMarginLeft), static_cast<QWidget *>(ui->spinBoxMarginRight),
                         static_cast<QWidget *>(ui->spinBoxMarginTop), static_cast<QWidget *>(ui->spinBoxMarginBottom)})
        box->setEnabled(manual);
}
