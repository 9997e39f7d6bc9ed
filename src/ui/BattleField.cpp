/*
 * Builds the battle dialog and hands the window to the battle engine as both its display and its
 * host, so the engine reports through the window's overrides and calls back into ProcessEvents and
 * SpeedPause between turns. Each showing reads the settings section and applies it through
 * applyState, and each close that goes through collects the widget state back and writes it,
 * unless no settings file was given. A battle and a restyling walk both run inside a handler of
 * this window, so done defers a close until they end, and the start handler or RestyleKind then
 * finishes it. Before tables, pane or state are read, flushDisplay brings pending cells, re-sorts
 * and message lines into the widgets.
 */
#include "BattleField.h"

#include "EnergyChart.h"
#include "ExportFile.h"
#include "Language.h"
#include "Stopwatch.h"
#include "UiText.h"
#include "battle/MessageKinds.h"
#include "settings/Profile.h"

#include <QAction>
#include <QEventLoop>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {

// A font set in pixels reports a point size of -1, so the size Qt resolved for it is used instead,
// kept at 1 or more.
int PointSize(const QFont& font) {
    if (font.pointSize() > 0)
        return font.pointSize();
    return std::max(1, QFontInfo(font).pointSize());
}

} // namespace

TBattleFieldFm::TBattleFieldFm(Dialogs& dialogs, TGroups& groups, IRandomSource& random,
                               BattleFieldOptions options, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), options_(std::move(options)) {
    // With no clock in the options, a steady clock owned by the window times the battles.
    IBattleClock* clock = options_.clock;
    if (!clock) {
        ownClock_ = std::make_unique<TSteadyClock>();
        clock = ownClock_.get();
    }
    // The casts pick the two private bases: the engine reports through IBattleDisplay and calls
    // back through IBattleHost.
    engine_ = std::make_unique<TBattleEngine>(groups_, static_cast<IBattleDisplay&>(*this), random,
                                              *clock, static_cast<IBattleHost&>(*this));
    // The widgets must exist before applyState and ButtonsChanged touch them.
    buildWindow();
    // Default message styles stand until the first showing reads the settings file.
    state_.MsgFont = DefaultMessageFonts();
    applyState();
    // At start only 戦闘開始 and Close are enabled, with Abort enabled only if a walk runs.
    ButtonsChanged(TBattleButtons::Idle);
}

TBattleFieldFm::~TBattleFieldFm() = default;

void TBattleFieldFm::buildWindow() {
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("BattleFieldFm"));
    setWindowTitle(tr("Battle Field"));
    setModal(true);
    setFont(PixelFont(FacePGothic(), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter1_ = new QSplitter(Qt::Vertical, this);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setHandleWidth(3);
    // Neither the tables nor the pane can be dragged down to nothing.
    splitter1_->setChildrenCollapsible(false);

    // Both tables sit above the splitter, so in group mode moving it keeps them equally high.
    tables_ = new TBattleTables(groups_, splitter1_);
    connect(tables_, &TBattleTables::coefficientsRequested, this,
            &TBattleFieldFm::coefficientsRequested);

    pane_ = new TMessagePane(splitter1_);
    pane_->setObjectName(QStringLiteral("RichEdit1"));
    pane_->setFont(PixelFont(FaceMincho(), 16));
    connect(pane_, &TMessagePane::rightReleased, this,
            [this](const QPoint& pos) { RichEdit1MouseUp(Qt::RightButton, pos); });
    splitter1_->addWidget(tables_);
    splitter1_->addWidget(pane_);
    // Only the pane grows with the window; the tables keep the height that showEvent gives them.
    splitter1_->setStretchFactor(0, 0);
    splitter1_->setStretchFactor(1, 1);

    panel1_ = new QWidget(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFixedHeight(30);
    panel1_->setFont(PixelFont(FacePGothic(), 16));
    auto* buttons = new QHBoxLayout(panel1_);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(4);
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, panel1_);
        b->setObjectName(QString::fromLatin1(name));
        // Off, so that Enter in the dialog does not press one of the buttons.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
        return b;
    };
    battleStartBtn_ = button(tr("戦闘開始"), "BattleStartBtn");
    pauseBtn_ = button(tr("Pause"), "PauseBtn");
    continueBtn_ = button(tr("Continue"), "ContinueBtn");
    abortBtn_ = button(tr("Abort"), "AbortBtn");
    btlSpeedTb_ = new QSlider(Qt::Horizontal, panel1_);
    btlSpeedTb_->setObjectName(QStringLiteral("BtlSpeedTb"));
    // The slider's value is the pause in milliseconds that SpeedPause reads before each message.
    btlSpeedTb_->setRange(0, BattleWindowSettings::kMaxBtlSpeed);
    btlSpeedTb_->setSingleStep(1);
    btlSpeedTb_->setPageStep(2);
    btlSpeedTb_->setTickPosition(QSlider::NoTicks);
    btlSpeedTb_->setFixedWidth(265);
    buttons->addWidget(btlSpeedTb_);
    closeBtn_ = button(tr("Close"), "CloseBtn");
    graphBtn_ = button(tr("グラフ"), "GraphBtn");
    // The controls of the design keep their room: at the design width and below, グラフ takes
    // what is left (the pane's context menu opens the chart as well).
    graphBtn_->setMinimumWidth(1);
    graphBtn_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    buttons->addStretch(1);

    connect(battleStartBtn_, &QPushButton::clicked, this, &TBattleFieldFm::BattleStartBtnClick);
    connect(pauseBtn_, &QPushButton::clicked, this, &TBattleFieldFm::PauseBtnClick);
    connect(continueBtn_, &QPushButton::clicked, this, &TBattleFieldFm::ContinueBtnClick);
    connect(abortBtn_, &QPushButton::clicked, this, &TBattleFieldFm::AbortBtnClick);
    connect(closeBtn_, &QPushButton::clicked, this, &TBattleFieldFm::CloseBtnClick);
    connect(graphBtn_, &QPushButton::clicked, this, &TBattleFieldFm::GraphBtnClick);
    connect(pane_, &TMessagePane::chartRequested, this, &TBattleFieldFm::GraphBtnClick);
    connect(pane_, &TMessagePane::saveLogRequested, this, &TBattleFieldFm::SaveLogClick);
    for (ReportTable* table : tables_->findChildren<ReportTable*>())
        table->setDialogs(&dialogs_);

    // 検索(CTRL+F)...: a menu item that is never shown; its shortcut works in the window.
    find1_ = new QAction(tr("検索(CTRL+F)..."), this);
    find1_->setObjectName(QStringLiteral("Find1"));
    find1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The action belongs to the window and sits in no menu, so its shortcut works wherever focus
    // is inside this window.
    find1_->setShortcutContext(Qt::WindowShortcut);
    addAction(find1_);
    connect(find1_, &QAction::triggered, this, &TBattleFieldFm::Find1Click);
    // ログを保存...: like the search, a shortcut of the window.
    saveLog_ = new QAction(tr("ログを保存(&S)..."), this);
    saveLog_->setObjectName(QStringLiteral("SaveLog1"));
    saveLog_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveLog_->setShortcutContext(Qt::WindowShortcut);
    addAction(saveLog_);
    connect(saveLog_, &QAction::triggered, this, &TBattleFieldFm::SaveLogClick);

    layout->addWidget(splitter1_, 1);
    layout->addWidget(panel1_);
}

// Only stored: the tables receive it at the next FormShow, so a change while the window is shown
// waits for the next showing.
void TBattleFieldFm::setListFont(const QFont& font, const QColor& color) {
    listFont_ = font;
    listColor_ = color;
    haveListFont_ = true;
}

// Joins the pane's and the tables' counters with the window's own event and pause counters.
BattleWindowTimings TBattleFieldFm::Timings() const {
    const MessagePaneTimings& text = pane_->timings();
    const BattleTablesTimings& tables = tables_->timings();
    BattleWindowTimings t;
    t.textSeconds = text.textSeconds;
    t.lines = text.lines;
    t.flushes = text.flushes;
    t.cellSeconds = tables.cellSeconds;
    t.sortSeconds = tables.sortSeconds;
    t.sorts = tables.sorts;
    t.sortsSkipped = tables.sortsSkipped;
    t.eventSeconds = eventSeconds_;
    t.eventRuns = eventRuns_;
    t.pauses = pauses_;
    return t;
}

void TBattleFieldFm::resetTimings() {
    pane_->resetTimings();
    tables_->resetTimings();
    eventSeconds_ = 0;
    eventRuns_ = 0;
    pauses_ = 0;
}

// --- Showing and closing ------------------------------------------------------------------

void TBattleFieldFm::setVisible(bool visible) {
    // FormShow runs only when a hidden window is shown, and before Qt makes it visible, so
    // settings are applied before the first paint and a repeated show does not reread them.
    if (visible && !isVisible())
        FormShow();
    QDialog::setVisible(visible);
}

void TBattleFieldFm::FormShow() {
    // A close deferred during an earlier showing must not fire in this one.
    closePending_ = false;
    readSettings();
    if (haveListFont_)
        tables_->setListFont(listFont_, listColor_);
    // The order matters: settings first, then the list font, then the engine refills the tables
    // and pane, and the flush writes all of it out.
    timeline_.Clear();
    engine_->Show();
    flushDisplay();
    if (chart_)
        chart_->reset();
}

void TBattleFieldFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The upper table's stored height; in group mode the lower table takes the same.
    const int total = splitter1_->height() - splitter1_->handleWidth();
    const int tables = groups_.GroupMode ? 2 : 1;
    const int tablesHeight = std::clamp(state_.Lv1Height, 0, std::max(0, total) / tables) * tables;
    splitter1_->setSizes({tablesHeight, std::max(0, total - tablesHeight)});
}

void TBattleFieldFm::done(int result) {
    // A battle or a restyling walk runs inside a handler of this window: the window closes when
    // it has ended.
    if (engine_->Running() || pane_->walking()) {
        // BattleStartBtnClick or RestyleKind calls done with this result once they return.
        closePending_ = true;
        closeResult_ = result;
        return;
    }
    closePending_ = false;
    // Settings are collected while the window is still visible, so the upper table's real height
    // is stored.
    FormClose();
    if (chart_)
        chart_->hide();
    QDialog::done(result);
}

void TBattleFieldFm::FormClose() {
    // Pending cells, re-sorts and lines are applied first, so the collected widths and sort state
    // are the current ones.
    flushDisplay();
    collectState();
    // With no settings file the state is still collected into state_, only not written.
    if (options_.settingsFile.empty())
        return;
    const ProfileFile profile(options_.settingsFile);
    state_.Write(profile, [this](const std::string& message) {
        dialogs_.error(this, SettingsErrorText(message));
    });
}

void TBattleFieldFm::readSettings() {
    // Without a file only these four fields are reset; bounds, widths, table height and speed keep
    // the values state_ already holds.
    if (options_.settingsFile.empty()) {
        state_.MsgFont = DefaultMessageFonts();
        state_.SortColumn1 = 0;
        state_.SortDir1 = 1;
        state_.MsgBackCol = 0;
    } else {
        const ProfileFile profile(options_.settingsFile);
        state_.Read(profile, [this](const std::string& message) {
            dialogs_.error(this, SettingsErrorText(message));
        });
    }
    applyState();
}

void TBattleFieldFm::applyState() {
    const BattleWindowSettings& s = state_;
    move(s.Bounds.Left, s.Bounds.Top);
    // The stored size is passed through WithinDesktop before the resize.
    resize(WithinDesktop(s.Bounds.Width, s.Bounds.Height));
    tables_->setColumnWidths(s.Lv1ColWidth);
    tables_->setSortState(s.SortColumn1, s.SortDir1);
    btlSpeedTb_->setValue(s.BtlSpeed);
    pane_->setBackground(s.MsgBackCol);
    pane_->setStyles(s.MsgFont);
}

void TBattleFieldFm::collectState() {
    BattleWindowSettings& s = state_;
    s.Bounds.Left = pos().x();
    s.Bounds.Top = pos().y();
    s.Bounds.Width = geometry().width();
    s.Bounds.Height = geometry().height();
    // A hidden window keeps the stored table height rather than the table's current one.
    if (isVisible())
        s.Lv1Height = tables_->upper()->height();
    const QList<int> widths = tables_->columnWidths();
    // Copies up to the shorter of the two: with 8 stored widths and 10 columns only the first 8
    // are taken, and extra stored widths keep their old values.
    for (int i = 0; i < static_cast<int>(s.Lv1ColWidth.size()) && i < widths.size(); ++i)
        s.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    s.SortColumn1 = tables_->sortColumn();
    s.SortDir1 = tables_->sortDirection();
    s.BtlSpeed = btlSpeedTb_->value();
}

// --- Buttons --------------------------------------------------------------------------------

void TBattleFieldFm::BattleStartBtnClick() {
    // Events run inside Start, so a second click arriving during a battle would otherwise start a
    // battle inside the first.
    if (engine_->Running())
        return;
    events_.Restart();
    timeline_.Clear();
    if (chart_)
        chart_->reset();
    try {
        // Returns only after the battle has ended or been aborted, having called ProcessEvents and
        // SpeedPause along the way.
        engine_->Start();
    } catch (const TRandomsExhausted&) {
        // Only a replayed list of numbers runs out: the battle stays where it stood.
        ButtonsChanged(TBattleButtons::Idle);
    }
    flushDisplay();
    // The chart catches up once the battle has returned control to the window.
    if (chart_)
        QTimer::singleShot(0, chart_, &TEnergyChartFm::fitTurns);
    // A close requested during the battle happens here, unless a restyling walk begun meanwhile
    // still runs; RestyleKind finishes it then.
    if (closePending_ && !pane_->walking())
        done(closeResult_);
}

void TBattleFieldFm::PauseBtnClick() {
    engine_->Pause();
}

void TBattleFieldFm::ContinueBtnClick() {
    engine_->Continue();
}

void TBattleFieldFm::AbortBtnClick() {
    // One button stops whatever runs: the restyling walk and the battle.
    if (pane_->walking())
        pane_->stopWalk();
    engine_->Abort();
    if (speedLoop_)
        speedLoop_->quit();
}

void TBattleFieldFm::CloseBtnClick() {
    reject();
}

void TBattleFieldFm::ButtonsChanged(TBattleButtons state) {
    const bool idle = state == TBattleButtons::Idle;
    battleStartBtn_->setEnabled(idle);
    pauseBtn_->setEnabled(state == TBattleButtons::Running);
    continueBtn_->setEnabled(state == TBattleButtons::Paused);
    // Abort also stays enabled while a restyling walk runs with no battle, because it stops the
    // walk too.
    abortBtn_->setEnabled(!idle || pane_->walking());
    closeBtn_->setEnabled(true);
    // Reaching idle writes out whatever the finished battle left collected.
    if (idle)
        flushDisplay();
}

void TBattleFieldFm::ColumnClick(int column) {
    tables_->columnClick(column);
}

void TBattleFieldFm::flushDisplay() {
    // Cells and order first: a re-sort matters only when the battle changes the sort column.
    tables_->flush();
    pane_->flush();
}

// --- Events and pacing ----------------------------------------------------------------------

void TBattleFieldFm::runEvents() {
    // Flushed first, so the repaint among the events shows the latest lines and cells.
    flushDisplay();
    const Stopwatch watch(eventSeconds_);
    events_.Run();
    ++eventRuns_;
}

void TBattleFieldFm::ProcessEvents() {
    // Paused, events run at every turn and block until something arrives; running, they run only
    // when the pacing says they are due.
    if (engine_->PauseFlag()) {
        // Paused: wait for the next event (Continue, Abort, a repaint) instead of spinning.
        flushDisplay();
        events_.Run(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    if (events_.Due())
        runEvents();
}

void TBattleFieldFm::SpeedPause() {
    const int ms = btlSpeedTb_->value();
    // At 0 there is no pause at all, and none is counted.
    if (ms <= 0)
        return;
    // Show what was written so far, then wait with the window alive.
    flushDisplay();
    // The abort flag is checked again after the signal, since a receiver of speedPauseBegun may
    // abort the battle.
    if (engine_->AbortFlag())
        return;
    ++pauses_;
    Q_EMIT speedPauseBegun();
    if (engine_->AbortFlag())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The previous loop is kept and put back, so with nested pauses Abort always quits the
    // innermost one.
    QEventLoop* outer = speedLoop_;
    speedLoop_ = &loop;
    timer.start(ms);
    loop.exec();
    speedLoop_ = outer;
    // The nested loop has run window events, so the pacing is told they have just run.
    events_.Ran();
}

// --- Right click on the pane ----------------------------------------------------------------

void TBattleFieldFm::RichEdit1MouseUp(Qt::MouseButton button, const QPoint& viewportPos) {
    // No restyling or colour choice is offered while a walk is already running.
    if (button != Qt::RightButton || pane_->walking())
        return;
    flushDisplay();
    const int line = pane_->selectLineAt(viewportPos);
    if (line >= 0) {
        const int kind = KindOf(pane_->lineBytes(static_cast<size_t>(line)));
        // Lines of no kind have no style to change, so a click on one does nothing.
        if (kind == 0)
            return;
        // Kinds start at 1; MsgFont index 0 holds kind 1.
        const MessageFontStyle& current = state_.MsgFont[static_cast<size_t>(kind - 1)];
        const std::optional<StyledFontChoice> choice =
            dialogs_.chooseStyledFont(this, StyledFontChoice{MessageFormat(current).font(),
                                                             WinColorToQColor(current.FontColor)});
        if (choice)
            RestyleKind(kind, *choice);
        return;
    }
    // A click below the last line chooses the pane's background colour instead.
    const std::optional<QColor> color =
        dialogs_.chooseColor(this, WinColorToQColor(state_.MsgBackCol));
    if (!color)
        return;
    state_.MsgBackCol = QColorToWinColor(*color);
    pane_->setBackground(state_.MsgBackCol);
}

void TBattleFieldFm::RestyleKind(int kind, const StyledFontChoice& choice) {
    // Kinds outside 1..kMsgKindCount are ignored, and a walk never starts inside another.
    if (kind < 1 || kind > kMsgKindCount || pane_->walking())
        return;
    flushDisplay();
    MessageFontStyle style;
    style.FontName = choice.font.family().toStdString();
    style.FontSize = PointSize(choice.font);
    style.FontColor = QColorToWinColor(choice.color);
    style.FontStyle = FontStyleBits(choice.font);
    const std::string keyword = MsgFontDefaults()[static_cast<size_t>(kind)].Keyword;

    // Abort is enabled for the walk even when no battle runs.
    abortBtn_->setEnabled(true);
    // The walk has a pace of its own: a battle below it waits until it has ended.
    TPacedEvents walkEvents(events_.Interval());
    // The kind's style is kept only when the walk returns true; the styles are then applied to the
    // pane as a whole.
    if (pane_->restyleLines(keyword, MessageFormat(style), walkEvents)) {
        state_.MsgFont[static_cast<size_t>(kind - 1)] = style;
        pane_->setStyles(state_.MsgFont);
    }
    // A battle that still runs keeps its Abort button.
    abortBtn_->setEnabled(engine_->Running());
    if (closePending_ && !engine_->Running())
        done(closeResult_);
}

// --- Exports --------------------------------------------------------------------------------

void TBattleFieldFm::GraphBtnClick() {
    // Made on first use and parented to this window, so it is destroyed with it; the timeline it
    // draws is the window's.
    if (!chart_)
        chart_ = new TEnergyChartFm(dialogs_, groups_, timeline_, this);
    if (engine_->Running())
        chart_->updateChart();
    else
        chart_->fitTurns();
    chart_->show();
    chart_->raise();
    chart_->activateWindow();
}

bool TBattleFieldFm::SaveLogClick() {
    flushDisplay();
    const std::optional<QString> path =
        AskExportFile(dialogs_, this, tr("ログを保存"),
                      tr("HTML ファイル (*.html)|*.html|テキスト ファイル (*.txt)|*.txt"),
                      {QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("txt")});
    if (!path)
        return false;
    // Only a .txt ending, in any case, gives plain text: "log.TXT" is saved as text, anything else
    // as HTML titled with the window's title.
    const bool text = path->endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    return SaveExportFile(dialogs_, this, *path,
                          text ? pane_->plainText() : pane_->htmlText(windowTitle()));
}

// --- Search ---------------------------------------------------------------------------------

void TBattleFieldFm::Find1Click() {
    // The previous key is offered again, input is limited to 255 characters, and a cancel leaves
    // the stored key unchanged.
    const std::optional<QString> key =
        dialogs_.inputText(this, tr("検索"), tr("検索キーを入力して下さい。"), searchKey_, 255);
    if (!key)
        return;
    searchKey_ = *key;
    // The tables are flushed first, so the search sees the current cells and order.
    flushDisplay();
    tables_->search(searchKey_);
}

} // namespace veldramor::ui
