// The main window's menus, tool bar and central widgets: the two tables, the group panels and the
// progress bar.
#include "AboutDialog.h"
#include "GroupPanel.h"
#include "MainWindow.h"
#include "PacedEvents.h"
#include "UiText.h"
#include "warrior/Params.h"
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace veldramor::ui {

// Order matters here: selectLogAction_ forwards to selectLogButton_, which buildToolBar creates.
// So the button must exist before the action is triggered.
void MainWindow::buildMenus(const ProfileDocument& settings) {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = bar->addMenu(tr("ファイル(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // Adds an entry to the file menu and gives it an object name, so that it can be found by that
    // name.
    auto item = [&](const QString& text, const char* name) {
        QAction* a = file->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    selectLogAction_ = item(tr("ＬＯＧ選択(&L)..."), "selectLogAction");
    saveParametersAction_ = item(tr("戦闘パラメータ保存(&S)..."), "saveParametersAction");
    openParametersAction_ = item(tr("戦闘パラメータ読み出し(&O)..."), "openParametersAction");
    file->addSeparator()->setObjectName(QStringLiteral("parameterFilesSeparator"));
    groupModeAction_ = item(tr("団体戦"), "groupModeAction");
    groupModeAction_->setCheckable(true);
    file->addSeparator()->setObjectName(QStringLiteral("groupModeSeparator"));
    fontAction_ = item(tr("フォント設定..."), "fontAction");
    file->addSeparator()->setObjectName(QStringLiteral("fontSeparator"));
    quitAction_ = item(tr("終了(&X)"), "quitAction");
    // Standard keys where the desktop has them: open a log, quit.
    selectLogAction_->setShortcut(QKeySequence::Open);
    quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    file->addSeparator()->setObjectName(QStringLiteral("recentFilesSeparator"));
    recentMenu_ = file->addMenu(tr("最近使ったファイル(&R)"));
    recentMenu_->setObjectName(QStringLiteral("recentFilesMenu"));
    recentFiles_.Read(settings);
    // The recent list is read from the settings before the submenu is filled, so the first menu
    // shown already holds the stored paths.
    buildRecentFilesMenu();

    findAction_ = bar->addAction(tr("検索(CTRL+F)..."));
    findAction_->setObjectName(QStringLiteral("findAction"));
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findAction_->setShortcutContext(Qt::WindowShortcut);
    // The find entry sits directly on the menu bar. Adding it to the window as well, with a
    // window-wide context, lets Ctrl+F work wherever focus is in this window.
    addAction(findAction_);
    aboutAction_ = bar->addAction(tr("バージョン情報..."));
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));

    // The menu entry clicks the tool button, so both reach selectLog through the button's one
    // connection.
    connect(selectLogAction_, &QAction::triggered, this, [this] { selectLogButton_->click(); });
    connect(saveParametersAction_, &QAction::triggered, this, &MainWindow::saveParameters);
    connect(openParametersAction_, &QAction::triggered, this, [this] { selectParameterFile(); });
    connect(groupModeAction_, &QAction::triggered, this, [this] { toggleGroupMode(); });
    connect(fontAction_, &QAction::triggered, this, &MainWindow::chooseListFont);
    // close() sends the window a close event rather than quitting outright, so any close handling
    // still runs.
    connect(quitAction_, &QAction::triggered, this, &QWidget::close);
    connect(findAction_, &QAction::triggered, this, &MainWindow::findWarrior);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);

    // The first analysisMenu() call creates the menu. Each later call adds to that same menu, in
    // the order written here.
    QAction* replyGraph = analysisMenu()->addAction(tr("返信グラフ(&G)..."));
    replyGraph->setObjectName(QStringLiteral("replyGraphAction"));
    connect(replyGraph, &QAction::triggered, this, &MainWindow::showReplyGraph);
    tournamentAction_ = analysisMenu()->addAction(tr("トーナメント(&T)..."));
    tournamentAction_->setObjectName(QStringLiteral("tournamentAction"));
    connect(tournamentAction_, &QAction::triggered, this, &MainWindow::showTournament);
    analysisMenu()->addSeparator()->setObjectName(QStringLiteral("timeSeparator"));
    // Every action made here starts disabled. updateTimeActions enables activity and period when
    // the import is dated, merge, unmerge and suggest when identities exist, and export when
    // aliases exist.
    const auto addAnalysis = [this](const QString& text, const char* name, auto slot) {
        QAction* action = analysisMenu()->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    activityAction_ =
        addAnalysis(tr("発言の推移(&V)..."), "activityAction", &MainWindow::showActivity);
    periodAction_ = addAnalysis(tr("期間を選ぶ(&D)..."), "periodAction", &MainWindow::choosePeriod);
    mergeAction_ = addAnalysis(tr("選んだメンバーを統合(&M)"), "mergeAction",
                               &MainWindow::mergeSelectedMembers);
    unmergeAction_ =
        addAnalysis(tr("統合を解除(&U)"), "unmergeAction", &MainWindow::unmergeSelectedMembers);
    suggestAction_ =
        addAnalysis(tr("統合の候補(&N)..."), "suggestMergesAction", &MainWindow::suggestMerges);
    exportAliasesAction_ =
        addAnalysis(tr("別名を書き出す(&E)..."), "exportAliasesAction", &MainWindow::exportAliases);
    analysisMenu()->addSeparator()->setObjectName(QStringLiteral("importSeparator"));
    importReportAction_ = analysisMenu()->addAction(tr("読み込みの報告(&R)..."));
    importReportAction_->setObjectName(QStringLiteral("importReportAction"));
    // Starts disabled; showImportReport is not reachable from this entry until the action is
    // enabled.
    importReportAction_->setEnabled(false);
    connect(importReportAction_, &QAction::triggered, this, &MainWindow::showImportReport);
    channelAction_ = analysisMenu()->addAction(tr("チャンネルを選ぶ(&C)..."));
    channelAction_->setObjectName(QStringLiteral("channelAction"));
    // Starts disabled; chooseChannels also returns at once while no channels have been met.
    channelAction_->setEnabled(false);
    connect(channelAction_, &QAction::triggered, this, &MainWindow::chooseChannels);
    replyRuleAction_ = analysisMenu()->addAction(tr("返信の見つけ方(&P)..."));
    replyRuleAction_->setObjectName(QStringLiteral("replyRuleAction"));
    connect(replyRuleAction_, &QAction::triggered, this, &MainWindow::chooseReplyRule);
    strictImportAction_ = analysisMenu()->addAction(tr("厳密に読み込む(&S)"));
    strictImportAction_->setObjectName(QStringLiteral("strictImportAction"));
    strictImportAction_->setCheckable(true);
    // Connected to toggled rather than triggered, so setStrictImport also runs when the check
    // state is set by code and not only by a click.
    connect(strictImportAction_, &QAction::toggled, this, &MainWindow::setStrictImport);
}

// Created on first use and then reused, so the menu takes its place in the menu bar after
// whichever menus were added before that first call.
QMenu* MainWindow::analysisMenu() {
    if (analysisMenu_ == nullptr) {
        analysisMenu_ = menuBar()->addMenu(tr("分析(&A)"));
        analysisMenu_->setObjectName(QStringLiteral("analysisMenu"));
    }
    return analysisMenu_;
}

// The bar cannot be moved, floated or hidden through the main window's context menu, which would
// otherwise list it.
void MainWindow::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("toolBar"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Makes a text-only, auto-raised tool button of fixed height and appends it to the bar in call
    // order.
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedHeight(27);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    // Alt+A and Alt+L belong to the menus 分析 and 言語; these take the next letters of their
    // captions.
    selectLogButton_ = button(tr("Log&Sel"), "selectLogButton");
    openParametersButton_ = button(tr("&PrmSel"), "openParametersButton");
    abortButton_ = button(tr("A&bort"), "abortButton");
    bar->addSeparator()->setObjectName(QStringLiteral("toolBarSeparator"));
    // A separator keeps the battle button apart from the file and abort buttons.
    startBattleButton_ = button(tr("戦闘開始"), "startBattleButton");

    connect(selectLogButton_, &QToolButton::clicked, this, &MainWindow::selectLog);
    connect(openParametersButton_, &QToolButton::clicked, this, &MainWindow::openParametersClicked);
    connect(abortButton_, &QToolButton::clicked, this, &MainWindow::requestAbort);
    connect(startBattleButton_, &QToolButton::clicked, this, &MainWindow::startBattle);
}

// The central area is a vertical splitter, with the statistics table above the warrior row, and a
// thin progress bar below it. Margins and spacing are zero, so the widgets meet the window's
// edges.
void MainWindow::buildCentral() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tableSplitter_ = new QSplitter(Qt::Vertical, central);
    tableSplitter_->setObjectName(QStringLiteral("tableSplitter"));
    tableSplitter_->setHandleWidth(3);
    // A child pane cannot be dragged down to nothing.
    tableSplitter_->setChildrenCollapsible(false);

    statisticsTable_ = new ReportTable(tableSplitter_);
    statisticsTable_->setObjectName(QStringLiteral("statisticsTable"));
    statisticsTable_->setColumns(
        ReportColumns(StatisticsColumns(), MainWindowSettings().Lv1ColWidth));
    statisticsTable_->setFont(PixelFont(FaceGothic(), 16));

    warriorSplitter_ = new QSplitter(Qt::Horizontal, tableSplitter_);
    warriorSplitter_->setObjectName(QStringLiteral("warriorSplitter"));
    warriorSplitter_->setHandleWidth(3);
    warriorSplitter_->setChildrenCollapsible(false);

    warriorTable_ = new ReportTable(warriorSplitter_);
    warriorTable_->setObjectName(QStringLiteral("warriorTable"));
    warriorTable_->setColumns(ReportColumns(WarriorColumns(), MainWindowSettings().Lv2ColWidth));
    // A right press on one row looks up that row's tag, which holds the member ID bytes, in the
    // session's member list. coefficientsRequested is emitted only when FindMember finds it and
    // sets index.
    connect(warriorTable_, &ReportTable::rightPressedOnOne, this, [this](int row) {
        const QByteArray id = warriorTable_->reportModel()->rowTag(row).toByteArray();
        int index = 0;
        if (FindMember(session_.Members(),
                       std::string_view(id.constData(), static_cast<size_t>(id.size())), index))
            Q_EMIT coefficientsRequested(session_.Members()[static_cast<size_t>(index)].get());
    });

    // side is 1 for panel A and 2 for panel B. The same number goes to addToGroup, removeFromGroup
    // and clearGroup, and groupShow uses it elsewhere.
    auto makePanel = [this](int side, const GroupPanel::Names& names) {
        auto* panel = new GroupPanel(names, warriorSplitter_);
        connect(panel, &GroupPanel::addClicked, this, [this, side] { addToGroup(side); });
        connect(panel, &GroupPanel::delClicked, this, [this, side] { removeFromGroup(side); });
        connect(panel, &GroupPanel::clrClicked, this, [this, side] { clearGroup(side); });
        return panel;
    };
    groupAPanel_ = makePanel(1, {"groupAPanel", "groupAButtons", "groupAList", "groupAAddButton",
                                 "groupADeleteButton", "groupAClearButton"});
    groupBPanel_ = makePanel(2, {"groupBPanel", "groupBButtons", "groupBList", "groupBAddButton",
                                 "groupBDeleteButton", "groupBClearButton"});
    groupAList_ = groupAPanel_->list();
    groupBList_ = groupBPanel_->list();
    // When the window is resized only the warrior table grows; the two panels keep their width.
    warriorSplitter_->setStretchFactor(0, 1);
    warriorSplitter_->setStretchFactor(1, 0);
    warriorSplitter_->setStretchFactor(2, 0);
    // Only the splitter between the warrior table and the panels moves; the panels sit side by
    // side.
    warriorSplitter_->handle(2)->setEnabled(false);
    // The arrow cursor keeps the disabled handle from looking draggable.
    warriorSplitter_->handle(2)->setCursor(Qt::ArrowCursor);
    // Requests 829 for the table, 140 for panel A and 0 for panel B, counted from left to right.
    warriorSplitter_->setSizes({969 - 140, 140, 0});
    connect(warriorSplitter_, &QSplitter::splitterMoved, this, &MainWindow::warriorSplitterMoved);

    // Extra height goes to the warrior row; the statistics table keeps its size.
    tableSplitter_->setStretchFactor(0, 0);
    tableSplitter_->setStretchFactor(1, 1);

    progressBar_ = new QProgressBar(central);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    // Progress is given on a 0 to 1000 scale; the bar shows no text and starts hidden.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(10);
    progressBar_->hide();

    // Only the splitter takes stretch, so the bar keeps its fixed 10-pixel height.
    layout->addWidget(tableSplitter_, 1);
    layout->addWidget(progressBar_);
    setCentralWidget(central);
}

} // namespace veldramor::ui
