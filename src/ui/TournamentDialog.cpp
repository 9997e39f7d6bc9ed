#include "TournamentDialog.h"

#include "ExportFile.h"
#include "UiText.h"
#include "app/TournamentTable.h"
#include "battle/CellValue.h"
#include "settings/Profile.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

namespace veldramor::ui {

namespace {

// How often the window looks at the workers' progress.
constexpr int kPollMs = 50;
constexpr int kProgressSteps = 1000;

QString KindText(const OutcomeRow& row) {
    switch (row.What) {
    case OutcomeRow::Kind::Warrior:
        return row.Side == 2 ? QStringLiteral("B") : QStringLiteral("A");
    case OutcomeRow::Kind::Group:
        return row.Side == 2 ? TournamentDialog::tr("団体B") : TournamentDialog::tr("団体A");
    case OutcomeRow::Kind::Tie:
        return TournamentDialog::tr("引き分け");
    case OutcomeRow::Kind::Unended:
        break;
    }
    return TournamentDialog::tr("未決着");
}

} // namespace

int TournamentDialog::rowCompare(const ReportRow& a, const ReportRow& b, int column) {
    if (column == TourCol::Kind || column == TourCol::ID || column == TourCol::Handle)
        return LocaleCompare(a.cells.value(column), b.cells.value(column));
    if (column > TourCol::Handle && column < TourCol::Count)
        return CellValueCompare(b.key(column), a.key(column));
    return 0;
}

TournamentDialog::TournamentDialog(Dialogs& dialogs, const BattleGroups& groups,
                                   std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), settingsFile_(std::move(settingsFile)) {
    setObjectName(QStringLiteral("tournamentDialog"));
    setWindowTitle(tr("トーナメント"));
    setModal(true);
    if (!settingsFile_.empty())
        state_.Read(ProfileFile(settingsFile_));

    auto* layout = new QVBoxLayout(this);

    // The roster, the three values and the buttons.
    const int countA = static_cast<int>(groups_.BattleList[1].size());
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
    battlesEdit_->setRange(1, static_cast<int>(kTournamentMaxBattles));
    battlesEdit_->setGroupSeparatorShown(true);
    battlesEdit_->setValue(state_.Battles);
    form->addRow(tr("戦闘数(&N):"), battlesEdit_);
    seedEdit_ = new QLineEdit(this);
    seedEdit_->setObjectName(QStringLiteral("seedEdit"));
    seedEdit_->setPlaceholderText(tr("空欄なら時刻から"));
    seedEdit_->setMaxLength(20);
    seedEdit_->setText(QString::fromStdString(state_.Seed));
    form->addRow(tr("シード(&S):"), seedEdit_);
    threadsEdit_ = new QSpinBox(this);
    threadsEdit_->setObjectName(QStringLiteral("threadsEdit"));
    threadsEdit_->setRange(0, TournamentDialogSettings::kMaxThreads);
    threadsEdit_->setSpecialValueText(tr("コア数 (%1)").arg(TournamentThreads(0, UINT64_MAX)));
    threadsEdit_->setValue(state_.Threads);
    form->addRow(tr("スレッド数(&T):"), threadsEdit_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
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
    QList<ReportColumn> columns = ReportColumns(TournamentColumns(), state_.Lv1ColWidth);
    for (int c = TourCol::Wins; c < TourCol::Count; ++c)
        columns[c].key = ReportColumn::Key::UserDecimal;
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
    resultTable_->setCompare(&TournamentDialog::rowCompare);
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()); ++i)
        resultTable_->setColumnWidth(i,
                                     ColumnWidthWithin(state_.Lv1ColWidth[static_cast<size_t>(i)]));
    resultTable_->setSortState(state_.SortColumn1, state_.SortDir1);
    chartView_ = new QChartView(splitter_);
    chartView_->setObjectName(QStringLiteral("chartView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->chart()->legend()->hide();
    chartView_->chart()->setTitle(tr("勝率と95%信頼区間"));
    splitter_->addWidget(resultTable_);
    splitter_->addWidget(chartView_);
    layout->addWidget(splitter_, 1);

    const QSize size = WithinDesktop(state_.Bounds.Width, state_.Bounds.Height);
    move(state_.Bounds.Left, state_.Bounds.Top);
    resize(size);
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
    setRunning(false);
}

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
    saveTableButton_->setEnabled(!running && resultTable_->reportModel()->rowCount() > 0);
    saveChartButton_->setEnabled(!running && resultTable_->reportModel()->rowCount() > 0);
}

void TournamentDialog::start() {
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
        if (!ok || !seedText.front().isDigit()) {
            dialogs_.error(this, tr("シードは 0 から 18446744073709551615 までの整数です。"));
            seedEdit_->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    options.Threads = static_cast<unsigned>(threadsEdit_->value());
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
    progressBar_->setValue(static_cast<int>(done * kProgressSteps / std::max<uint64_t>(total, 1)));
    statusLabel_->setText(tr("%1 / %2 戦").arg(done).arg(total));
    if (tournament_->Finished())
        finishRun();
}

void TournamentDialog::finishRun() {
    timer_->stop();
    tournament_->Wait();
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
    if (!run->Cancelled())
        progressBar_->setValue(kProgressSteps);
    setRunning(false);
}

void TournamentDialog::showResults(const TournamentTally& tally) {
    shown_ = tally.Battles;
    const std::vector<OutcomeRow> rows = TournamentRows(groups_, tally);
    ReportTableModel* model = resultTable_->reportModel();
    model->clear();
    const char separator = UserDecimalSeparator();
    for (const OutcomeRow& row : rows) {
        const auto cells = TournamentRowCells(row, separator);
        QStringList shown;
        for (int c = 0; c < TourCol::Count; ++c) {
            if (c == TourCol::Kind)
                shown.append(KindText(row));
            else if (c == TourCol::ID || c == TourCol::Handle)
                shown.append(FromSjis(cells[static_cast<size_t>(c)]));
            else
                shown.append(QString::fromLatin1(cells[static_cast<size_t>(c)]));
        }
        model->appendRow(shown);
    }
    resultTable_->sortNow();

    // The chart: a bar per warrior (and per group) with its interval drawn over it.
    QChart* chart = chartView_->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    auto* bars = new QBarSet(tr("勝率%"));
    QStringList categories;
    std::set<QString> seen;
    std::vector<std::pair<double, double>> intervals;
    for (const OutcomeRow& row : rows) {
        if (row.What != OutcomeRow::Kind::Warrior && row.What != OutcomeRow::Kind::Group)
            continue;
        QString name = row.Warrior ? FromSjis(row.Warrior->Member->Handle) : KindText(row);
        if (!seen.insert(name).second && row.Warrior)
            name += QStringLiteral(" (") + FromSjis(row.Warrior->Member->ID) + QLatin1Char(')');
        seen.insert(name);
        categories.append(name);
        const bool rated = !std::isnan(row.Rate);
        bars->append(rated ? row.Rate * 100.0 : 0.0);
        intervals.emplace_back(rated ? row.Interval.Low * 100.0 : 0.0,
                               rated ? row.Interval.High * 100.0 : 0.0);
    }
    auto* series = new QBarSeries;
    series->append(bars);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, 100);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTitleText(tr("勝率%"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    QPen pen(Qt::black);
    pen.setWidth(2);
    for (size_t i = 0; i < intervals.size(); ++i) {
        auto* line = new QLineSeries;
        line->setPen(pen);
        const double x = static_cast<double>(i);
        line->append(x, intervals[i].first);
        line->append(x, intervals[i].second);
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
}

bool TournamentDialog::saveTable() {
    const std::optional<QString> path = dialogs_.saveFileName(
        this, {tr("表を保存"), tr("CSV ファイル (*.csv)|*.csv"), QStringLiteral("tournament.csv")});
    if (!path)
        return false;
    // The table as every table saves itself: captions, then the rows as shown.
    return SaveExportFile(dialogs_, this, *path, resultTable_->csvText());
}

bool TournamentDialog::saveChart() {
    return SaveChartImage(dialogs_, this, chartView_, tr("グラフを保存"), tr("勝率と95%信頼区間"),
                          QStringLiteral("tournament.png"));
}

void TournamentDialog::done(int result) {
    if (tournament_) {
        // The workers leave their battles at the next turn; what they counted is shown.
        tournament_->Cancel();
        finishRun();
    }
    saveSettings();
    QDialog::done(result);
}

void TournamentDialog::saveSettings() {
    state_.Bounds = {geometry().left(), geometry().top(), geometry().width(), geometry().height()};
    state_.Battles = battlesEdit_->value();
    state_.Seed = seedEdit_->text().trimmed().toStdString();
    state_.Threads = threadsEdit_->value();
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2)
        state_.ChartHeight = sizes[1];
    const QList<int> widths = resultTable_->columnWidths();
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()) && i < widths.size(); ++i)
        state_.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    state_.SortColumn1 = resultTable_->sortColumn();
    state_.SortDir1 = resultTable_->sortDirection();
    if (written_ || settingsFile_.empty())
        return;
    written_ = true;
    state_.Write(ProfileFile(settingsFile_), [this](const std::string& message) {
        dialogs_.error(this, QString::fromStdString(message));
    });
}

} // namespace veldramor::ui
