/*
 * TEnergyChartFm plots each warrior's energy level against the turn as stepped line series,
 * reading the shared TEnergyTimeline bit by bit. taken_ counts the record's points already drawn,
 * so each updateChart appends only newer ones, and a shrunken record makes it call reset. reset
 * rebuilds one series per warrior from the groups, side 1 first, and clears that progress. A
 * QTimer calls updateChart every 250 ms while the window is shown and stops when it is hidden.
 * Saving asks for a path through Dialogs and writes PNG, SVG or CSV bytes.
 */
#include "EnergyChart.h"

#include "ExportFile.h"
#include "UiText.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace veldramor::ui {

namespace {

// Beyond this many warriors the legend would hide the chart.
constexpr size_t kMaxLegendEntries = 24;

} // namespace

TEnergyChartFm::TEnergyChartFm(Dialogs& dialogs, const TGroups& groups,
                               const TEnergyTimeline& timeline, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), timeline_(timeline) {
    setObjectName(QStringLiteral("EnergyChartFm"));
    setWindowTitle(tr("エネルギーの推移"));
    // Modeless, so the battle window stays usable while the chart is open.
    setModal(false);
    resize(720, 480);

    // The chart is handed to the view below, which takes ownership; the axes are its children.
    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("EnergyChart"));
    turnAxis_ = new QValueAxis(chart_);
    turnAxis_->setTitleText(tr("ターン"));
    turnAxis_->setLabelFormat(QStringLiteral("%d"));
    energyAxis_ = new QValueAxis(chart_);
    energyAxis_->setTitleText(QStringLiteral("EnergyLevel"));
    energyAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(turnAxis_, Qt::AlignBottom);
    chart_->addAxis(energyAxis_, Qt::AlignLeft);
    chart_->legend()->setAlignment(Qt::AlignRight);

    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("ChartView"));
    view_->setRenderHint(QPainter::Antialiasing);

    auto* buttons = new QHBoxLayout();
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter from pressing a focused save button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(tr("画像を保存(&I)..."), "SaveImageBtn"), &QPushButton::clicked, this,
            &TEnergyChartFm::saveImage);
    connect(button(tr("CSV形式で保存(&S)..."), "SaveCsvBtn"), &QPushButton::clicked, this,
            &TEnergyChartFm::saveCsv);
    buttons->addStretch(1);
    connect(button(tr("閉じる"), "CloseBtn"), &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);

    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &TEnergyChartFm::updateChart);
    reset();
}

void TEnergyChartFm::rebuildLines() {
    // removeAllSeries deletes the old series, so series_ is cleared with it and holds no dangling
    // pointers.
    chart_->removeAllSeries();
    series_.clear();
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups_.BattleList[side]) {
            auto* line = new QLineSeries(chart_);
            line->setName(FromSjis(w->Member->Handle));
            chart_->addSeries(line);
            line->attachAxis(turnAxis_);
            line->attachAxis(energyAxis_);
            series_.push_back(line);
        }
    }
    chart_->legend()->setVisible(series_.size() <= kMaxLegendEntries);
    // NaN marks a line with no point yet, so its first point draws no step.
    lastLevel_.assign(series_.size(), std::numeric_limits<double>::quiet_NaN());
}

void TEnergyChartFm::reset() {
    rebuildLines();
    taken_ = 0;
    // Starting at 1 keeps both axis ranges non-empty before the first point.
    maxTurn_ = 1;
    maxLevel_ = 1;
    updateChart();
}

void TEnergyChartFm::updateChart() {
    const std::vector<TEnergyPoint>& points = timeline_.Points();
    if (points.size() < taken_) { // the record started over
        reset();
        return;
    }
    if (points.size() == taken_)
        return;
    const size_t sizeA = groups_.BattleList[1].size();
    std::vector<QList<QPointF>> added(series_.size());
    for (size_t i = taken_; i < points.size(); ++i) {
        const TEnergyPoint& p = points[i];
        const size_t line =
            p.Side == 1 ? static_cast<size_t>(p.Index) : sizeA + static_cast<size_t>(p.Index);
        // Points whose index falls outside the lines are skipped but still counted in taken_
        // below.
        if (p.Index < 0 || line >= series_.size())
            continue;
        const double turn = static_cast<double>(p.Turn);
        // Scaled by 1000 for the axis: a level of 0.75 plots as 750.
        const double level = static_cast<double>(p.Level) * 1000.0;
        // The level holds until the turn of its change: the line is drawn as steps.
        if (!std::isnan(lastLevel_[line]) && lastLevel_[line] != level)
            added[line].append(QPointF(turn, lastLevel_[line]));
        // Example: a line at 500 that changes to 300 at turn 12 gets (12, 500) and then (12, 300),
        // a vertical step.
        added[line].append(QPointF(turn, level));
        lastLevel_[line] = level;
        maxTurn_ = std::max(maxTurn_, turn);
        maxLevel_ = std::max(maxLevel_, level);
    }
    taken_ = points.size();
    // Each line gets its new points in one append call per update.
    for (size_t i = 0; i < series_.size(); ++i) {
        if (!added[i].isEmpty())
            series_[i]->append(added[i]);
    }
    turnAxis_->setRange(0, maxTurn_);
    // 5% headroom above the highest level.
    energyAxis_->setRange(0, maxLevel_ * 1.05);
}

void TEnergyChartFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateChart();
    // Catch up at once, then poll only while visible; hideEvent stops the timer.
    timer_.start();
}

void TEnergyChartFm::hideEvent(QHideEvent* event) {
    timer_.stop();
    QDialog::hideEvent(event);
}

QByteArray TEnergyChartFm::pngImage() {
    // Refreshed first so the image holds the latest points; it is the view grabbed at its
    // on-screen size.
    updateChart();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    view_->grab().save(&buffer, "PNG");
    return bytes;
}

QByteArray TEnergyChartFm::svgImage() {
    updateChart();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // The SVG page and view box match the view's on-screen size, so it renders at the same scale
    // as the screen.
    svg.setSize(view_->size());
    svg.setViewBox(QRect(QPoint(0, 0), view_->size()));
    svg.setTitle(windowTitle());
    QPainter painter(&svg);
    view_->render(&painter);
    painter.end();
    return bytes;
}

QByteArray TEnergyChartFm::csvText() const {
    std::string csv;
    std::vector<std::string> cells;
    for (const TableColumn& c : TimelineColumns())
        cells.emplace_back(c.Caption);
    csv += CsvLine(cells);
    for (const auto& row : TimelineRows(timeline_, groups_)) {
        cells.assign(row.begin(), row.end());
        // The ID cell goes through FromSjis and back to std::string, so it is written as UTF-8
        // like the other cells.
        cells[TimelineCol::ID] = FromSjis(row[TimelineCol::ID]).toStdString();
        csv += CsvLine(cells);
    }
    return QByteArray::fromStdString(csv);
}

bool TEnergyChartFm::saveImage() {
    const std::optional<QString> path = AskExportFile(
        dialogs_, this, tr("画像を保存"), tr("PNG 画像 (*.png)|*.png|SVG 画像 (*.svg)|*.svg"),
        {QStringLiteral("png"), QStringLiteral("svg")});
    if (!path)
        return false;
    // The case-insensitive extension picks the format: "chart.SVG" is written as SVG, anything
    // else as PNG.
    const bool svg =
        QFileInfo(*path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    return SaveExportFile(dialogs_, this, *path, svg ? svgImage() : pngImage());
}

bool TEnergyChartFm::saveCsv() {
    const std::optional<QString> path =
        AskExportFile(dialogs_, this, tr("CSV形式で保存"), tr("CSV ファイル (*.csv)|*.csv"),
                      {QStringLiteral("csv")});
    // Short-circuits: nothing is written when the file dialog is cancelled.
    return path && SaveExportFile(dialogs_, this, *path, csvText());
}

} // namespace veldramor::ui
