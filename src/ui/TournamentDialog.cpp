/*
 * Runs a tournament of the loaded battle groups on worker threads and shows the outcome as a
 * sortable table and a horizontal bar chart of win rates with their 95% intervals. The constructor
 * restores the last inputs, widths, sort and bounds from the settings file, and start builds a
 * Tournament from the form. A 50 ms timer then drives poll until the run finishes, and finishRun
 * hands the tally to showResults. showResults fills the table and the bars_ list, and fillChart,
 * chartHeightFor and exportChart all draw from bars_. Closing cancels any run, shows what it
 * counted and writes the settings once.
 */
#include "TournamentDialog.h"

#include "ExportFile.h"
#include "Language.h"
#include "ScreenPlacement.h"
#include "UiText.h"
#include "app/TournamentTable.h"
#include "settings/Profile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace veldramor::ui {

namespace {

// How often the window looks at the workers' progress.
constexpr int kPollMs = 50;
// Resolution of the progress bar: poll maps done/total onto 0..1000, so it moves in tenths of a
// percent.
constexpr int kProgressSteps = 1000;
// A handle beside its bar is cut (with an ellipsis) only past this many average characters.
constexpr int kHandleChars = 24;
// Half the height of the end marks of an interval, in bars.
constexpr double kMarkHalf = 0.15;

// The text of the table's Kind column and of a group bar's label: side 2 reads B, and every other
// side reads A.
QString KindText(const OutcomeRow& row) {
    switch (row.What) {
    case OutcomeRow::Kind::Warrior:
        return row.Side == 2 ? QStringLiteral("B") : QStringLiteral("A");
    case OutcomeRow::Kind::Group:
        return row.Side == 2 ? TournamentDialog::tr("団体B") : TournamentDialog::tr("団体A");
    case OutcomeRow::Kind::Tie:
        return TournamentDialog::tr("引き分け");
    case OutcomeRow::Kind::Unended:
        // Unended leaves the switch, and so does any value not listed, so both get the final text.
        break;
    }
    // Reached only for Unended or a kind outside the switch.
    return TournamentDialog::tr("未決着");
}

// The font of the labels beside the bars.
QFont LabelsFont(const QChart* chart) {
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? chart->font() : axes.first()->labelsFont();
}

} // namespace

// Builds every widget before setRunning(false) and the signal connections. Stored bounds are
// applied before the splitter sizes are set, so the chart height is clamped to the restored dialog
// height.
TournamentDialog::TournamentDialog(Dialogs& dialogs, const BattleGroups& groups,
                                   std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), settingsFile_(std::move(settingsFile)) {
    setObjectName(QStringLiteral("tournamentDialog"));
    setWindowTitle(tr("トーナメント"));
    setModal(true);
    // Without a settings file, state_ keeps its defaults and saveSettings never writes.
    if (!settingsFile_.empty())
        state_.Read(ProfileDocument::Load(settingsFile_));

    auto* layout = new QVBoxLayout(this);

    // The roster, the three values and the buttons.
    const int countA = static_cast<int>(groups_.BattleList[1].size());
    // BattleList is indexed by side: 1 is group A, 2 is group B. In single mode only side 1 is
    // counted.
    const int countB = static_cast<int>(groups_.BattleList[2].size());
    rosterLabel_ =
        new QLabel(groups_.GroupMode ? tr("団体戦: A %1 人 対 B %2 人").arg(countA).arg(countB)
                                     : tr("個人戦: %1 人").arg(countA),
                   this);
    rosterLabel_->setObjectName(QStringLiteral("rosterLabel"));
    layout->addWidget(rosterLabel_);

    auto* form = new QFormLayout;
    battlesEdit_ = new QSpinBox(this);
    battlesEdit_->setObjectName(QStringLiteral("battlesEdit"));
    // The upper bound is also capped by int, since the spin box holds an int.
    battlesEdit_->setRange(1, static_cast<int>(kTournamentMaxBattles));
    battlesEdit_->setGroupSeparatorShown(true);
    battlesEdit_->setValue(state_.Battles);
    form->addRow(tr("戦闘数(&N):"), battlesEdit_);
    seedEdit_ = new QLineEdit(this);
    seedEdit_->setObjectName(QStringLiteral("seedEdit"));
    seedEdit_->setPlaceholderText(tr("空欄なら時刻から"));
    // 20 characters are enough for the largest 64-bit value, 18446744073709551615.
    seedEdit_->setMaxLength(20);
    seedEdit_->setText(QString::fromStdString(state_.Seed));
    form->addRow(tr("シード(&S):"), seedEdit_);
    threadsEdit_ = new QSpinBox(this);
    threadsEdit_->setObjectName(QStringLiteral("threadsEdit"));
    threadsEdit_->setRange(0, TournamentDialogSettings::kMaxThreads);
    // Value 0 shows the count that TournamentThreads(0, UINT64_MAX) yields, in place of the digit.
    threadsEdit_->setSpecialValueText(tr("コア数 (%1)").arg(TournamentThreads(0, UINT64_MAX)));
    threadsEdit_->setValue(state_.Threads);
    form->addRow(tr("スレッド数(&T):"), threadsEdit_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, Enter in the form triggers only the start button, which is made
        // the default just below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    startButton_ = button(tr("開始(&R)"), "startButton");
    startButton_->setDefault(true);
    abortButton_ = button(tr("中止(&A)"), "abortButton");
    buttons->addStretch(1);
    saveTableButton_ = button(tr("表を保存(&V)..."), "saveTableButton");
    saveChartButton_ = button(tr("グラフを保存(&G)..."), "saveChartButton");
    closeButton_ = button(tr("閉じる(&C)"), "closeButton");
    layout->addLayout(buttons);

    auto* progress = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, kProgressSteps);
    progressBar_->setValue(0);
    progress->addWidget(progressBar_, 1);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress->addWidget(statusLabel_, 2);
    layout->addLayout(progress);

    // The results: the table above the chart.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    resultTable_ = new ReportTable(splitter_);
    resultTable_->setObjectName(QStringLiteral("resultTable"));
    // Widths and sort kinds come from the core's column table. The captions are then replaced by
    // their translated texts, indexed by TourCol.
    QList<ReportColumn> columns = ReportColumns(TournamentColumns(), state_.Lv1ColWidth);
    columns[TourCol::Kind].caption = tr("区分");
    columns[TourCol::Handle].caption = tr("ハンドル");
    columns[TourCol::Rate].caption = tr("勝率%");
    columns[TourCol::Low].caption = tr("下限%");
    columns[TourCol::High].caption = tr("上限%");
    columns[TourCol::MeanPlacing].caption = tr("平均順位");
    columns[TourCol::MedianPlacing].caption = tr("順位中央値");
    columns[TourCol::MeanEnergy].caption = tr("平均残Energy");
    columns[TourCol::MeanTurns].caption = tr("平均生存ターン");
    resultTable_->setColumns(columns);
    // The stored widths are applied again through ColumnWidthWithin, and only as many as state_
    // holds.
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()); ++i)
        resultTable_->setColumnWidth(i,
                                     ColumnWidthWithin(state_.Lv1ColWidth[static_cast<size_t>(i)]));
    // Only stores the column and direction; the rows are sorted by it when showResults calls
    // sortNow.
    resultTable_->setSortState(state_.SortColumn1, state_.SortDir1);
    // The chart scrolls when its bars need more height than there is.
    chartScroll_ = new QScrollArea(splitter_);
    chartScroll_->setObjectName(QStringLiteral("chartScroll"));
    chartScroll_->setWidgetResizable(true);
    chartScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartScroll_->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget hands it to the scroll area, which then owns it.
    chartView_ = new QChartView;
    chartView_->setObjectName(QStringLiteral("chartView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->chart()->legend()->hide();
    chartView_->chart()->setTitle(tr("勝率と95%信頼区間"));
    chartScroll_->setWidget(chartView_);
    // Lets eventFilter see the viewport's ToolTip events so the bar's card can be shown again.
    chartView_->viewport()->installEventFilter(this);
    splitter_->addWidget(resultTable_);
    splitter_->addWidget(chartScroll_);
    layout->addWidget(splitter_, 1);

    PlaceAtStoredBounds(
        this, {state_.Bounds.Left, state_.Bounds.Top, state_.Bounds.Width, state_.Bounds.Height});
    const QSize size = this->size();
    // Example: dialog height 600 and stored chart height 250 give sizes {350, 250}. A stored 900
    // is clamped to 600, giving {1, 600}, and a negative value gives {600, 0}.
    const int chart = std::clamp(state_.ChartHeight, 0, size.height());
    splitter_->setSizes({std::max(1, size.height() - chart), chart});

    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &TournamentDialog::poll);
    connect(startButton_, &QPushButton::clicked, this, &TournamentDialog::start);
    connect(abortButton_, &QPushButton::clicked, this, &TournamentDialog::abort);
    connect(saveTableButton_, &QPushButton::clicked, this, [this] { saveTable(); });
    connect(saveChartButton_, &QPushButton::clicked, this, [this] { saveChart(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The table is still empty, so both save buttons start disabled.
    setRunning(false);
}

// If a run is still going, the workers are cancelled and joined before the dialog's members they
// may read go away. The settings are written here only if done() has not already written them.
TournamentDialog::~TournamentDialog() {
    if (tournament_) {
        tournament_->Cancel();
        tournament_->Wait();
    }
    saveSettings();
}

void TournamentDialog::setRunning(bool running) {
    startButton_->setEnabled(!running);
    abortButton_->setEnabled(running);
    battlesEdit_->setEnabled(!running);
    seedEdit_->setEnabled(!running);
    threadsEdit_->setEnabled(!running);
    // Saving needs results, and is refused while a run is still changing them.
    saveTableButton_->setEnabled(!running && resultTable_->reportModel()->rowCount() > 0);
    saveChartButton_->setEnabled(!running && resultTable_->reportModel()->rowCount() > 0);
}

void TournamentDialog::start() {
    // tournament_ is non-null only between start and finishRun, so a second start during a run
    // does nothing.
    if (tournament_)
        return;
    TournamentOptions options;
    options.Battles = static_cast<uint64_t>(battlesEdit_->value());
    const QString seedText = seedEdit_->text().trimmed();
    if (seedText.isEmpty()) {
        options.Seed = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    } else {
        bool ok = false;
        options.Seed = seedText.toULongLong(&ok, 10);
        // Trimming removes surrounding spaces. The first-character check refuses any text that
        // does not begin with a digit, such as a leading sign, even where the conversion succeeds.
        if (!ok || !seedText.front().isDigit()) {
            dialogs_.error(this, tr("シードは 0 から 18446744073709551615 までの整数です。"));
            seedEdit_->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    options.Threads = static_cast<unsigned>(threadsEdit_->value());
    // Construction only prepares the run. Start launches the workers after the widgets are set to
    // the running state, and the timer then polls them.
    tournament_ = std::make_unique<Tournament>(groups_, options);
    progressBar_->setValue(0);
    statusLabel_->setText(tr("0 / %1 戦").arg(options.Battles));
    setRunning(true);
    tournament_->Start();
    timer_->start();
}

void TournamentDialog::abort() {
    if (tournament_)
        tournament_->Cancel();
}

void TournamentDialog::poll() {
    if (!tournament_)
        return;
    const uint64_t total = tournament_->Options().Battles;
    const uint64_t done = tournament_->Done();
    // Example: 250 of 1000 battles gives 250 steps, and 3 of 7 gives 428. The max with 1 keeps a
    // total of 0 from dividing by zero.
    progressBar_->setValue(static_cast<int>(done * kProgressSteps / std::max<uint64_t>(total, 1)));
    statusLabel_->setText(tr("%1 / %2 戦").arg(done).arg(total));
    // Progress is drawn before the finish check, so the last figures appear even on the tick that
    // ends the run.
    if (tournament_->Finished())
        finishRun();
}

// Called from poll when the workers finish, and from done() after a cancel; Wait makes sure every
// worker has stopped before the tally is read.
void TournamentDialog::finishRun() {
    timer_->stop();
    tournament_->Wait();
    // Moving the run out clears tournament_, so start works again and neither done() nor the
    // destructor cancels it twice. The run itself lives to the end of this method, and tally
    // refers into it.
    const std::unique_ptr<Tournament> run = std::move(tournament_);
    showResults(run->Tally());
    const TournamentTally& tally = run->Tally();
    QString status = tr("%1 戦 (シード %2、スレッド %3): 引き分け %4、未決着 %5")
                         .arg(tally.Battles)
                         .arg(run->Options().Seed)
                         .arg(run->Threads())
                         .arg(tally.Ties)
                         .arg(tally.Unended);
    if (run->Cancelled())
        status += tr("、中止 (%1 戦のうち)").arg(run->Options().Battles);
    statusLabel_->setText(status);
    // A cancelled run keeps the bar where the last poll left it.
    if (!run->Cancelled())
        progressBar_->setValue(kProgressSteps);
    setRunning(false);
}

void TournamentDialog::showResults(const TournamentTally& tally) {
    // Replaces the whole table and chart; an earlier result is cleared first.
    shown_ = tally.Battles;
    const std::vector<OutcomeRow> rows = TournamentRows(groups_, tally);
    ReportTableModel* model = resultTable_->reportModel();
    model->clear();
    const char separator = UserDecimalSeparator();
    for (const OutcomeRow& row : rows) {
        const TableRow<TourCol::Count> values = TournamentRow(row, separator);
        QStringList shown = ReportCells(values.Cells);
        // The core's Kind cell is replaced by the translated KindText, while the sort values stay
        // the core's.
        shown[TourCol::Kind] = KindText(row);
        model->appendRow(shown, {values.Values.begin(), values.Values.end()});
    }
    // Reapplies the current sort state, the stored one on the first run, to the fresh rows.
    resultTable_->sortNow();

    // The chart: the groups' bars first, then the warriors', each by win rate, best first.
    bars_.clear();
    hoveredBar_ = -1;
    const QFontMetrics metrics(chartView_->font());
    const int handleWidth = metrics.averageCharWidth() * kHandleChars;
    for (const OutcomeRow& row : rows) {
        // Ties and unended battles appear in the table but get no bar.
        if (row.What != OutcomeRow::Kind::Warrior && row.What != OutcomeRow::Kind::Group)
            continue;
        RateBar bar;
        // Any side other than 2 is drawn as group A.
        bar.side = row.Side == 2 ? 2 : 1;
        bar.group = row.What == OutcomeRow::Kind::Group;
        QString name = KindText(row);
        if (row.Warrior) {
            const QString handle = FromSjis(row.Warrior->Member->Handle);
            const QString id = FromSjis(row.Warrior->Member->ID);
            // The bar label elides a long handle to about 24 average characters. The card keeps
            // the full handle, since name is rebuilt on the next line.
            name = metrics.elidedText(handle, Qt::ElideRight, handleWidth);
            bar.label = tr("%1 (%2)").arg(name, id);
            name = tr("%1 (%2)").arg(handle, id);
        } else {
            bar.label = name;
        }
        // A row without a rate (NaN) keeps the bar's own rate, low and high, and its card shows
        // only the count.
        const bool rated = !std::isnan(row.Rate);
        if (rated) {
            bar.rate = row.Rate * 100.0;
            bar.low = row.Interval.Low * 100.0;
            bar.high = row.Interval.High * 100.0;
            bar.tip = tr("%1\n%2 勝 / %3 戦、勝率 %4 %\n95%信頼区間 %5 % ～ %6 %")
                          .arg(name)
                          .arg(row.Count)
                          .arg(tally.Battles)
                          .arg(bar.rate, 0, 'f', 2)
                          .arg(bar.low, 0, 'f', 2)
                          .arg(bar.high, 0, 'f', 2);
        } else {
            bar.tip = tr("%1\n%2 勝 / %3 戦").arg(name).arg(row.Count).arg(tally.Battles);
        }
        bars_.push_back(std::move(bar));
    }
    // Puts the group bars before the warriors' bars, keeping their order. Each part is then sorted
    // by rate, best first, and stable sorting keeps the table's order among equal rates.
    const auto groupsEnd =
        std::stable_partition(bars_.begin(), bars_.end(), [](const RateBar& b) { return b.group; });
    const auto byRate = [](const RateBar& a, const RateBar& b) { return a.rate > b.rate; };
    std::stable_sort(bars_.begin(), groupsEnd, byRate);
    std::stable_sort(groupsEnd, bars_.end(), byRate);
    fillChart(chartView_->chart());
    // A card over each bar while the pointer is on it.
    const auto count = static_cast<int>(bars_.size());
    // fillChart adds the bar series first, so series 0 is it. value(0) gives null on an empty
    // chart, and then no hover is connected. fillChart deletes the old series, so each call
    // connects the new one once.
    if (auto* series = qobject_cast<QAbstractBarSeries*>(chartView_->chart()->series().value(0))) {
        connect(series, &QAbstractBarSeries::hovered, this, [this, count](bool on, int index) {
            // The category axis counts from the bottom.
            hoveredBar_ = on && index >= 0 && index < count ? count - 1 - index : -1;
            if (hoveredBar_ >= 0)
                QToolTip::showText(QCursor::pos(), barToolTip(hoveredBar_), chartView_);
            else
                QToolTip::hideText();
        });
    }
    // The scroll area scrolls once this minimum is taller than the space the splitter gives it.
    chartView_->setMinimumHeight(chartHeightFor(LabelsFont(chartView_->chart())));
}

// Shared by the dialog's chart and exportChart, so the saved picture matches what is shown.
// Everything is rebuilt from bars_, and old series and axes are removed first.
void TournamentDialog::fillChart(QChart* chart) const {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(tr("勝率と95%信頼区間"));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);

    // A set per group, so that in group mode the bars take their group's colour; a bar of the
    // other group is empty. The category axis counts from the bottom: the last bar goes first.
    const int sets = groups_.GroupMode ? 2 : 1;
    const auto count = static_cast<int>(bars_.size());
    // The category axis counts from the bottom, so index 0 maps to the last bar and bars_[0]
    // appears at the top.
    const auto barAt = [&](int index) -> const RateBar& {
        return bars_[static_cast<size_t>(count - 1 - index)];
    };
    auto* series = new QHorizontalStackedBarSeries;
    for (int side = 1; side <= sets; ++side) {
        auto* set =
            new QBarSet(groups_.GroupMode ? (side == 1 ? QStringLiteral("A") : QStringLiteral("B"))
                                          : tr("勝率%"));
        for (int i = 0; i < count; ++i)
            set->append(barAt(i).side == side || sets == 1 ? barAt(i).rate : 0.0);
        series->append(set);
    }
    series->setBarWidth(0.6);
    chart->addSeries(series);

    QStringList categories;
    for (int i = 0; i < count; ++i)
        categories.append(barAt(i).label);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    names->setGridLineVisible(false);
    auto* rates = new QValueAxis;
    rates->setRange(0, 100);
    rates->setTickType(QValueAxis::TicksDynamic);
    rates->setTickAnchor(0);
    rates->setTickInterval(10);
    rates->setMinorTickCount(1);
    rates->setLabelFormat(QStringLiteral("%d%%"));
    rates->setTitleText(tr("勝率%"));
    chart->addAxis(names, Qt::AlignLeft);
    chart->addAxis(rates, Qt::AlignBottom);
    series->attachAxis(names);
    series->attachAxis(rates);

    // The interval over each bar: a line from its lower to its upper bound, with end marks.
    QPen pen(Qt::black);
    pen.setWidthF(1.5);
    for (int i = 0; i < count; ++i) {
        const RateBar& bar = barAt(i);
        auto* line = new QLineSeries;
        line->setPen(pen);
        const double y = static_cast<double>(i);
        // Traces one path: the lower end mark from y-0.15 to y+0.15, back to the centre, across to
        // the upper bound, then the upper end mark.
        line->append({{bar.low, y - kMarkHalf},
                      {bar.low, y + kMarkHalf},
                      {bar.low, y},
                      {bar.high, y},
                      {bar.high, y + kMarkHalf},
                      {bar.high, y - kMarkHalf}});
        chart->addSeries(line);
        line->attachAxis(rates);
        line->attachAxis(names);
    }
    chart->legend()->setVisible(groups_.GroupMode);
    chart->legend()->setAlignment(Qt::AlignTop);
    // Only the bar series keeps a legend entry; the interval lines would otherwise add one marker
    // each.
    for (QLegendMarker* marker : chart->legend()->markers()) {
        if (marker->series() != series)
            marker->setVisible(false);
    }
}

// Example: a 16-pixel font and 5 bars give 5 × (24 + 4) + 160 + 40 = 340 pixels. An empty chart is
// sized as if it held one bar.
int TournamentDialog::chartHeightFor(const QFont& font) const {
    // A row of text and a half per bar, and room for the title, the legend and the rate axis.
    const QFontMetrics metrics(font);
    const int bars = std::max<int>(static_cast<int>(bars_.size()), 1);
    return bars * (metrics.height() * 3 / 2 + 4) + metrics.height() * 10 + 40;
}

// The bar labels from the top of the chart down.
QStringList TournamentDialog::chartLabels() const {
    QStringList labels;
    for (const RateBar& bar : bars_)
        labels.append(bar.label);
    return labels;
}

// Empty for an index outside bars_, such as -1 when no bar is hovered.
QString TournamentDialog::barToolTip(int bar) const {
    return bar >= 0 && bar < static_cast<int>(bars_.size()) ? bars_[static_cast<size_t>(bar)].tip
                                                            : QString();
}

// Builds a separate, never-shown view at export size, so the dialog's own chart keeps its size and
// its hover state.
std::unique_ptr<QChartView> TournamentDialog::exportChart() const {
    auto view = std::make_unique<QChartView>();
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(chartView_->font());
    fillChart(view->chart());
    // The labels take at most a third of the width, so that the bars keep the rest.
    const QFont font = LabelsFont(view->chart());
    const QFontMetrics metrics(font);
    int labelWidth = 0;
    for (const RateBar& bar : bars_)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(bar.label));
    // Example: labels up to 300 pixels wide give 3 × 300 + 120 = 1020 pixels, unless kExportWidth
    // is larger.
    const QSize size(std::max(kExportWidth, labelWidth * 3 + 120), chartHeightFor(font));
    view->resize(size);
    // A view never shown hands its chart the size only when it is first painted: the chart
    // takes it here and lays itself out, so that the picture shows it laid out whichever way it
    // is drawn.
    view->chart()->resize(size);
    view->setSceneRect(QRectF(QPointF(0, 0), size));
    // Processes the pending layout requests now, so the chart's axes and bars have their places
    // before the picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return view;
}

bool TournamentDialog::saveTable() {
    const std::optional<QString> path = dialogs_.saveFileName(
        this, {tr("表を保存"), tr("CSV ファイル (*.csv)|*.csv"), QStringLiteral("tournament.csv")});
    // No file chosen: nothing is written, and false tells the caller the save was cancelled.
    if (!path)
        return false;
    // The table as every table saves itself: captions, then the rows as shown.
    return SaveExportFile(dialogs_, this, *path, resultTable_->csvText());
}

bool TournamentDialog::saveChart() {
    // The view must live until SaveChartImage returns; the unique_ptr frees it afterwards.
    const std::unique_ptr<QChartView> view = exportChart();
    return SaveChartImage(dialogs_, this, view.get(), tr("グラフを保存"), tr("勝率と95%信頼区間"),
                          QStringLiteral("tournament.png"));
}

bool TournamentDialog::eventFilter(QObject* watched, QEvent* event) {
    // The chart's scene has no tooltips of its own and would hide the bar's card once the
    // pointer rests on the bar: the card is shown again instead.
    if (watched == chartView_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (hoveredBar_ >= 0)
            QToolTip::showText(help->globalPos(), barToolTip(hoveredBar_), chartView_);
        // Every ToolTip event on the viewport is consumed, even with no bar hovered, so nothing
        // else shows a tooltip there.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept and reject end here, through the close button, Escape or the window's close.
void TournamentDialog::done(int result) {
    if (tournament_) {
        // The workers leave their battles at the next turn; what they counted is shown.
        tournament_->Cancel();
        // finishRun waits for the cancelled workers, then shows the partial tally, before the
        // dialog closes.
        finishRun();
    }
    saveSettings();
    QDialog::done(result);
}

// Copies the widgets' state into state_ on every call, but writes the file at most once, because
// written_ blocks the destructor's call after done().
void TournamentDialog::saveSettings() {
    const QRect bounds = BoundsToStore(this);
    state_.Bounds = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    state_.Battles = battlesEdit_->value();
    state_.Seed = seedEdit_->text().trimmed().toStdString();
    state_.Threads = threadsEdit_->value();
    // The second splitter pane is the chart, whose height becomes the stored chart height.
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2)
        state_.ChartHeight = sizes[1];
    const QList<int> widths = resultTable_->columnWidths();
    // Copies only as many widths as both state_ and the table hold.
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()) && i < widths.size(); ++i)
        state_.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    state_.SortColumn1 = resultTable_->sortColumn();
    state_.SortDir1 = resultTable_->sortDirection();
    if (written_ || settingsFile_.empty())
        return;
    written_ = true;
    // A write failure is reported through the dialogs with SettingsErrorText; written_ is already
    // set, so it is not retried.
    state_.Write(ProfileFile(settingsFile_), [this](const std::string& message) {
        dialogs_.error(this, SettingsErrorText(message));
    });
}

} // namespace veldramor::ui
