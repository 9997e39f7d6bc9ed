/*
 * Hosts one battle engine and shows what it reports. The window is the engine's display and its
 * host, so the engine calls back into it for rows, cells, messages, button states, energy levels,
 * event runs and speed pauses. Updates are buffered in the tables and the pane and written by
 * flushDisplay, which runs before events run, before a pause, when the buttons go idle, and before
 * anything reads the pane or the tables. Settings are read into state_ and applied at each
 * showing, then collected and written at each close. A close asked for while a battle or a
 * restyling walk runs is deferred: done records the result, and the handler that was running calls
 * done again once it ends.
 */
#include "BattleWindow.h"

#include "EnergyChartWindow.h"
#include "ExportFile.h"
#include "Language.h"
#include "ScreenPlacement.h"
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

// The speed bar's designed width; fitToScreen shrinks it to no less than 60 pixels.
constexpr int kSpeedBarWidth = 265;

} // namespace

namespace {

// A font sized in pixels reports a point size of -1, so the size resolved by QFontInfo is used
// instead, never below 1.
int PointSize(const QFont& font) {
    if (font.pointSize() > 0)
        return font.pointSize();
    return std::max(1, QFontInfo(font).pointSize());
}

// Battles are told in the language of the interface in use when they start.
MessageLanguage BattleLanguage() {
    // Every interface language other than English tells battles in Japanese.
    return InterfaceLanguage() == UiLanguage::English ? MessageLanguage::English
                                                      : MessageLanguage::Japanese;
}

} // namespace

BattleWindow::BattleWindow(Dialogs& dialogs, BattleGroups& groups, IRandomSource& random,
                           BattleFieldOptions options, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), options_(std::move(options)) {
    IBattleClock* clock = options_.clock;
    // Without a clock in the options, the window owns a steady clock. ownClock_ is declared before
    // engine_, so it is destroyed after the engine.
    if (!clock) {
        ownClock_ = std::make_unique<SteadyClock>();
        clock = ownClock_.get();
    }
    // The casts pick the privately inherited display and host interfaces of this window.
    engine_ = std::make_unique<BattleEngine>(groups_, static_cast<IBattleDisplay&>(*this), random,
                                             *clock, static_cast<IBattleHost&>(*this));
    // buildWindow comes first because applyState writes into the tables, speed bar and pane it
    // creates.
    buildWindow();
    state_.MsgFont = DefaultMessageFonts();
    applyState();
    ButtonsChanged(BattleButtons::Idle);
}

BattleWindow::~BattleWindow() = default;

void BattleWindow::buildWindow() {
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("battleWindow"));
    setWindowTitle(tr("Battle Field"));
    setModal(true);
    setFont(PixelFont(FacePGothic(), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setHandleWidth(3);
    // The splitter cannot drag either the tables or the pane down to nothing.
    splitter_->setChildrenCollapsible(false);

    // Both tables sit above the splitter, so in group mode moving it keeps them equally high.
    tables_ = new BattleTables(groups_, splitter_);
    connect(tables_, &BattleTables::coefficientsRequested, this,
            &BattleWindow::coefficientsRequested);

    pane_ = new MessagePane(splitter_);
    pane_->setObjectName(QStringLiteral("messagePane"));
    pane_->setFont(PixelFont(FaceMincho(), 16));
    connect(pane_, &MessagePane::rightReleased, this,
            [this](const QPoint& pos) { messagePaneMouseReleased(Qt::RightButton, pos); });
    splitter_->addWidget(tables_);
    splitter_->addWidget(pane_);
    // Only the pane grows with the window; showEvent sets the tables' height from the stored
    // Lv1Height.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);

    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName(QStringLiteral("buttonPanel"));
    buttonPanel_->setFixedHeight(30);
    buttonPanel_->setFont(PixelFont(FacePGothic(), 16));
    auto* buttons = new QHBoxLayout(buttonPanel_);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(4);
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, buttonPanel_);
        b->setObjectName(QString::fromLatin1(name));
        // No button is default or auto-default, so Enter in the dialog presses none of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
        return b;
    };
    startBattleButton_ = button(tr("戦闘開始"), "startBattleButton");
    pauseButton_ = button(tr("Pause"), "pauseButton");
    continueButton_ = button(tr("Continue"), "continueButton");
    abortButton_ = button(tr("Abort"), "abortButton");
    speedBar_ = new QSlider(Qt::Horizontal, buttonPanel_);
    speedBar_->setObjectName(QStringLiteral("speedBar"));
    // The value is the wait in milliseconds that SpeedPause reads before each message.
    speedBar_->setRange(0, BattleWindowSettings::kMaxBtlSpeed);
    speedBar_->setSingleStep(1);
    speedBar_->setPageStep(2);
    speedBar_->setTickPosition(QSlider::NoTicks);
    speedBar_->setFixedWidth(kSpeedBarWidth);
    buttons->addWidget(speedBar_);
    closeButton_ = button(tr("Close"), "closeButton");
    graphButton_ = button(tr("グラフ"), "graphButton");
    // The controls of the design keep their room: at the design width and below, グラフ takes
    // what is left (the pane's context menu opens the chart as well).
    graphButton_->setMinimumWidth(1);
    graphButton_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The stretch after the last button keeps the row packed to the left.
    buttons->addStretch(1);

    connect(startBattleButton_, &QPushButton::clicked, this, &BattleWindow::startBattle);
    connect(pauseButton_, &QPushButton::clicked, this, &BattleWindow::pauseBattle);
    connect(continueButton_, &QPushButton::clicked, this, &BattleWindow::continueBattle);
    connect(abortButton_, &QPushButton::clicked, this, &BattleWindow::requestAbort);
    connect(closeButton_, &QPushButton::clicked, this, &BattleWindow::closeWindow);
    connect(graphButton_, &QPushButton::clicked, this, &BattleWindow::showEnergyChart);
    connect(pane_, &MessagePane::chartRequested, this, &BattleWindow::showEnergyChart);
    connect(pane_, &MessagePane::saveLogRequested, this, &BattleWindow::saveMessages);
    // Both tables are found as children of BattleTables and get the dialogs object.
    for (ReportTable* table : tables_->findChildren<ReportTable*>())
        table->setDialogs(&dialogs_);

    // 検索(CTRL+F)...: a menu item that is never shown; its shortcut works in the window.
    findAction_ = new QAction(tr("検索(CTRL+F)..."), this);
    findAction_->setObjectName(QStringLiteral("findAction"));
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // WindowShortcut lets the key work anywhere in this window, since the action sits in no menu.
    findAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(findAction_);
    connect(findAction_, &QAction::triggered, this, &BattleWindow::findWarrior);
    // ログを保存...: like the search, a shortcut of the window.
    saveMessagesAction_ = new QAction(tr("ログを保存(&S)..."), this);
    saveMessagesAction_->setObjectName(QStringLiteral("saveMessagesAction"));
    saveMessagesAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveMessagesAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(saveMessagesAction_);
    connect(saveMessagesAction_, &QAction::triggered, this, &BattleWindow::saveMessages);

    // The splitter takes all spare height; the button panel keeps its fixed 30 pixels.
    layout->addWidget(splitter_, 1);
    layout->addWidget(buttonPanel_);
}

void BattleWindow::setListFont(const QFont& font, const QColor& color) {
    // Only stored here; prepareShowing hands it to the tables, so it takes effect at the next
    // showing.
    listFont_ = font;
    listColor_ = color;
    haveListFont_ = true;
}

BattleWindowTimings BattleWindow::timings() const {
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

void BattleWindow::resetTimings() {
    pane_->resetTimings();
    tables_->resetTimings();
    eventSeconds_ = 0;
    eventRuns_ = 0;
    pauses_ = 0;
}

// --- Showing and closing ------------------------------------------------------------------

void BattleWindow::setVisible(bool visible) {
    // Settings are read only when the window goes from hidden to shown, not at a repeated show.
    if (visible && !isVisible())
        prepareShowing();
    QDialog::setVisible(visible);
}

void BattleWindow::prepareShowing() {
    closePending_ = false;
    // Settings come first so the tables get their widths and sort state; the list font then goes
    // on top, and flushDisplay writes at once whatever the engine's Show reported.
    readSettings();
    if (haveListFont_)
        tables_->setListFont(listFont_, listColor_);
    // The record starts empty for each showing, and so does the chart.
    timeline_.Clear();
    engine_->Show();
    flushDisplay();
    if (energyChart_)
        energyChart_->reset();
}

void BattleWindow::fitToScreen() {
    // The speed bar keeps its designed width unless the screen is narrower than the window can
    // be: then it gives up what is missing, so that the buttons after it stay reachable.
    speedBar_->setFixedWidth(kSpeedBarWidth);
    const int frame = frameGeometry().width() - geometry().width();
    // Example: a minimum width of 900, a frame of 16 and an available width of 850 leave 66
    // missing, so the bar becomes 265 - 66 = 199 pixels.
    const int missing = minimumSizeHint().width() + frame - AvailableAreaFor(this).width();
    if (missing <= 0)
        return;
    speedBar_->setFixedWidth(std::max(60, kSpeedBarWidth - missing));
    // Layouts are activated so the narrower bar applies before KeepOnScreen places the window.
    buttonPanel_->layout()->activate();
    layout()->activate();
    KeepOnScreen(this);
}

void BattleWindow::showEvent(QShowEvent* event) {
    fitToScreen();
    QDialog::showEvent(event);
    // The upper table's stored height; in group mode the lower table takes the same.
    const int total = splitter_->height() - splitter_->handleWidth();
    const int tables = groups_.GroupMode ? 2 : 1;
    const int tablesHeight = std::clamp(state_.Lv1Height, 0, std::max(0, total) / tables) * tables;
    splitter_->setSizes({tablesHeight, std::max(0, total - tablesHeight)});
}

void BattleWindow::done(int result) {
    // A battle or a restyling walk runs inside a handler of this window: the window closes when
    // it has ended.
    if (engine_->Running() || pane_->walking()) {
        // The handler that is running sees closePending_ when it returns and calls done with this
        // result.
        closePending_ = true;
        closeResult_ = result;
        return;
    }
    closePending_ = false;
    // Settings are written only when the close actually happens.
    writeSettingsOnClose();
    if (energyChart_)
        energyChart_->hide();
    QDialog::done(result);
}

void BattleWindow::writeSettingsOnClose() {
    // Pending cells and re-sorts are applied before the state is collected.
    flushDisplay();
    collectState();
    // With no settings file, the state is still collected but nothing is written.
    if (options_.settingsFile.empty())
        return;
    const ProfileFile profile(options_.settingsFile);
    state_.Write(profile, [this](const std::string& message) {
        dialogs_.error(this, SettingsErrorText(message));
    });
}

void BattleWindow::readSettings() {
    // With no file, the fonts, sort state and background return to fixed defaults; bounds, widths,
    // height and speed keep what state_ already holds.
    if (options_.settingsFile.empty()) {
        state_.MsgFont = DefaultMessageFonts();
        state_.SortColumn1 = 0;
        state_.SortDir1 = 1;
        state_.MsgBackCol = 0;
    } else {
        const ProfileFile profile(options_.settingsFile);
        // Each read error is reported through the dialogs.
        state_.Read(profile, [this](const std::string& message) {
            dialogs_.error(this, SettingsErrorText(message));
        });
    }
    applyState();
}

void BattleWindow::applyState() {
    const BattleWindowSettings& s = state_;
    PlaceAtStoredBounds(this, {s.Bounds.Left, s.Bounds.Top, s.Bounds.Width, s.Bounds.Height});
    tables_->setColumnWidths(s.Lv1ColWidth);
    tables_->setSortState(s.SortColumn1, s.SortDir1);
    speedBar_->setValue(s.BtlSpeed);
    pane_->setBackground(s.MsgBackCol);
    pane_->setStyles(s.MsgFont);
}

void BattleWindow::collectState() {
    BattleWindowSettings& s = state_;
    const QRect bounds = BoundsToStore(this);
    s.Bounds = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    // A hidden window keeps the stored height rather than reading its table.
    if (isVisible())
        s.Lv1Height = tables_->upper()->height();
    const QList<int> widths = tables_->columnWidths();
    // Copies as many widths as both lists have; any stored widths beyond the table's list stay as
    // they were.
    for (int i = 0; i < static_cast<int>(s.Lv1ColWidth.size()) && i < widths.size(); ++i)
        s.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    s.SortColumn1 = tables_->sortColumn();
    s.SortDir1 = tables_->sortDirection();
    s.BtlSpeed = speedBar_->value();
}

// --- Buttons --------------------------------------------------------------------------------

void BattleWindow::startBattle() {
    // Ignored while a battle runs, including a click that comes in through the events the battle
    // itself runs.
    if (engine_->Running())
        return;
    events_.restart();
    timeline_.Clear();
    if (energyChart_)
        energyChart_->reset();
    // The engine and the pane get the same language, read once per battle.
    const MessageLanguage language = BattleLanguage();
    engine_->SetLanguage(language);
    pane_->setLineLanguage(language);
    try {
        // The whole battle runs inside this call; ProcessEvents and SpeedPause let window events
        // in between turns.
        engine_->Start();
    } catch (const RandomsExhausted&) {
        // Only a replayed list of numbers runs out: the battle stays where it stood.
        ButtonsChanged(BattleButtons::Idle);
    }
    // Writes what the last turns reported, whether the battle ended or stopped on exhausted
    // numbers.
    flushDisplay();
    // The chart catches up once the battle has returned control to the window.
    if (energyChart_)
        QTimer::singleShot(0, energyChart_, &EnergyChartWindow::fitTurns);
    // A close asked for during the battle happens now, unless a restyling walk started within the
    // battle still runs; restyleKind then closes the window when the walk ends.
    if (closePending_ && !pane_->walking())
        done(closeResult_);
}

void BattleWindow::pauseBattle() {
    engine_->Pause();
}

void BattleWindow::continueBattle() {
    engine_->Continue();
}

void BattleWindow::requestAbort() {
    // One button stops whatever runs: the restyling walk and the battle.
    if (pane_->walking())
        pane_->stopWalk();
    // Abort goes to the engine even when only a walk was running.
    engine_->Abort();
    // Quitting the nested loop ends a speed pause at once instead of waiting for its timer.
    if (speedLoop_)
        speedLoop_->quit();
}

void BattleWindow::closeWindow() {
    reject();
}

void BattleWindow::ButtonsChanged(BattleButtons state) {
    const bool idle = state == BattleButtons::Idle;
    startBattleButton_->setEnabled(idle);
    pauseButton_->setEnabled(state == BattleButtons::Running);
    continueButton_->setEnabled(state == BattleButtons::Paused);
    // Abort also stays enabled for a restyling walk that runs while no battle does.
    abortButton_->setEnabled(!idle || pane_->walking());
    closeButton_->setEnabled(true);
    // Going idle writes the display, so the final lines and cells show.
    if (idle)
        flushDisplay();
}

void BattleWindow::sortByColumn(int column) {
    tables_->columnClick(column);
}

void BattleWindow::flushDisplay() {
    // Cells and order first: a re-sort matters only when the battle changes the sort column.
    tables_->flush();
    pane_->flush();
}

// --- Events and pacing ----------------------------------------------------------------------

void BattleWindow::runEvents() {
    // Writes the display before events run, so any repaint among them shows the newest lines and
    // cells.
    flushDisplay();
    // eventSeconds_ counts only the events, since the stopwatch starts after the flush.
    const Stopwatch watch(eventSeconds_);
    events_.run();
    ++eventRuns_;
}

void BattleWindow::ProcessEvents() {
    if (engine_->PauseFlag()) {
        // Paused: wait for the next event (Continue, Abort, a repaint) instead of spinning.
        flushDisplay();
        // WaitForMoreEvents blocks until an event arrives, so the engine calls again after each
        // event while it is paused.
        events_.run(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    // When not paused, events run only once the pacer's interval has passed.
    if (events_.due())
        runEvents();
}

void BattleWindow::SpeedPause() {
    const int ms = speedBar_->value();
    // A value of 0 means no pause and no flush.
    if (ms <= 0)
        return;
    // Show what was written so far, then wait with the window alive.
    flushDisplay();
    if (engine_->AbortFlag())
        return;
    ++pauses_;
    Q_EMIT speedPauseBegun();
    // A slot connected to speedPauseBegun may have aborted, so the flag is checked again before
    // waiting.
    if (engine_->AbortFlag())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The outer pointer is saved and restored, so a pause nested inside another one hands
    // requestAbort the outer loop again when it ends.
    QEventLoop* outer = speedLoop_;
    speedLoop_ = &loop;
    timer.start(ms);
    loop.exec();
    speedLoop_ = outer;
    // The nested loop processed events, so the pacer is told that events have just run.
    events_.ran();
}

// --- Right click on the pane ----------------------------------------------------------------

void BattleWindow::messagePaneMouseReleased(Qt::MouseButton button, const QPoint& viewportPos) {
    // Ignored while a walk runs, so a second restyle cannot start inside the first.
    if (button != Qt::RightButton || pane_->walking())
        return;
    flushDisplay();
    // A negative result means there is no line at the point, which leads to the background colour
    // choice instead.
    const int line = pane_->selectLineAt(viewportPos);
    if (line >= 0) {
        const int kind = pane_->lineKind(static_cast<size_t>(line));
        // Kind 0 has no entry in MsgFont, where kind k sits at index k - 1, so it offers no font
        // choice.
        if (kind == 0)
            return;
        const MessageFontStyle& current = state_.MsgFont[static_cast<size_t>(kind - 1)];
        const std::optional<StyledFontChoice> choice =
            dialogs_.chooseStyledFont(this, StyledFontChoice{MessageFormat(current).font(),
                                                             WinColorToQColor(current.FontColor)});
        if (choice)
            restyleKind(kind, *choice);
        return;
    }
    const std::optional<QColor> color =
        dialogs_.chooseColor(this, WinColorToQColor(state_.MsgBackCol));
    if (!color)
        return;
    // The colour is kept in the settings' integer form and converted again for the pane.
    state_.MsgBackCol = QColorToWinColor(*color);
    pane_->setBackground(state_.MsgBackCol);
}

void BattleWindow::restyleKind(int kind, const StyledFontChoice& choice) {
    // Refused for a kind outside 1 to kMsgKindCount or while another walk runs.
    if (kind < 1 || kind > kMsgKindCount || pane_->walking())
        return;
    flushDisplay();
    MessageFontStyle style;
    style.FontName = choice.font.family().toStdString();
    style.FontSize = PointSize(choice.font);
    style.FontColor = QColorToWinColor(choice.color);
    style.FontStyle = FontStyleBits(choice.font);

    // Abort is enabled for the walk even when no battle runs; afterwards the engine's state
    // decides it again.
    abortButton_->setEnabled(true);
    // The walk has a pace of its own: a battle below it waits until it has ended.
    PacedEvents walkEvents(events_.interval());
    // A false result from the walk leaves the stored style unchanged; a completed walk stores it,
    // and setStyles gives the pane the whole set.
    if (pane_->restyleLines(kind, MessageFormat(style), walkEvents)) {
        state_.MsgFont[static_cast<size_t>(kind - 1)] = style;
        pane_->setStyles(state_.MsgFont);
    }
    // A battle that still runs keeps its Abort button.
    abortButton_->setEnabled(engine_->Running());
    // A close asked for during the walk happens now unless a battle still runs; startBattle closes
    // the window once that battle returns.
    if (closePending_ && !engine_->Running())
        done(closeResult_);
}

// --- Exports --------------------------------------------------------------------------------

void BattleWindow::showEnergyChart() {
    // Made at the first call, parented to this window, and reused afterwards; it draws from the
    // timeline this window records.
    if (!energyChart_)
        energyChart_ = new EnergyChartWindow(dialogs_, groups_, timeline_, this);
    // During a battle the chart is redrawn from what has been recorded so far; after it, fitTurns
    // is called instead.
    if (engine_->Running())
        energyChart_->updateChart();
    else
        energyChart_->fitTurns();
    energyChart_->show();
    energyChart_->raise();
    energyChart_->activateWindow();
}

bool BattleWindow::saveMessages() {
    // Pending lines are written first, so the saved log holds everything reported.
    flushDisplay();
    const std::optional<QString> path =
        AskExportFile(dialogs_, this, tr("ログを保存"),
                      tr("HTML ファイル (*.html)|*.html|テキスト ファイル (*.txt)|*.txt"),
                      {QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("txt")});
    if (!path)
        return false;
    const bool text = path->endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    return SaveExportFile(dialogs_, this, *path,
                          text ? pane_->plainText() : pane_->htmlText(windowTitle()));
}

// --- Search ---------------------------------------------------------------------------------

void BattleWindow::findWarrior() {
    const std::optional<QString> key =
        dialogs_.inputText(this, tr("検索"), tr("検索キーを入力して下さい。"), searchKey_, 255);
    if (!key)
        return;
    searchKey_ = *key;
    // Cells and order are brought up to date first, so the search goes through the rows as they
    // are shown.
    flushDisplay();
    tables_->search(searchKey_);
}

} // namespace veldramor::ui
