#include "BattleField.h"

#include "UiText.h"
#include "battle/BattleTexts.h"
#include "battle/CellValue.h"
#include "battle/MessageKinds.h"
#include "battle/Roster.h"
#include "settings/Profile.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The message pane, with the geometry of its lines within reach of the right-click handler.
class TMessagePane : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QRectF LineRect(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
};

QString HintText() {
    return QStringLiteral("右クリックでフォント/背景色設定");
}

QList<ReportColumn> BattleColumns() {
    static const int widths[10] = {50, 120, 100, 44, 77, 70, 80, 80, 80, 80};
    QList<ReportColumn> columns;
    const auto& captions = BattleTableCaptions();
    for (int i = 0; i < 10; ++i) {
        columns.append(ReportColumn{FromSjis(captions[static_cast<size_t>(i)]), widths[i],
                                    i >= 2 ? Qt::AlignRight : Qt::AlignLeft});
    }
    return columns;
}

// A number cell read back without allocating: the cells the battle writes are ASCII.
long double CellNumber(const QString& text) {
    char buffer[64];
    const qsizetype n = text.size();
    if (n >= static_cast<qsizetype>(sizeof buffer))
        return 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return 0; // no number holds other characters
        buffer[i] = static_cast<char>(c);
    }
    return CellValue(std::string_view(buffer, static_cast<size_t>(n)));
}

// Sizes beyond these come only from an edited settings file; they are shown within them.
constexpr int kMaxPointSize = 1000;
constexpr int kMaxColumnWidth = 10000;

QTextCharFormat FormatOf(const MessageFontStyle& style) {
    QFont font(QString::fromStdString(style.FontName));
    font.setPointSize(std::clamp(style.FontSize, 1, kMaxPointSize));
    ApplyFontStyleBits(font, style.FontStyle & 0xFF);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(WinColorToQColor(style.FontColor));
    return format;
}

int PointSize(const QFont& font) {
    if (font.pointSize() > 0)
        return font.pointSize();
    return std::max(1, QFontInfo(font).pointSize());
}

} // namespace

int BattleRowCompare(const QStringList& a, const QStringList& b, int column) {
    if (column == 0 || column == 1)
        return LocaleCompare(a.value(column), b.value(column));
    if (column >= 2 && column <= 9) {
        const float d =
            static_cast<float>(CellNumber(a.value(column)) - CellNumber(b.value(column)));
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    return 0;
}

TBattleFieldFm::TBattleFieldFm(Dialogs& dialogs, TGroups& groups, IRandomSource& random,
                               BattleFieldOptions options, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), groups_(groups), options_(std::move(options)),
      decoder_("windows-31j") {
    IBattleClock* clock = options_.clock;
    if (!clock) {
        ownClock_ = std::make_unique<TSteadyClock>();
        clock = ownClock_.get();
    }
    engine_ = std::make_unique<TBattleEngine>(groups_, static_cast<IBattleDisplay&>(*this), random,
                                              *clock, static_cast<IBattleHost&>(*this));
    buildWindow();
    state_.MsgFont = DefaultMessageFonts();
    applyState();
    ButtonsChanged(TBattleButtons::Idle);
}

TBattleFieldFm::~TBattleFieldFm() = default;

void TBattleFieldFm::buildWindow() {
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("BattleFieldFm"));
    setWindowTitle(QStringLiteral("Battle Field"));
    setModal(true);
    setFont(PixelFont(FacePGothic(), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter1_ = new QSplitter(Qt::Vertical, this);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setHandleWidth(3);
    splitter1_->setChildrenCollapsible(false);

    // Both tables sit above the splitter with equal stretch, so in group mode moving the
    // splitter keeps them equally high.
    tablesBox_ = new QWidget(splitter1_);
    tablesBox_->setMinimumHeight(0);
    auto* tables = new QVBoxLayout(tablesBox_);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(0);
    for (int side = 1; side <= 2; ++side) {
        auto* t = new ReportTable(tablesBox_);
        t->setObjectName(side == 1 ? QStringLiteral("ListView1") : QStringLiteral("ListView2"));
        t->setColumns(BattleColumns());
        t->setCompare(&BattleRowCompare);
        t->setFont(PixelFont(FaceMincho(), 16));
        t->setMinimumHeight(0);
        // One sort state serves both tables.
        disconnect(t->horizontalHeader(), &QHeaderView::sectionClicked, t,
                   &ReportTable::clickColumn);
        connect(t->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &TBattleFieldFm::ColumnClick);
        connect(t, &ReportTable::rightPressedOnOne, this,
                [this, side](int row) { tableRightPressed(side, row); });
        tables->addWidget(t, 1);
        (side == 1 ? listView1_ : listView2_) = t;
    }
    listView2_->hide();

    auto* pane = new TMessagePane(splitter1_);
    richEdit1_ = pane;
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit1_->setReadOnly(true);
    richEdit1_->setUndoRedoEnabled(false);
    richEdit1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    richEdit1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richEdit1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richEdit1_->setFont(PixelFont(FaceMincho(), 16));
    richEdit1_->setToolTip(HintText());
    richEdit1_->setContextMenuPolicy(Qt::NoContextMenu);
    richEdit1_->viewport()->installEventFilter(this);
    splitter1_->addWidget(tablesBox_);
    splitter1_->addWidget(richEdit1_);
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
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
        return b;
    };
    battleStartBtn_ = button(QStringLiteral("戦闘開始"), "BattleStartBtn");
    pauseBtn_ = button(QStringLiteral("Pause"), "PauseBtn");
    continueBtn_ = button(QStringLiteral("Continue"), "ContinueBtn");
    abortBtn_ = button(QStringLiteral("Abort"), "AbortBtn");
    btlSpeedTb_ = new QSlider(Qt::Horizontal, panel1_);
    btlSpeedTb_->setObjectName(QStringLiteral("BtlSpeedTb"));
    btlSpeedTb_->setRange(0, BattleWindowSettings::kMaxBtlSpeed);
    btlSpeedTb_->setSingleStep(1);
    btlSpeedTb_->setPageStep(2);
    btlSpeedTb_->setTickPosition(QSlider::NoTicks);
    btlSpeedTb_->setFixedWidth(265);
    buttons->addWidget(btlSpeedTb_);
    closeBtn_ = button(QStringLiteral("Close"), "CloseBtn");
    buttons->addStretch(1);

    connect(battleStartBtn_, &QPushButton::clicked, this, &TBattleFieldFm::BattleStartBtnClick);
    connect(pauseBtn_, &QPushButton::clicked, this, &TBattleFieldFm::PauseBtnClick);
    connect(continueBtn_, &QPushButton::clicked, this, &TBattleFieldFm::ContinueBtnClick);
    connect(abortBtn_, &QPushButton::clicked, this, &TBattleFieldFm::AbortBtnClick);
    connect(closeBtn_, &QPushButton::clicked, this, &TBattleFieldFm::CloseBtnClick);

    // 検索(CTRL+F)...: a menu item that is never shown; its shortcut works in the window.
    find1_ = new QAction(QStringLiteral("検索(CTRL+F)..."), this);
    find1_->setObjectName(QStringLiteral("Find1"));
    find1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find1_->setShortcutContext(Qt::WindowShortcut);
    addAction(find1_);
    connect(find1_, &QAction::triggered, this, &TBattleFieldFm::Find1Click);

    layout->addWidget(splitter1_, 1);
    layout->addWidget(panel1_);
}

void TBattleFieldFm::setListFont(const QFont& font, const QColor& color) {
    listFont_ = font;
    listColor_ = color;
    haveListFont_ = true;
}

// --- Showing and closing ------------------------------------------------------------------

void TBattleFieldFm::setVisible(bool visible) {
    if (visible && !isVisible())
        FormShow();
    QDialog::setVisible(visible);
}

void TBattleFieldFm::FormShow() {
    closePending_ = false;
    readSettings();
    if (haveListFont_) {
        for (ReportTable* t : {listView1_, listView2_}) {
            t->setFont(listFont_);
            QPalette p = t->palette();
            p.setColor(QPalette::Text, listColor_);
            t->setPalette(p);
        }
    }
    engine_->Show();
    flushDisplay();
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
    if (engine_->Running() || walking_) {
        closePending_ = true;
        closeResult_ = result;
        return;
    }
    closePending_ = false;
    FormClose();
    QDialog::done(result);
}

void TBattleFieldFm::FormClose() {
    flushDisplay();
    collectState();
    if (options_.settingsFile.empty())
        return;
    const ProfileFile profile(options_.settingsFile);
    state_.Write(profile, [this](const std::string& message) {
        dialogs_.error(this, QString::fromStdString(message));
    });
}

void TBattleFieldFm::readSettings() {
    if (options_.settingsFile.empty()) {
        state_.MsgFont = DefaultMessageFonts();
        state_.SortColumn1 = 0;
        state_.SortDir1 = 1;
        state_.MsgBackCol = 0;
    } else {
        const ProfileFile profile(options_.settingsFile);
        state_.Read(profile, [this](const std::string& message) {
            dialogs_.error(this, QString::fromStdString(message));
        });
    }
    applyState();
}

void TBattleFieldFm::applyState() {
    const BattleWindowSettings& s = state_;
    move(s.Bounds.Left, s.Bounds.Top);
    resize(WithinDesktop(s.Bounds.Width, s.Bounds.Height));
    for (int i = 0; i < static_cast<int>(s.Lv1ColWidth.size()); ++i) {
        const int width = std::clamp(s.Lv1ColWidth[static_cast<size_t>(i)], 0, kMaxColumnWidth);
        listView1_->setColumnWidth(i, width);
        listView2_->setColumnWidth(i, width);
    }
    for (ReportTable* t : {listView1_, listView2_})
        t->setSortState(s.SortColumn1, s.SortDir1);
    btlSpeedTb_->setValue(s.BtlSpeed);
    applyBackground();
    rebuildFormats();
}

void TBattleFieldFm::collectState() {
    BattleWindowSettings& s = state_;
    s.Bounds.Left = pos().x();
    s.Bounds.Top = pos().y();
    s.Bounds.Width = geometry().width();
    s.Bounds.Height = geometry().height();
    if (isVisible())
        s.Lv1Height = listView1_->height();
    const QList<int> widths = listView1_->columnWidths();
    for (int i = 0; i < static_cast<int>(s.Lv1ColWidth.size()) && i < widths.size(); ++i)
        s.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    s.BtlSpeed = btlSpeedTb_->value();
}

void TBattleFieldFm::applyBackground() {
    QPalette p = richEdit1_->palette();
    p.setColor(QPalette::Base, WinColorToQColor(state_.MsgBackCol));
    richEdit1_->setPalette(p);
}

void TBattleFieldFm::rebuildFormats() {
    formats_[0] = QTextCharFormat();
    for (int kind = 1; kind <= kMsgKindCount; ++kind)
        formats_[static_cast<size_t>(kind)] =
            FormatOf(state_.MsgFont[static_cast<size_t>(kind - 1)]);
}

QTextCharFormat TBattleFieldFm::KindFormat(int kind) const {
    return kind >= 0 && kind <= kMsgKindCount ? formats_[static_cast<size_t>(kind)]
                                              : QTextCharFormat();
}

// --- Buttons --------------------------------------------------------------------------------

void TBattleFieldFm::BattleStartBtnClick() {
    if (engine_->Running())
        return;
    firstTurn_ = true;
    try {
        engine_->Start();
    } catch (const TRandomsExhausted&) {
        // Only a replayed list of numbers runs out: the battle stays where it stood.
        ButtonsChanged(TBattleButtons::Idle);
    }
    flushDisplay();
    if (closePending_ && !walking_)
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
    if (walking_)
        restyleAbort_ = true;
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
    abortBtn_->setEnabled(!idle || walking_);
    closeBtn_->setEnabled(true);
    if (idle)
        flushDisplay();
}

// --- Tables ---------------------------------------------------------------------------------

void TBattleFieldFm::TablesFilled() {
    fillTable(1);
    if (groups_.GroupMode) {
        fillTable(2);
    } else {
        // Group B takes no part: its table is hidden and empty.
        listView2_->reportModel()->clear();
        rowOf_[2].clear();
        dirtyFlag_[2].clear();
    }
    listView2_->setVisible(groups_.GroupMode);
    dirty_.clear();
    resortPending_ = true;
    forceSort_ = true;
}

void TBattleFieldFm::fillTable(int side) {
    ReportTableModel* model = table(side)->reportModel();
    model->clear();
    const TBattleList& list = groups_.BattleList[static_cast<size_t>(side)];
    rowOf_[side].assign(list.size(), 0);
    dirtyFlag_[side].assign(list.size(), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::array<std::string, 10> cells = BattleRowCells(*list[i]);
        QStringList row;
        for (const std::string& c : cells)
            row.append(FromSjis(c));
        rowOf_[side][i] = model->appendRow(row, static_cast<int>(i));
    }
}

void TBattleFieldFm::CellsChanged(int side, int index) {
    if (side < 1 || side > 2 || index < 0 ||
        static_cast<size_t>(index) >= dirtyFlag_[side].size() || dirtyFlag_[side][index])
        return;
    dirtyFlag_[side][index] = 1;
    dirty_.emplace_back(side, index);
}

void TBattleFieldFm::ColumnClick(int column) {
    if (column == state_.SortColumn1) {
        state_.SortDir1 = state_.SortDir1 == 0 ? 1 : -state_.SortDir1;
    } else {
        state_.SortColumn1 = column;
        state_.SortDir1 = 1;
    }
    sortTables();
}

void TBattleFieldFm::applyCells() {
    if (dirty_.empty())
        return;
    const SteadyClock::time_point start = SteadyClock::now();
    for (auto [side, index] : dirty_) {
        dirtyFlag_[side][index] = 0;
        const TWarrior& w =
            *groups_.BattleList[static_cast<size_t>(side)][static_cast<size_t>(index)];
        ReportTableModel* model = table(side)->reportModel();
        const int row = rowOf_[side][static_cast<size_t>(index)];
        model->setCell(row, 2, QString::fromLatin1(w.EnergyCell));
        model->setCell(row, 3, QString::fromLatin1(w.JudgeCell));
        model->setCell(row, 4, QString::fromLatin1(w.TimeCell));
    }
    dirty_.clear();
    timings_.cellSeconds += SecondsSince(start);
}

void TBattleFieldFm::sortTables() {
    applyCells();
    const SteadyClock::time_point start = SteadyClock::now();
    const int sides = groups_.GroupMode ? 2 : 1;
    for (int side = 1; side <= sides; ++side) {
        ReportTable* t = table(side);
        t->setSortState(state_.SortColumn1, state_.SortDir1);
        t->sortNow();
        rebuildRowMap(side);
    }
    resortPending_ = false;
    forceSort_ = false;
    timings_.sortSeconds += SecondsSince(start);
    ++timings_.sorts;
}

void TBattleFieldFm::rebuildRowMap(int side) {
    ReportTableModel* model = table(side)->reportModel();
    std::vector<int>& rows = rowOf_[side];
    for (int r = 0; r < model->rowCount(); ++r) {
        const int index = model->rowTag(r).toInt();
        if (index >= 0 && static_cast<size_t>(index) < rows.size())
            rows[static_cast<size_t>(index)] = r;
    }
}

void TBattleFieldFm::tableRightPressed(int side, int row) {
    const TBattleList& list = groups_.BattleList[static_cast<size_t>(side)];
    const int index = table(side)->reportModel()->rowTag(row).toInt();
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    const int found = WarriorFind(list, list[static_cast<size_t>(index)]->Member->ID);
    if (found < 0)
        return;
    TWarrior& w = *list[static_cast<size_t>(found)];
    Q_EMIT coefficientsRequested(w.Member, &w.SayList);
}

// --- Messages -------------------------------------------------------------------------------

void TBattleFieldFm::MessagesCleared() {
    lineBytes_.clear();
    lineKinds_.clear();
    flushed_ = 0;
    ++paneGeneration_;
    scrollPending_ = false;
    richEdit1_->clear();
}

void TBattleFieldFm::MessageAdded(std::string_view line, int kind) {
    lineBytes_.emplace_back(line);
    lineKinds_.push_back(kind);
}

void TBattleFieldFm::flushDisplay() {
    // Cells and order first: a re-sort matters only when the battle changes the sort column.
    const int c = state_.SortColumn1;
    if (forceSort_ || (resortPending_ && c >= 2 && c <= 4)) {
        sortTables();
    } else {
        applyCells();
        timings_.sortsSkipped += resortPending_ ? 1 : 0;
    }
    resortPending_ = false;

    if (flushed_ < lineBytes_.size()) {
        const SteadyClock::time_point start = SteadyClock::now();
        QTextDocument* doc = richEdit1_->document();
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (size_t i = flushed_; i < lineBytes_.size(); ++i) {
            const std::string& bytes = lineBytes_[i];
            decoder_.resetState();
            const QString text =
                decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            const int kind = lineKinds_[i];
            const QTextCharFormat& format =
                formats_[static_cast<size_t>(kind >= 0 && kind <= kMsgKindCount ? kind : 0)];
            if (i == 0) {
                cursor.setBlockCharFormat(format);
            } else {
                cursor.insertBlock(QTextBlockFormat(), format);
            }
            cursor.insertText(text, format);
        }
        cursor.endEditBlock();
        timings_.lines += lineBytes_.size() - flushed_;
        ++timings_.flushes;
        flushed_ = lineBytes_.size();
        // A new line collapses the selection to the end, where the next line goes.
        richEdit1_->setTextCursor(cursor);
        if (scrollPending_) {
            scrollPending_ = false;
            richEdit1_->ensureCursorVisible();
        }
        timings_.textSeconds += SecondsSince(start);
    }
    if (scrollPending_) {
        scrollPending_ = false;
        richEdit1_->ensureCursorVisible();
    }
}

// --- Events and pacing ----------------------------------------------------------------------

void TBattleFieldFm::runEvents() {
    flushDisplay();
    const SteadyClock::time_point start = SteadyClock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastEvents_ = SteadyClock::now();
    timings_.eventSeconds += std::chrono::duration<double>(lastEvents_ - start).count();
    ++timings_.eventRuns;
}

void TBattleFieldFm::ProcessEvents() {
    if (engine_->PauseFlag()) {
        // Paused: wait for the next event (Continue, Abort, a repaint) instead of spinning.
        flushDisplay();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        lastEvents_ = SteadyClock::now();
        return;
    }
    if (firstTurn_) {
        firstTurn_ = false;
        runEvents();
        return;
    }
    if (eventIntervalMs_ > 0) {
        // The clock is read every 32nd turn only: a turn that passes costs a few nanoseconds.
        if ((++eventCounter_ & 31u) != 0)
            return;
        if (SteadyClock::now() - lastEvents_ < std::chrono::milliseconds(eventIntervalMs_))
            return;
    }
    runEvents();
}

void TBattleFieldFm::SpeedPause() {
    const int ms = btlSpeedTb_->value();
    if (ms <= 0)
        return;
    // Show what was written so far, then wait with the window alive.
    flushDisplay();
    if (engine_->AbortFlag())
        return;
    ++timings_.pauses;
    Q_EMIT speedPauseBegun();
    if (engine_->AbortFlag())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QEventLoop* outer = speedLoop_;
    speedLoop_ = &loop;
    timer.start(ms);
    loop.exec();
    speedLoop_ = outer;
    lastEvents_ = SteadyClock::now();
}

// --- Right click on the pane ----------------------------------------------------------------

bool TBattleFieldFm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == richEdit1_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            RichEdit1MouseUp(mouse->button(), mouse->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBattleFieldFm::RichEdit1MouseUp(Qt::MouseButton button, const QPoint& viewportPos) {
    if (button != Qt::RightButton || walking_)
        return;
    flushDisplay();
    auto* pane = static_cast<TMessagePane*>(richEdit1_);

    // The character at the pointer, and whether it lies inside its line's text: beyond the end
    // of a line, below the last line or on an empty pane it does not.
    int line = -1;
    if (!lineBytes_.empty()) {
        const QTextBlock block = pane->cursorForPosition(viewportPos).block();
        const QRectF rect = pane->LineRect(block);
        const bool below = viewportPos.y() >= rect.bottom() && !block.next().isValid();
        QTextCursor select(block);
        select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        if (below) {
            select.movePosition(QTextCursor::End);
        } else if (block.layout() && block.layout()->lineCount() > 0) {
            const QTextLine textLine = block.layout()->lineAt(0);
            const qreal x = viewportPos.x() - rect.left();
            if (block.length() > 1 && x < textLine.x() + textLine.naturalTextWidth()) {
                const int i = textLine.xToCursor(x, QTextLine::CursorOnCharacter);
                if (i >= 0 && i < block.length() - 1)
                    line = block.blockNumber();
            }
        }
        pane->setTextCursor(select);
    }

    if (line >= 0 && static_cast<size_t>(line) < lineBytes_.size()) {
        const int kind = KindOf(lineBytes_[static_cast<size_t>(line)]);
        if (kind == 0)
            return;
        const MessageFontStyle& current = state_.MsgFont[static_cast<size_t>(kind - 1)];
        const QTextCharFormat preset = FormatOf(current);
        const std::optional<StyledFontChoice> choice = dialogs_.chooseStyledFont(
            this, StyledFontChoice{preset.font(), WinColorToQColor(current.FontColor)});
        if (!choice)
            return;
        RestyleKind(kind, *choice);
        return;
    }

    const std::optional<QColor> color =
        dialogs_.chooseColor(this, WinColorToQColor(state_.MsgBackCol));
    if (!color)
        return;
    state_.MsgBackCol = QColorToWinColor(*color);
    applyBackground();
}

void TBattleFieldFm::RestyleKind(int kind, const StyledFontChoice& choice) {
    if (kind < 1 || kind > kMsgKindCount || walking_)
        return;
    flushDisplay();
    MessageFontStyle style;
    style.FontName = choice.font.family().toStdString();
    style.FontSize = PointSize(choice.font);
    style.FontColor = QColorToWinColor(choice.color);
    style.FontStyle = FontStyleBits(choice.font);
    const QTextCharFormat format = FormatOf(style);
    const std::string keyword = MsgFontDefaults()[static_cast<size_t>(kind)].Keyword;

    abortBtn_->setEnabled(true);
    restyleAbort_ = false;
    walking_ = true;
    const uint64_t generation = paneGeneration_;
    const size_t count = flushed_;
    QTextDocument* doc = richEdit1_->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    SteadyClock::time_point last = SteadyClock::now();
    bool aborted = false;
    for (size_t i = 0; i < count; ++i) {
        if (generation != paneGeneration_)
            break; // a new battle cleared the pane
        if (lineBytes_[i].find(keyword) != std::string::npos) {
            const QTextBlock block = doc->findBlockByNumber(static_cast<int>(i));
            if (block.isValid()) {
                cursor.setPosition(block.position());
                cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
        }
        // Let events run after the line: at the first line, then every eventInterval().
        const SteadyClock::time_point now = SteadyClock::now();
        if (i == 0 || eventIntervalMs_ <= 0 ||
            now - last >= std::chrono::milliseconds(eventIntervalMs_)) {
            cursor.endEditBlock();
            runEvents();
            last = SteadyClock::now();
            cursor.beginEditBlock();
        }
        if (restyleAbort_) {
            aborted = true;
            break;
        }
    }
    cursor.endEditBlock();
    walking_ = false;
    if (!aborted) {
        state_.MsgFont[static_cast<size_t>(kind - 1)] = style;
        rebuildFormats();
    }
    // A battle that still runs keeps its Abort button.
    abortBtn_->setEnabled(engine_->Running());
    if (closePending_ && !engine_->Running())
        done(closeResult_);
}

// --- Search ---------------------------------------------------------------------------------

void TBattleFieldFm::Find1Click() {
    const std::optional<QString> key =
        dialogs_.inputText(this, QStringLiteral("検索"),
                           QStringLiteral("検索キーを入力して下さい。"), searchKey_, 255);
    if (!key)
        return;
    searchKey_ = *key;
    flushDisplay();
    searchUpperFirst_ = !searchUpperFirst_;
    if (searchUpperFirst_) {
        if (!ListViewSearch(listView1_, searchPos1_, searchKey_))
            ListViewSearch(listView2_, searchPos2_, searchKey_);
    } else {
        if (!ListViewSearch(listView2_, searchPos2_, searchKey_))
            ListViewSearch(listView1_, searchPos1_, searchKey_);
    }
}

} // namespace veldramor::ui
