// The main window: log loading with progress and abort, the statistics and warrior tables, groups
// A and B, battle parameter files, the list font, search, the About box and the settings of its
// section.
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "UiText.h"
#include "app/Session.h"
#include "settings/WindowSettings.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QListWidget;
class QProgressBar;
class QSplitter;
class QToolButton;
class QFrame;
class QPushButton;

namespace veldramor::ui {

class TAboutBox;
class TGroupPanel;
class TReplyGraphFm;

struct MainWindowOptions {
    // The settings file; empty for none (nothing is read or written).
    std::filesystem::path settingsFile;
    // The running executable: its version block fills the About box, its folder is the default
    // folder for battle parameter files.
    QString executablePath;
};

class TVeldramorMainFm : public QMainWindow {
    Q_OBJECT
public:
    TVeldramorMainFm(Dialogs& dialogs, MainWindowOptions options, QWidget* parent = nullptr);
    ~TVeldramorMainFm() override;

    // Commands, as the menu items and buttons run them.
    void LogSelBtnClick();
    void WarriorPrmSelBtnClick() { WarriorPrmSelect(); }
    void AbortBtnClick() { logAbortFlag_ = true; }
    void BattleStartBtnClick();
    void N2Click();
    void N6Click();
    void Find1Click();
    void A1Click();
    void GroupModeMnuClick() { GroupModeSet(!session_.Groups().GroupMode); }
    // Opens the reply graph window and draws the current members.
    void ReplyGraphClick();
    // 分析 → トーナメント: the tournament dialog for the current groups.
    void TournamentClick();

    // The log run; true when it completed.
    bool LoadLog(const QString& path);
    bool WarriorPrmSave();
    bool WarriorPrmSelect();
    bool WarriorPrmOpen();
    bool WarriorPrmLoad(const QString& fileName);
    // A file dropped on the window (what the drop hook hands on for exactly one file).
    void DroppedFile(const QString& path);

    void DebugModeSet(bool value);
    bool DebugMode() const { return debugMode_; }
    void GroupModeSet(bool value);
    void ListFontApply();

    // Group buttons: side 1 is group A, side 2 group B.
    void GroupAddClick(int side);
    void GroupDelClick(int side);
    void GroupClrClick(int side);

    // State, for the windows that read it and for tests.
    TSession& Session() { return session_; }
    TMemberList& Members() { return session_.Members(); }
    TArticleList& Articles() { return session_.Articles(); }
    TGroups& Groups() { return session_.Groups(); }
    IRandomSource& Random() { return session_.Random(); }
    bool PrmUnsaved() const { return session_.PrmUnsaved(); }
    bool Running() const { return running_; }
    QString LogFileName() const { return FromLocalPath(session_.LogFileName()); }
    const MainWindowSettings& State() const { return state_; }
    // The list font: held in the statistics table's font; its Windows colour value.
    QFont ListFont() const;
    int32_t ListFontColor() const { return state_.LvFontColor; }
    ReportTable* StatisticsTable() const { return listView1_; }
    ReportTable* WarriorTable() const { return listView2_; }
    TAboutBox* AboutBox() const { return aboutBox_; }
    TReplyGraphFm* ReplyGraphWindow() const { return replyGraph_; }
    // Selects the warrior table's row of that member ID alone and shows it; false without one.
    bool SelectWarrior(const QString& id);
    // The 分析 menu, created on the first call.
    QMenu* analysisMenu();

    // The battle window plugs in here: called by 戦闘開始 once the roster is prepared; the main
    // window restores the pointer and focuses the warrior table when it returns.
    void setBattleWindowOpener(std::function<void()> opener) { battleOpener_ = std::move(opener); }

    // The table comparisons (also used by the battle window for the same column kinds).
    static int StatisticsCompare(const ReportRow& a, const ReportRow& b, int column);
    static int WarriorCompareRows(const ReportRow& a, const ReportRow& b, int column);

Q_SIGNALS:
    // A right press left exactly one row of the warrior table selected and its ID is a member:
    // the coefficients dialog shows this member's comment-target list.
    void coefficientsRequested(veldramor::TMember* member);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // For a CSV file whose column names do not tell each column's role, asks for the mapping
    // (preset with the one last chosen for that header) and sets columns to its override;
    // false when the user cancels. Other files pass through.
    bool askCsvColumns(const QString& path, std::optional<std::string>& columns);
    void buildMenus();
    void buildToolBar();
    void buildCentral();
    void buildLanguageMenu();
    void applyState();
    void collectState();
    void saveSettings();
    void setRunning(bool running);
    bool unsavedPrompt();
    void showStatistics();
    void fillWarriorTable();
    void sortTables();
    void groupShow(int side);
    void splitter2Moved(int pos, int index);
    TGroupPanel* groupPanel(int side) const { return side == 1 ? panel1_ : panel2_; }
    int clientHeight() const;

    Dialogs& dialogs_;
    MainWindowOptions options_;
    MainWindowSettings state_;

    // The members, articles, groups, random source and the unsaved mark, with their flows.
    TSession session_;

    bool logAbortFlag_ = false;
    bool debugMode_ = false;
    bool running_ = false;
    bool laidOut_ = false; // the splitters have their first sizes
    QString searchKey_;
    int searchPos_ = 0;
    std::function<void()> battleOpener_;

    QAction* l1_ = nullptr;
    QAction* n2_ = nullptr;
    QAction* n3_ = nullptr;
    QAction* groupModeMnu_ = nullptr;
    QAction* n6_ = nullptr;
    QAction* exit1_ = nullptr;
    QAction* find1_ = nullptr;
    QAction* a1_ = nullptr;
    QAction* tournament1_ = nullptr;
    QToolButton* logSelBtn_ = nullptr;
    QToolButton* warriorPrmSelBtn_ = nullptr;
    QToolButton* abortBtn_ = nullptr;
    QToolButton* battleStartBtn_ = nullptr;
    QSplitter* splitter1_ = nullptr;
    QSplitter* splitter2_ = nullptr;
    ReportTable* listView1_ = nullptr;
    ReportTable* listView2_ = nullptr;
    TGroupPanel* panel1_ = nullptr;
    TGroupPanel* panel2_ = nullptr;
    QListWidget* listBox1_ = nullptr;
    QListWidget* listBox2_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;
    QMenu* analysisMenu_ = nullptr;
    TReplyGraphFm* replyGraph_ = nullptr;
};

// The fixed texts of the main window.
namespace texts {
inline QString UnsavedPrompt() {
    return QCoreApplication::translate("TVeldramorMainFm",
                                       "表示中のパラメータは未保存です。\r\n保存しますか？");
}
inline QString PrmSaved() {
    return QCoreApplication::translate("TVeldramorMainFm", "戦闘パラメータを保存しました。");
}
inline QString PrmSaveFailed() {
    return QCoreApplication::translate("TVeldramorMainFm", "戦闘パラメータの保存が失敗しました。");
}
inline QString PrmLoadFailed() {
    return QCoreApplication::translate("TVeldramorMainFm",
                                       "戦闘パラメータ読み出しが失敗しました。");
}
inline QString SelectWarriors() {
    return QCoreApplication::translate("TVeldramorMainFm", "戦士を選択して下さい。");
}
inline QString PrmFilter() {
    return QCoreApplication::translate("TVeldramorMainFm", "戦闘パラメータ (*.wrp)|*.wrp");
}
inline QString SearchCaption() {
    return QCoreApplication::translate("TVeldramorMainFm", "検索");
}
inline QString SearchPrompt() {
    return QCoreApplication::translate("TVeldramorMainFm", "検索キーを入力して下さい。");
}
} // namespace texts

} // namespace veldramor::ui
