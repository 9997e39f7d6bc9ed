/*
 * Draws messages per period as one line per top member, plus one line for the rest. The rows come
 * from the Source callback. refresh fetches rows for the current step and top, and rebuild turns
 * rows_ into axes and series; changing either box refreshes. Period texts become dates through
 * ActivityPeriodStart and ActivityPeriodEnd, and dates become x values in milliseconds of local
 * midnight. ActivityChartView turns a left drag into two dates for choosePeriods, which widens
 * them to whole periods and emits periodChosen. showPeriod stores a range, and placeShade draws it
 * as a band behind the lines.
 */
#include "ActivityChartWindow.h"

#include "ExportFile.h"
#include "text/Csv.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGraphicsRectItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <map>

namespace veldramor::ui {

namespace {

// The members shown apart when nothing else is chosen, and the most the box offers.
constexpr int kDefaultTop = 8;
// The top box's upper bound; the lower bound is 1.
constexpr int kMaxTop = 50;

// The time axis shows local time: a day stands at its local midnight there.
QDateTime DayStart(QDate day) {
    return QDateTime(day, QTime(0, 0));
}

// Points and the shade both use this conversion, so a date's band edge lines up exactly with its
// period's point.
qint64 DayMs(QDate day) {
    return DayStart(day).toMSecsSinceEpoch();
}

// The fraction of a millisecond is dropped, so any position within a day maps to that day.
QDate DayOfMs(qreal ms) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).date();
}

} // namespace

// Day and month texts parse strictly; any mismatch gives an invalid date. Week texts are handled
// below.
QDate ActivityPeriodStart(const QString& period, ActivityStep step) {
    switch (step) {
    case ActivityStep::Day:
        return QDate::fromString(period, QStringLiteral("yyyy-MM-dd"));
    case ActivityStep::Month:
        return QDate::fromString(period + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    case ActivityStep::Week:
        break;
    }
    // "YYYY-Www": the Monday of week ww of the ISO year YYYY, whose first week holds 4 January.
    if (period.size() != 8 || period.at(4) != QLatin1Char('-') || period.at(5) != QLatin1Char('W'))
        return {};
    bool yearOk = false;
    bool weekOk = false;
    // toInt fails on non-digits, so a text such as "2024-W5x" yields an invalid date.
    const int year = period.left(4).toInt(&yearOk);
    const int week = period.mid(6).toInt(&weekOk);
    if (!yearOk || !weekOk || week < 1 || week > 53)
        return {};
    // Worked case: if 4 January is a Saturday (dayOfWeek 6), week 1 starts 1 - 6 = -5 days from
    // it, on the Monday of 30 December.
    const QDate jan4(year, 1, 4);
    return jan4.addDays(1 - jan4.dayOfWeek() + 7 * (week - 1));
}

// An invalid start stays invalid. A month's end uses addMonths, so its length follows the
// calendar.
QDate ActivityPeriodEnd(const QString& period, ActivityStep step) {
    const QDate start = ActivityPeriodStart(period, step);
    if (!start.isValid())
        return {};
    switch (step) {
    case ActivityStep::Day:
        return start.addDays(1);
    case ActivityStep::Week:
        return start.addDays(7);
    case ActivityStep::Month:
        break;
    }
    return start.addMonths(1);
}

// The chart's view: a drag across it chooses the periods under it.
class ActivityChartView : public QChartView {
public:
    // Mouse tracking makes move events arrive with no button held.
    ActivityChartView(QChart* chart, ActivityChartWindow* window)
        : QChartView(chart, window), window_(window) {
        setMouseTracking(true);
    }
    // The band of the shown period. It lives in the view's scene at Z -1, behind the series, and
    // the window's placeShade positions it.
    QGraphicsRectItem* shade = nullptr;

protected:
    // Only left presses inside the plot area start a drag; anything else keeps the base behaviour.
    // The drag band sits at Z 20, above the lines.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !chart()->plotArea().contains(event->position())) {
            QChartView::mousePressEvent(event);
            return;
        }
        dragFrom_ = event->position().x();
        dragging_ = true;
        band_ = scene()->addRect(QRectF(), QPen(Qt::NoPen), QColor(30, 90, 200, 60));
        band_->setZValue(20);
        updateBand(event->position().x());
    }
    // The base handler still runs, so hovering over the lines keeps working during a drag.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_)
            updateBand(event->position().x());
        QChartView::mouseMoveEvent(event);
    }
    // Both ends are clamped to the plot, so a release outside it maps to the edge. min and max
    // make right-to-left drags work. Only x matters, so the plot's vertical middle is used for
    // mapping.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_ || event->button() != Qt::LeftButton) {
            QChartView::mouseReleaseEvent(event);
            return;
        }
        dragging_ = false;
        delete band_;
        band_ = nullptr;
        const QRectF plot = chart()->plotArea();
        const qreal a = std::clamp(dragFrom_, plot.left(), plot.right());
        const qreal b = std::clamp(event->position().x(), plot.left(), plot.right());
        const qreal y = plot.center().y();
        const QDate first = DayOfMs(chart()->mapToValue(QPointF(std::min(a, b), y)).x());
        const QDate last = DayOfMs(chart()->mapToValue(QPointF(std::max(a, b), y)).x());
        window_->choosePeriods(first, last);
    }

private:
    // The band spans the full plot height between the press and the current x, both clamped to the
    // plot.
    void updateBand(qreal x) {
        const QRectF plot = chart()->plotArea();
        const qreal a = std::clamp(dragFrom_, plot.left(), plot.right());
        const qreal b = std::clamp(x, plot.left(), plot.right());
        band_->setRect(QRectF(std::min(a, b), plot.top(), std::abs(b - a), plot.height()));
    }

    ActivityChartWindow* window_;
    QGraphicsRectItem* band_ = nullptr;
    qreal dragFrom_ = 0;
    bool dragging_ = false;
};

// The chart starts empty, because the constructor never calls refresh. The shade follows
// plotAreaChanged because it is drawn in scene coordinates and must move when the plot resizes.
ActivityChartWindow::ActivityChartWindow(Dialogs& dialogs, Source source, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), source_(std::move(source)) {
    setObjectName(QStringLiteral("activityChartWindow"));
    setWindowTitle(tr("発言の推移"));
    setModal(false);
    resize(820, 520);

    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("activityChart"));
    chart_->legend()->setAlignment(Qt::AlignRight);
    view_ = new ActivityChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->shade = new QGraphicsRectItem();
    view_->shade->setPen(Qt::NoPen);
    view_->shade->setBrush(QColor(240, 200, 60, 70));
    view_->shade->setZValue(-1);
    view_->scene()->addItem(view_->shade);
    connect(chart_, &QChart::plotAreaChanged, this, [this] { placeShade(); });

    auto* controls = new QHBoxLayout();
    auto* stepLabel = new QLabel(tr("単位(&U):"), this);
    stepBox_ = new QComboBox(this);
    stepBox_->setObjectName(QStringLiteral("stepBox"));
    // step() casts the index directly, so the item order must match the enum order Day, Week,
    // Month.
    stepBox_->addItems({tr("日"), tr("週"), tr("月")});
    stepBox_->setCurrentIndex(static_cast<int>(ActivityStep::Month));
    stepLabel->setBuddy(stepBox_);
    auto* topLabel = new QLabel(tr("上位(&T):"), this);
    topBox_ = new QSpinBox(this);
    topBox_->setObjectName(QStringLiteral("topBox"));
    topBox_->setRange(1, kMaxTop);
    topBox_->setValue(kDefaultTop);
    topLabel->setBuddy(topBox_);
    periodLabel_ = new QLabel(this);
    periodLabel_->setObjectName(QStringLiteral("periodLabel"));
    controls->addWidget(stepLabel);
    controls->addWidget(stepBox_);
    controls->addSpacing(12);
    controls->addWidget(topLabel);
    controls->addWidget(topBox_);
    controls->addSpacing(12);
    controls->addWidget(periodLabel_, 1);
    connect(stepBox_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(topBox_, &QSpinBox::valueChanged, this, [this] { refresh(); });

    auto* buttons = new QHBoxLayout();
    // autoDefault is off, so Enter in the boxes does not press any of these buttons.
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(tr("全期間(&W)"), "wholeButton"), &QPushButton::clicked, this,
            [this] { Q_EMIT periodCleared(); });
    buttons->addStretch(1);
    connect(button(tr("画像を保存(&I)..."), "saveImageButton"), &QPushButton::clicked, this,
            &ActivityChartWindow::saveImage);
    connect(button(tr("CSV形式で保存(&S)..."), "saveCsvButton"), &QPushButton::clicked, this,
            &ActivityChartWindow::saveCsv);
    connect(button(tr("閉じる"), "closeButton"), &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(view_, 1);
    layout->addWidget(new QLabel(tr("ドラッグして期間を選べます。"), this));
    layout->addLayout(buttons);
    showPeriod(std::nullopt, std::nullopt);
}

ActivityStep ActivityChartWindow::step() const {
    return static_cast<ActivityStep>(stepBox_->currentIndex());
}

void ActivityChartWindow::setStep(ActivityStep step) {
    stepBox_->setCurrentIndex(static_cast<int>(step));
}

int ActivityChartWindow::top() const {
    return topBox_->value();
}

void ActivityChartWindow::setTop(int top) {
    topBox_->setValue(top);
}

void ActivityChartWindow::refresh() {
    // With no Source set, the chart is rebuilt empty.
    rows_ = source_ ? source_(step(), top()) : std::vector<ActivityEntry>();
    rebuild();
}

void ActivityChartWindow::rebuild() {
    // Removing all series also deletes them, so the old pointers in lines_ are dropped below.
    chart_->removeAllSeries();
    // Removing an axis hands it back to the caller.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    lines_.clear();
    lineNames_.clear();
    periods_.clear();

    // The periods in order; the members by their messages over all, the rest last.
    std::map<QString, size_t> periodIndex;
    // std::map orders the period texts as strings. Their zero-padded formats, including the
    // two-digit week required by the parser, make string order the same as time order.
    std::map<QString, qint64> totals;
    std::map<QString, QString> handles;
    for (const ActivityEntry& e : rows_) {
        periodIndex.emplace(e.period, 0);
        totals[e.member] += e.messages;
        // emplace keeps the first handle seen for each member.
        handles.emplace(e.member, e.handle);
    }
    for (auto& [period, index] : periodIndex) {
        index = periods_.size();
        periods_.push_back(period);
    }
    std::vector<QString> members;
    for (const auto& [member, total] : totals) {
        if (!member.isEmpty())
            members.push_back(member);
    }
    // A stable sort keeps members with equal totals in id order. The empty id (the rest) was left
    // out so that it comes last.
    std::stable_sort(members.begin(), members.end(),
                     [&](const QString& a, const QString& b) { return totals[a] > totals[b]; });
    if (totals.count(QString()) != 0)
        members.emplace_back();

    std::map<QString, size_t> lineOf;
    // The counts are zero wherever a member has no row, so every line has one point per period, in
    // period order.
    std::vector<std::vector<qint64>> counts(members.size(),
                                            std::vector<qint64>(periods_.size(), 0));
    for (size_t i = 0; i < members.size(); ++i)
        lineOf[members[i]] = i;
    for (const ActivityEntry& e : rows_)
        counts[lineOf[e.member]][periodIndex[e.period]] += e.messages;

    auto* timeAxis = new QDateTimeAxis(chart_);
    timeAxis->setFormat(step() == ActivityStep::Month ? QStringLiteral("yyyy-MM")
                                                      : QStringLiteral("yyyy-MM-dd"));
    timeAxis->setTitleText(tr("期間"));
    auto* countAxis = new QValueAxis(chart_);
    countAxis->setTitleText(tr("発言数"));
    countAxis->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(timeAxis, Qt::AlignBottom);
    chart_->addAxis(countAxis, Qt::AlignLeft);

    qint64 most = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        auto* line = new QLineSeries(chart_);
        const QString& id = members[i];
        // The rest is labelled with the fixed text; a member without a handle falls back to its
        // id.
        const QString name = id.isEmpty() ? tr("その他") : handles[id];
        line->setName(name.isEmpty() ? id : name);
        for (size_t p = 0; p < periods_.size(); ++p) {
            line->append(static_cast<qreal>(DayMs(ActivityPeriodStart(periods_[p], step()))),
                         static_cast<qreal>(counts[i][p]));
            most = std::max(most, counts[i][p]);
        }
        chart_->addSeries(line);
        line->attachAxis(timeAxis);
        line->attachAxis(countAxis);
        const int lineIndex = static_cast<int>(i);
        // The hovered point is any position along the line. The nearest x is chosen, and its index
        // k is also the period index because every line has one point per period.
        connect(line, &QLineSeries::hovered, this,
                [this, lineIndex, line](const QPointF& point, bool state) {
                    if (!state) {
                        QToolTip::hideText();
                        return;
                    }
                    // The point nearest to the pointer along the time axis.
                    int nearest = 0;
                    qreal distance = -1;
                    for (int k = 0; k < line->count(); ++k) {
                        const qreal d = std::abs(line->at(k).x() - point.x());
                        if (distance < 0 || d < distance) {
                            distance = d;
                            nearest = k;
                        }
                    }
                    QToolTip::showText(QCursor::pos(), pointText(lineIndex, nearest), view_);
                });
        lines_.push_back(line);
        lineNames_.push_back(id);
    }
    // Example: a single month gives first == last, so the axis runs to the first day of the next
    // month instead of a zero-width range.
    if (!periods_.empty()) {
        const QDate first = ActivityPeriodStart(periods_.front(), step());
        const QDate last = ActivityPeriodStart(periods_.back(), step());
        // One period alone still spans a little time.
        timeAxis->setRange(
            DayStart(first),
            DayStart(last == first ? ActivityPeriodEnd(periods_.back(), step()) : last));
    }
    // The top is at least 1 and leaves 5 % headroom; for example, a peak of 40 gives 42 before
    // nice numbers round it.
    countAxis->setRange(0, static_cast<qreal>(std::max<qint64>(most, 1)) * 1.05);
    countAxis->applyNiceNumbers();
    placeShade();
}

QString ActivityChartWindow::pointText(int line, int index) const {
    // Out-of-range indexes give an empty text, not a crash.
    if (line < 0 || static_cast<size_t>(line) >= lines_.size() || index < 0 ||
        static_cast<size_t>(index) >= periods_.size())
        return {};
    const QLineSeries* series = lines_[static_cast<size_t>(line)];
    const QString& id = lineNames_[static_cast<size_t>(line)];
    // The rest line shows only its name; member lines add the id in brackets.
    const QString who = id.isEmpty()
                            ? series->name()
                            : series->name() + QStringLiteral(" (") + id + QLatin1Char(')');
    return tr("%1\n%2: %3 件")
        .arg(periods_[static_cast<size_t>(index)], who)
        .arg(static_cast<qint64>(series->at(index).y()));
}

void ActivityChartWindow::choosePeriods(QDate first, QDate last) {
    // Example with months: if first is the 15th of one month and last falls in the next month,
    // from is the 1st of the first month and until is the first day after the next month.
    if (periods_.empty() || !first.isValid() || !last.isValid())
        return;
    // From the start of the period holding first to the end of the one holding last.
    QDate from;
    QDate until;
    for (const QString& p : periods_) {
        const QDate start = ActivityPeriodStart(p, step());
        const QDate end = ActivityPeriodEnd(p, step());
        // From is the earliest period that ends after first. Until is the end of the last period,
        // in order, that starts on or before last.
        if (end > first && (!from.isValid() || start < from))
            from = start;
        if (start <= last)
            until = end;
    }
    // A drag over a gap with no data, or before every period, gives an empty or invalid range, and
    // nothing is emitted.
    if (!from.isValid() || !until.isValid() || from >= until)
        return;
    Q_EMIT periodChosen(from, until);
}

// Either end may be open; both open means the whole discussion, and the shade is hidden.
void ActivityChartWindow::showPeriod(std::optional<QDate> from, std::optional<QDate> until) {
    shownFrom_ = from;
    shownUntil_ = until;
    if (!from && !until) {
        periodLabel_->setText(tr("期間: 全期間"));
    } else {
        const QString a = from ? from->toString(Qt::ISODate) : QString();
        // The period ends before its last day's end: the day shown is the last one in it.
        const QString b = until ? until->addDays(-1).toString(Qt::ISODate) : QString();
        periodLabel_->setText(tr("期間: %1 ～ %2").arg(a, b));
    }
    placeShade();
}

void ActivityChartWindow::placeShade() {
    const QRectF plot = chart_->plotArea();
    // With no range, no lines, or no plot area yet, the shade is hidden.
    if ((!shownFrom_ && !shownUntil_) || lines_.empty() || plot.isEmpty()) {
        view_->shade->setVisible(false);
        return;
    }
    // All lines share the same axes, so mapping through the first line places a date for every
    // line.
    QLineSeries* line = lines_.front();
    const qreal left =
        shownFrom_
            ? chart_->mapToPosition(QPointF(static_cast<qreal>(DayMs(*shownFrom_)), 0), line).x()
            : plot.left();
    const qreal right =
        shownUntil_
            ? chart_->mapToPosition(QPointF(static_cast<qreal>(DayMs(*shownUntil_)), 0), line).x()
            : plot.right();
    // Both edges are clamped to the plot and the width never goes negative, so a range partly
    // outside the data still draws within the plot.
    const qreal a = std::clamp(left, plot.left(), plot.right());
    const qreal b = std::clamp(right, plot.left(), plot.right());
    view_->shade->setRect(QRectF(a, plot.top(), std::max<qreal>(b - a, 0), plot.height()));
    view_->shade->setVisible(true);
}

// The export writes the rows as the source gave them, not the merged line counts; toStdString
// encodes them as UTF-8.
QByteArray ActivityChartWindow::csvText() const {
    std::string csv = CsvLine({tr("期間").toStdString(), "ID", tr("ハンドル").toStdString(),
                               tr("発言数").toStdString(), tr("バイト数").toStdString()});
    for (const ActivityEntry& e : rows_)
        csv += CsvLine({e.period.toStdString(), e.member.toStdString(), e.handle.toStdString(),
                        std::to_string(e.messages), std::to_string(e.bytes)});
    return QByteArray::fromStdString(csv);
}

bool ActivityChartWindow::saveImage() {
    return SaveChartImage(dialogs_, this, view_, tr("画像を保存"), windowTitle());
}

bool ActivityChartWindow::saveCsv() {
    // Returns false when no path comes back or when the save fails.
    const std::optional<QString> path = AskCsvFile(dialogs_, this);
    return path && SaveExportFile(dialogs_, this, *path, csvText());
}

} // namespace veldramor::ui
