#include "EnergyChartWindow.h"

#include "ExportFile.h"
#include "Language.h"
#include "UiText.h"
#include "text/Csv.h"

#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veldramor::ui {

namespace {

// Beyond this many warriors the legend would hide the chart.
constexpr size_t kMaxLegendEntries = 24;

// The live updates keep their cost (laying out the lines and painting them) within this share of
// the time since the battle began, so that a battle at full speed is hardly slowed. The chart
// looks for new points every kInterval milliseconds; until it has timed an update of its own,
// it takes a point to cost kFirstNanosecondsPerPoint.
constexpr double kUpdateShare = 0.04;
constexpr int kInterval = 500;
constexpr double kFirstNanosecondsPerPoint = 4000;

// Before a battle the turn axis spans this many turns.
constexpr double kTurnsBeforeBattle = 10;
// An axis shows about this many round ticks at most.
constexpr int kMaxTicks = 6;

// A round step (1, 2 or 5 times a power of ten, at least minimum) that divides span into at most
// kMaxTicks parts.
double RoundStep(double span, double minimum) {
    const double raw = std::max(span, minimum) / kMaxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw * (1 - 1e-9))
            return std::max(m * power, minimum);
    }
    return std::max(10 * power, minimum);
}

// Ticks at every multiple of a round step from 0, labelled with as many decimals as the step
// needs; the axis ends at max, which need not be a tick.
void SetRoundTicks(QValueAxis* axis, double max, double minimumStep) {
    const double step = RoundStep(max, minimumStep);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f'));
    axis->setRange(0, max);
}

} // namespace

// The chart's view, counting the time its painting takes.
class EnergyChartView : public QChartView {
public:
    using QChartView::QChartView;
    qint64 paintNanoseconds = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        QChartView::paintEvent(event);
        paintNanoseconds += timer.nsecsElapsed();
    }
};

EnergyChartWindow::EnergyChartWindow(Dialogs& dialogs, const BattleGroups& groups,
                                     const EnergyTimeline& timeline, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), timeline_(timeline) {
    setObjectName(QStringLiteral("energyChartWindow"));
    setWindowTitle(tr("エネルギーの推移"));
    setModal(false);
    resize(720, 480);

    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("energyChart"));
    turnAxis_ = new QValueAxis(chart_);
    turnAxis_->setTitleText(tr("ターン"));
    energyAxis_ = new QValueAxis(chart_);
    energyAxis_->setTitleText(QStringLiteral("EnergyLevel"));
    chart_->addAxis(turnAxis_, Qt::AlignBottom);
    chart_->addAxis(energyAxis_, Qt::AlignLeft);
    chart_->legend()->setAlignment(Qt::AlignRight);

    view_ = new EnergyChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setRenderHint(QPainter::Antialiasing);

    auto* buttons = new QHBoxLayout();
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(tr("画像を保存(&I)..."), "saveImageButton"), &QPushButton::clicked, this,
            &EnergyChartWindow::saveImage);
    connect(button(tr("CSV形式で保存(&S)..."), "saveCsvButton"), &QPushButton::clicked, this,
            &EnergyChartWindow::saveCsv);
    buttons->addStretch(1);
    connect(button(tr("閉じる"), "closeButton"), &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);

    nanosecondsPerPoint_ = kFirstNanosecondsPerPoint;
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &EnergyChartWindow::liveUpdate);
    reset();
}

QStringList EnergyChartWindow::rosterNames() const {
    QStringList names;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups_.BattleList[side])
            names.append(FromSjis(w->Member->Handle));
    }
    return names;
}

void EnergyChartWindow::rebuildLines(const QStringList& names) {
    chart_->removeAllSeries();
    series_.clear();
    for (const QString& name : names) {
        auto* line = new QLineSeries(chart_);
        line->setName(name);
        chart_->addSeries(line);
        line->attachAxis(turnAxis_);
        line->attachAxis(energyAxis_);
        series_.push_back(line);
    }
    chart_->legend()->setVisible(series_.size() <= kMaxLegendEntries);
}

void EnergyChartWindow::reset() {
    // The same warriors keep their lines, emptied: a new battle of the same roster is not held
    // up by the chart building its lines (and their legend) afresh.
    const QStringList names = rosterNames();
    bool same = static_cast<size_t>(names.size()) == series_.size();
    for (size_t i = 0; same && i < series_.size(); ++i)
        same = series_[i]->name() == names[static_cast<qsizetype>(i)];
    if (same) {
        for (QLineSeries* line : series_) {
            if (line->count() > 0)
                line->clear();
        }
    } else {
        rebuildLines(names);
    }
    drawn_.assign(series_.size(), QList<QPointF>());
    changed_.assign(series_.size(), false);
    taken_ = 0;
    // Before the battle's first levels: the first turns, and the roster's full levels.
    maxTurn_ = 0;
    maxLevel_ = 0;
    float fullLevel = 0;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups_.BattleList[side])
            fullLevel = std::max(fullLevel, w->LifeForceRate);
    }
    SetRoundTicks(turnAxis_, kTurnsBeforeBattle, 1);
    setLevelRange(fullLevel > 0 ? static_cast<double>(fullLevel) * 1000.0 : 1000.0);
    following_.start();
    spentNanoseconds_ = 0;
    lastNanoseconds_ = 0;
    lastPoints_ = 0;
    view_->paintNanoseconds = 0;
    updateChart();
}

bool EnergyChartWindow::takePoints() {
    const std::vector<EnergyPoint>& points = timeline_.Points();
    if (points.size() < taken_) // the record started over
        reset();
    const size_t sizeA = groups_.BattleList[1].size();
    // Points closer than a pixel column of the turn axis (about kColumns across) merge: a
    // battle of millions of turns draws no more than a few thousand points per line.
    constexpr double kColumns = 400;
    for (size_t i = taken_; i < points.size(); ++i) {
        const EnergyPoint& p = points[i];
        const size_t line =
            p.Side == 1 ? static_cast<size_t>(p.Index) : sizeA + static_cast<size_t>(p.Index);
        if (p.Index < 0 || line >= series_.size())
            continue;
        const double turn = static_cast<double>(p.Turn);
        const double level = static_cast<double>(p.Level) * 1000.0;
        maxTurn_ = std::max(maxTurn_, turn);
        maxLevel_ = std::max(maxLevel_, level);
        QList<QPointF>& drawn = drawn_[line];
        const double column = std::max(1.0, maxTurn_ / kColumns);
        auto sameColumn = [&](qsizetype at) {
            return std::floor(drawn[at].x() / column) == std::floor(turn / column);
        };
        const qsizetype n = drawn.size();
        if (n >= 2 && sameColumn(n - 1) && sameColumn(n - 2)) {
            drawn[n - 1] = QPointF(turn, level);
        } else {
            // The level holds until the turn of its change: the line is drawn as steps.
            if (n > 0 && drawn[n - 1].y() != level)
                drawn.append(QPointF(turn, drawn[n - 1].y()));
            drawn.append(QPointF(turn, level));
        }
        changed_[line] = true;
    }
    taken_ = points.size();
    // Every line reaches the last turn: a level holds until it changes, so a line that has not
    // changed since draws its last level up to there.
    for (size_t i = 0; i < series_.size(); ++i) {
        if (!drawn_[i].isEmpty() && drawn_[i].constLast().x() < maxTurn_ &&
            (series_[i]->count() == 0 || series_[i]->at(series_[i]->count() - 1).x() < maxTurn_))
            changed_[i] = true;
    }
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

QList<QPointF> EnergyChartWindow::linePoints(size_t line) const {
    QList<QPointF> points = drawn_[line];
    if (!points.isEmpty() && points.constLast().x() < maxTurn_)
        points.append(QPointF(maxTurn_, points.constLast().y()));
    return points;
}

void EnergyChartWindow::setLevelRange(double level) {
    // Room above the highest level, up to a round tick.
    const double step = RoundStep(level * 1.05, 1);
    SetRoundTicks(energyAxis_, std::ceil(level * 1.05 / step) * step, 1);
}

bool EnergyChartWindow::rangesGrow() const {
    return maxTurn_ > turnAxis_->max() || maxLevel_ > energyAxis_->max();
}

void EnergyChartWindow::showPoints() {
    // A new range makes every line lay itself out again: the axes grow in steps, and the turn
    // axis fits the battle when it has ended (fitTurns). The ranges change before the lines take
    // their new points, so that the lines lay out only what they held before (nothing, the
    // first time) and then each its new points once, within the new ranges.
    if (maxTurn_ > turnAxis_->max())
        SetRoundTicks(turnAxis_, maxTurn_ * 2, 1);
    if (maxLevel_ > energyAxis_->max())
        setLevelRange(maxLevel_);
    for (size_t i = 0; i < series_.size(); ++i) {
        if (changed_[i])
            series_[i]->replace(linePoints(i));
        changed_[i] = false;
    }
}

void EnergyChartWindow::updateChart() {
    if (takePoints())
        showPoints();
}

void EnergyChartWindow::fitTurns() {
    updateChart();
    // The battle's turns end at the axis's end; a battle without a turn keeps the first turns.
    if (maxTurn_ > 0 && turnAxis_->max() != maxTurn_)
        SetRoundTicks(turnAxis_, maxTurn_, 1);
}

qint64 EnergyChartWindow::pointsToShow() const {
    // A line lays out all its points when it takes new ones or an axis grows; the painting then
    // goes over every point.
    const bool grow = rangesGrow();
    qint64 laidOut = 0;
    qint64 shown = 0;
    for (size_t i = 0; i < series_.size(); ++i) {
        const qint64 n = drawn_[i].size() + 1;
        shown += n;
        if (changed_[i] || grow)
            laidOut += n;
    }
    return laidOut + shown;
}

void EnergyChartWindow::liveUpdate() {
    const bool pending = takePoints();
    if (!budgeted_) {
        if (pending)
            showPoints();
        return;
    }
    // The painting of the last update has happened since: with it, the cost of the last update
    // per point tells what the next one will cost.
    const qint64 painted = std::exchange(view_->paintNanoseconds, 0);
    spentNanoseconds_ += painted;
    if (lastPoints_ > 0) {
        nanosecondsPerPoint_ =
            static_cast<double>(lastNanoseconds_ + painted) / static_cast<double>(lastPoints_);
        lastPoints_ = 0;
    }
    if (!pending)
        return;
    // The chart takes its share of the time since the battle began, and no more: a short
    // battle is over before its chart would have been worth drawing (the chart catches up at
    // the end), a long one shows its progress every so often.
    const qint64 points = pointsToShow();
    const double estimate = nanosecondsPerPoint_ * static_cast<double>(points);
    const double budget = kUpdateShare * static_cast<double>(following_.nsecsElapsed());
    if (static_cast<double>(spentNanoseconds_) + estimate > budget)
        return;
    QElapsedTimer timer;
    timer.start();
    showPoints();
    lastNanoseconds_ = timer.nsecsElapsed();
    lastPoints_ = points;
    spentNanoseconds_ += lastNanoseconds_;
}

void EnergyChartWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateChart();
    timer_.start();
}

void EnergyChartWindow::hideEvent(QHideEvent* event) {
    timer_.stop();
    QDialog::hideEvent(event);
}

QByteArray EnergyChartWindow::csvText() const {
    std::string csv;
    std::vector<std::string> cells;
    // The captions in the windows' language, as the chart's axis shows them.
    const MessageLanguage language = InterfaceLanguage() == UiLanguage::English
                                         ? MessageLanguage::English
                                         : MessageLanguage::Japanese;
    for (const TableColumn& c : TimelineColumns(language))
        cells.emplace_back(c.Caption);
    csv += CsvLine(cells);
    for (const auto& row : TimelineRows(timeline_, groups_)) {
        cells.assign(row.begin(), row.end());
        cells[TimelineCol::ID] = FromSjis(row[TimelineCol::ID]).toStdString();
        csv += CsvLine(cells);
    }
    return QByteArray::fromStdString(csv);
}

bool EnergyChartWindow::saveImage() {
    updateChart();
    return SaveChartImage(dialogs_, this, view_, tr("画像を保存"), windowTitle());
}

bool EnergyChartWindow::saveCsv() {
    const std::optional<QString> path = AskCsvFile(dialogs_, this);
    return path && SaveExportFile(dialogs_, this, *path, csvText());
}

} // namespace veldramor::ui
