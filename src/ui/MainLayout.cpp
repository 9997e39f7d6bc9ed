// The main window's menus, tool bar and central widgets: the two tables, the group panels and the
// progress bar.
#include "AboutDlg.h"
#include "EventPacing.h"
#include "GroupPanel.h"
#include "Main.h"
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

// Builds the File menu, the top-level search and About actions and the entries of the analysis
// menu, giving each a fixed object name that tests and styles can find it by.
void TVeldramorMainFm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(tr("ファイル(&F)"));
    file->setObjectName(QStringLiteral("File1"));
    // Adds an entry to the File menu only and names it from the Latin-1 name passed in.
    auto item = [&](const QString& text, const char* name) {
        QAction* a = file->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    l1_ = item(tr("ＬＯＧ選択(&L)..."), "L1");
    n2_ = item(tr("戦闘パラメータ保存(&S)..."), "N2");
    n3_ = item(tr("戦闘パラメータ読み出し(&O)..."), "N3");
    file->addSeparator()->setObjectName(QStringLiteral("N4"));
    groupModeMnu_ = item(tr("団体戦"), "GroupModeMnu");
    groupModeMnu_->setCheckable(true);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    n6_ = item(tr("フォント設定..."), "N6");
    file->addSeparator()->setObjectName(QStringLiteral("N5"));
    exit1_ = item(tr("終了(&X)"), "Exit1");

    // Added straight to the menu bar, so it shows as a top-level entry rather than inside a menu.
    find1_ = bar->addAction(tr("検索(CTRL+F)..."));
    find1_->setObjectName(QStringLiteral("Find1"));
    find1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // WindowShortcut keeps Ctrl+F working wherever the focus is inside this window, but not in
    // other top-level windows.
    find1_->setShortcutContext(Qt::WindowShortcut);
    // A QAction's shortcut is only active while the action belongs to a visible widget; adding it
    // to the window as well keeps Ctrl+F live.
    addAction(find1_);
    a1_ = bar->addAction(tr("バージョン情報..."));
    a1_->setObjectName(QStringLiteral("A1"));

    // The menu item runs the LogSel button's click, so both take one path.
    connect(l1_, &QAction::triggered, this, [this] { logSelBtn_->click(); });
    connect(n2_, &QAction::triggered, this, &TVeldramorMainFm::N2Click);
    // The bool result of WarriorPrmSelect is not needed by a menu command and is dropped.
    connect(n3_, &QAction::triggered, this, [this] { WarriorPrmSelect(); });
    // Toggles from the session's current group mode, not from the action's own check mark.
    connect(groupModeMnu_, &QAction::triggered, this, [this] { GroupModeMnuClick(); });
    connect(n6_, &QAction::triggered, this, &TVeldramorMainFm::N6Click);
    // Goes through close(), so closeEvent can still refuse while a log run is in progress.
    connect(exit1_, &QAction::triggered, this, &QWidget::close);
    connect(find1_, &QAction::triggered, this, &TVeldramorMainFm::Find1Click);
    connect(a1_, &QAction::triggered, this, &TVeldramorMainFm::A1Click);

    // The first call to analysisMenu creates the menu here, after the search and About actions, so
    // it sits to their right in the menu bar.
    QAction* replyGraph = analysisMenu()->addAction(tr("返信グラフ(&G)..."));
    replyGraph->setObjectName(QStringLiteral("ReplyGraph1"));
    connect(replyGraph, &QAction::triggered, this, &TVeldramorMainFm::ReplyGraphClick);
    tournament1_ = analysisMenu()->addAction(tr("トーナメント(&T)..."));
    tournament1_->setObjectName(QStringLiteral("Tournament1"));
    connect(tournament1_, &QAction::triggered, this, &TVeldramorMainFm::TournamentClick);
}

// Lazily created, so other code can add entries at any time and always gets the same menu.
QMenu* TVeldramorMainFm::analysisMenu() {
    if (analysisMenu_ == nullptr) {
        analysisMenu_ = menuBar()->addMenu(tr("分析(&A)"));
        analysisMenu_->setObjectName(QStringLiteral("Analysis1"));
    }
    return analysisMenu_;
}

void TVeldramorMainFm::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Without a context menu, a right click on the bar cannot open QMainWindow's menu that hides
    // tool bars.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Creates a flat, text-only button of fixed height and appends it to the bar in call order.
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
    // The '&' in each text gives the button an Alt mnemonic.
    logSelBtn_ = button(tr("&LogSel"), "LogSelBtn");
    warriorPrmSelBtn_ = button(tr("&PrmSel"), "WarriorPrmSelBtn");
    abortBtn_ = button(tr("&Abort"), "AbortBtn");
    bar->addSeparator()->setObjectName(QStringLiteral("ToolButton1"));
    battleStartBtn_ = button(tr("戦闘開始"), "BattleStartBtn");

    connect(logSelBtn_, &QToolButton::clicked, this, &TVeldramorMainFm::LogSelBtnClick);
    connect(warriorPrmSelBtn_, &QToolButton::clicked, this,
            &TVeldramorMainFm::WarriorPrmSelBtnClick);
    connect(abortBtn_, &QToolButton::clicked, this, &TVeldramorMainFm::AbortBtnClick);
    connect(battleStartBtn_, &QToolButton::clicked, this, &TVeldramorMainFm::BattleStartBtnClick);
}

// Lays out a vertical splitter with the statistics table above a horizontal splitter, which holds
// the warrior table, group panel A and group panel B in that order, plus a thin progress bar
// underneath.
void TVeldramorMainFm::buildCentral() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter1_ = new QSplitter(Qt::Vertical, central);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setHandleWidth(3);
    splitter1_->setChildrenCollapsible(false);

    listView1_ = new ReportTable(splitter1_);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    // Columns start at the default widths of MainWindowSettings; the stored widths and sort state
    // are applied later from the settings.
    listView1_->setColumns(ReportColumns(StatisticsColumns(), MainWindowSettings().Lv1ColWidth));
    // The table sorts its rows with this comparison, given two rows and the column.
    listView1_->setCompare(&TVeldramorMainFm::StatisticsCompare);
    listView1_->setFont(PixelFont(FaceGothic(), 16));

    splitter2_ = new QSplitter(Qt::Horizontal, splitter1_);
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    splitter2_->setHandleWidth(3);
    splitter2_->setChildrenCollapsible(false);

    listView2_ = new ReportTable(splitter2_);
    listView2_->setObjectName(QStringLiteral("ListView2"));
    listView2_->setColumns(ReportColumns(WarriorColumns(), MainWindowSettings().Lv2ColWidth));
    listView2_->setCompare(&TVeldramorMainFm::WarriorCompareRows);
    // The row tag holds the member's ID bytes, so the member is found by ID whatever the current
    // sort order; an ID that is no longer in the list emits nothing.
    connect(listView2_, &ReportTable::rightPressedOnOne, this, [this](int row) {
        const QByteArray id = listView2_->reportModel()->rowTag(row).toByteArray();
        int index = 0;
        if (FindMember(session_.Members(),
                       std::string_view(id.constData(), static_cast<size_t>(id.size())), index))
            Q_EMIT coefficientsRequested(session_.Members()[static_cast<size_t>(index)].get());
    });

    // Each panel's add, delete and clear buttons call the group handlers with the side captured, 1
    // for A and 2 for B.
    auto makePanel = [this](int side, const TGroupPanel::Names& names) {
        auto* panel = new TGroupPanel(names, splitter2_);
        connect(panel, &TGroupPanel::addClicked, this, [this, side] { GroupAddClick(side); });
        connect(panel, &TGroupPanel::delClicked, this, [this, side] { GroupDelClick(side); });
        connect(panel, &TGroupPanel::clrClicked, this, [this, side] { GroupClrClick(side); });
        return panel;
    };
    // The object names given to the panel, its inner frame, its list box and its three buttons.
    panel1_ = makePanel(
        1, {"Panel1", "Panel3", "ListBox1", "GroupAAddBtn", "GroupADelBtn", "GroupAClrBtn"});
    panel2_ = makePanel(
        2, {"Panel2", "Panel4", "ListBox2", "GroupBAddBtn", "GroupBDelBtn", "GroupBClrBtn"});
    // The list boxes are kept so that the list font and the group widths can reach them directly.
    listBox1_ = panel1_->ListBox();
    listBox2_ = panel2_->ListBox();
    // Only the warrior table takes up width gained or lost when the window resizes; the panels
    // keep theirs.
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);
    splitter2_->setStretchFactor(2, 0);
    // Only the splitter between the warrior table and the panels moves; the panels sit side by
    // side.
    splitter2_->handle(2)->setEnabled(false);
    // The disabled handle would otherwise still show a resize cursor.
    splitter2_->handle(2)->setCursor(Qt::ArrowCursor);
    // 969 is the default window width: the table gets 829, panel A 140 and panel B 0 until group
    // mode or the first show sets real sizes.
    splitter2_->setSizes({969 - 140, 140, 0});
    // In group mode a drag is answered by making panels A and B equally wide again.
    connect(splitter2_, &QSplitter::splitterMoved, this, &TVeldramorMainFm::splitter2Moved);

    // The statistics table keeps its height on resize; the lower part grows and shrinks.
    splitter1_->setStretchFactor(0, 0);
    splitter1_->setStretchFactor(1, 1);

    progressBar1_ = new QProgressBar(central);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    // Progress is shown on a scale of 0 to 1000, without a percentage text.
    progressBar1_->setRange(0, 1000);
    progressBar1_->setTextVisible(false);
    progressBar1_->setFixedHeight(10);
    // Hidden except while a log run or battle preparation is going on.
    progressBar1_->hide();

    // The splitter takes all spare height, so the bar stays at its fixed 10 pixels.
    layout->addWidget(splitter1_, 1);
    layout->addWidget(progressBar1_);
    setCentralWidget(central);
}

} // namespace veldramor::ui
