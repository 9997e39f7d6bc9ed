// The main window: log loading with progress and abort, the statistics and warrior tables, groups
// A and B, battle parameter files, the list font, search, the About box and the settings of its
// section.
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "UiText.h"
#include "app/Session.h"
#include "settings/LanguageSettings.h"
#include "settings/RecentFiles.h"
#include "settings/WindowSettings.h"

#include <QCoreApplication>
#include <QDate>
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

class AboutDialog;
class ActivityChartWindow;
class ChannelFilterDialog;
class PeriodDialog;
class ReplyRuleDialog;
class GroupPanel;
class ImportReportDialog;
class ReplyGraphWindow;

struct MainWindowOptions {
    // The settings file; empty for none (nothing is read or written).
    std::filesystem::path settingsFile;
    // The running executable: its version block fills the About box, its folder is the default
    // folder for battle parameter files.
    QString executablePath;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Reads the settings file once for its start-up.
    MainWindow(Dialogs& dialogs, MainWindowOptions options, QWidget* parent = nullptr);
    // Starts up from the settings as loaded already (from options.settingsFile).
    MainWindow(Dialogs& dialogs, MainWindowOptions options, const ProfileDocument& settings,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Commands, as the menu items and buttons run them.
    void selectLog();
    void openParametersClicked() { selectParameterFile(); }
    void requestAbort() { logAbortFlag_ = true; }
    void startBattle();
    void saveParameters();
    void chooseListFont();
    void findWarrior();
    void showAbout();
    void toggleGroupMode() { setGroupMode(!session_.Groups().GroupMode); }
    // Opens the reply graph window and draws the current members.
    void showReplyGraph();
    // 分析 → トーナメント: the tournament dialog for the current groups.
    void showTournament();
    // 分析 → 読み込みの報告: what the last import skipped or read another way.
    void showImportReport();
    // 分析 → 厳密に読み込む: the first message an import cannot read whole fails it (kept in the
    // settings file).
    void setStrictImport(bool strict);
    ImportReportDialog* importReportDialog() const { return importReportDialog_; }
    // 分析 → チャンネルを選ぶ: the channels of the inputs last read that are read; the inputs
    // are read again with the channels chosen.
    void chooseChannels();
    ChannelFilterDialog* channelFilterDialog() const { return channelFilterDialog_; }
    // 分析 → 返信の見つけ方: how the next imports find replies, kept in the settings file.
    void chooseReplyRule();
    // Sets the rule in the command line's words ("links", "adjacent:5", "none"; empty: as suits
    // each format) and keeps it; false for a text that names no rule.
    bool setReplyRule(const QString& rule);
    ReplyRuleDialog* replyRuleDialog() const { return replyRuleDialog_; }
    // 分析 → 発言の推移: the activity chart of the import on display, in its period.
    void showActivity();
    ActivityChartWindow* activityWindow() const { return activityWindow_; }
    // 分析 → 期間を選ぶ: the period of the discussion the tables show.
    void choosePeriod();
    PeriodDialog* periodDialog() const { return periodDialog_; }
    // Rebuilds the tables for a period (days of UTC; either end open) from the messages read,
    // without reading the inputs again; false when it failed (after an error box).
    bool applyPeriod(std::optional<QDate> from, std::optional<QDate> until);
    // 分析 → 選んだメンバーを統合 / 統合を解除 / 統合の候補 / 別名を書き出す: one person's
    // identities counted as one member, kept per input beside the settings file.
    void mergeSelectedMembers();
    void unmergeSelectedMembers();
    void suggestMerges();
    bool exportAliases();
    // The channels read (empty: all), kept until other inputs are read.
    const std::vector<std::string>& channelChoice() const { return channelChoice_; }

    // The log run; true when it completed.
    bool loadLog(const QString& path);
    // Several inputs (files, folders, archives) read as one discussion; one path as loadLog.
    bool loadInputs(const QStringList& paths);
    bool saveParameterFile();
    bool selectParameterFile();
    bool openParameterFile();
    bool loadParameterFile(const QString& fileName);
    // A file or folder dropped on the window alone.
    void dropFile(const QString& path);

    void setDebugMode(bool value);
    bool debugMode() const { return debugMode_; }
    void setGroupMode(bool value);
    void applyListFont();

    // Group buttons: side 1 is group A, side 2 group B.
    void addToGroup(int side);
    void removeFromGroup(int side);
    void clearGroup(int side);

    // State, for the windows that read it and for tests.
    Session& session() { return session_; }
    MemberList& members() { return session_.Members(); }
    ArticleList& articles() { return session_.Articles(); }
    BattleGroups& groups() { return session_.Groups(); }
    IRandomSource& random() { return session_.Random(); }
    bool parametersUnsaved() const { return session_.PrmUnsaved(); }
    bool running() const { return running_; }
    QString logFileName() const { return FromLocalPath(session_.LogFileName()); }
    const MainWindowSettings& state() const { return state_; }
    // The list font: held in the statistics table's font; its Windows colour value.
    QFont listFont() const;
    int32_t listFontColor() const { return state_.LvFontColor; }
    ReportTable* statisticsTable() const { return statisticsTable_; }
    ReportTable* warriorTable() const { return warriorTable_; }
    AboutDialog* aboutDialog() const { return aboutDialog_; }
    ReplyGraphWindow* replyGraphWindow() const { return replyGraphWindow_; }
    // Selects the warrior table's row of that member ID alone and shows it; false without one.
    bool selectWarrior(const QString& id);
    // The 分析 menu, created on the first call.
    QMenu* analysisMenu();

    // The battle window plugs in here: called by 戦闘開始 once the roster is prepared; the main
    // window restores the pointer and focuses the warrior table when it returns.
    void setBattleWindowOpener(std::function<void()> opener) { battleOpener_ = std::move(opener); }

Q_SIGNALS:
    // A right press left exactly one row of the warrior table selected and its ID is a member:
    // the coefficients dialog shows this member's comment-target list.
    void coefficientsRequested(veldramor::Member* member);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // For a CSV file whose column names do not tell each column's role, asks for the mapping
    // (preset with the one last chosen for that header) and sets columns to its override;
    // false when the user cancels. Other files pass through.
    bool askCsvColumns(const QString& path, std::optional<std::string>& columns);
    // Whether the import on display has dated messages to look at over time.
    bool datedImport() const;
    void updateTimeActions();
    void showPeriodInViews();
    // Runs a rebuild of the import on display and shows its tables; an error box on failure.
    bool rebuildView(const std::function<LogRunResult(std::string*)>& rebuild);
    // The identities of the members selected in the warrior table, as the aliases name them.
    std::vector<std::string> selectedIdentities() const;
    bool setAliases(const AliasTable& aliases);
    AliasTable keptAliases(const QStringList& paths) const;
    void buildMenus(const ProfileDocument& settings);
    void buildToolBar();
    void buildCentral();
    void buildLanguageMenu(const ProfileDocument& settings);
    // The file menu's list of the inputs opened last, kept in the settings file.
    void buildRecentFilesMenu();
    void rememberRecentFile(const QString& path);
    void openRecentFile(const QString& path);
    void applyState();
    void collectState();
    void saveSettings();
    void setRunning(bool running);
    // "name[*] - Veldramor" for the file last loaded, the mark shown while the parameters are
    // unsaved; "Veldramor" before anything is loaded.
    void updateTitle();
    // "name" for one input, "name ほか N 件" for several.
    static QString InputsName(const QStringList& paths);
    bool unsavedPrompt();
    void showStatistics();
    void fillWarriorTable();
    void sortTables();
    void groupShow(int side);
    void showHiddenGroupNote();
    void warriorSplitterMoved(int pos, int index);
    GroupPanel* groupPanel(int side) const { return side == 1 ? groupAPanel_ : groupBPanel_; }
    int clientHeight() const;

    Dialogs& dialogs_;
    MainWindowOptions options_;
    MainWindowSettings state_;

    // The members, articles, groups, random source and the unsaved mark, with their flows.
    Session session_;

    bool logAbortFlag_ = false;
    bool debugMode_ = false;
    bool running_ = false;
    bool laidOut_ = false; // the splitters have their first sizes
    QString shownFile_;    // the input or parameter file last loaded, for the title
    QString searchKey_;
    int searchPos_ = 0;
    std::function<void()> battleOpener_;

    QAction* selectLogAction_ = nullptr;
    QAction* saveParametersAction_ = nullptr;
    QAction* openParametersAction_ = nullptr;
    QAction* groupModeAction_ = nullptr;
    QAction* fontAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* tournamentAction_ = nullptr;
    QToolButton* selectLogButton_ = nullptr;
    QToolButton* openParametersButton_ = nullptr;
    QToolButton* abortButton_ = nullptr;
    QToolButton* startBattleButton_ = nullptr;
    QSplitter* tableSplitter_ = nullptr;
    QSplitter* warriorSplitter_ = nullptr;
    ReportTable* statisticsTable_ = nullptr;
    ReportTable* warriorTable_ = nullptr;
    GroupPanel* groupAPanel_ = nullptr;
    GroupPanel* groupBPanel_ = nullptr;
    QListWidget* groupAList_ = nullptr;
    QListWidget* groupBList_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    QMenu* analysisMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* importReportAction_ = nullptr;
    QAction* strictImportAction_ = nullptr;
    ImportReportDialog* importReportDialog_ = nullptr;
    QString reportInputs_;   // the inputs the report of the last import is about
    QStringList lastInputs_; // the inputs of the last completed run
    // The channels those inputs hold, with their messages, and those read (empty: all).
    std::vector<std::pair<std::string, uint64_t>> channelsMet_;
    std::vector<std::string> channelChoice_;
    QAction* channelAction_ = nullptr;
    ChannelFilterDialog* channelFilterDialog_ = nullptr;
    QAction* replyRuleAction_ = nullptr;
    ReplyRuleDialog* replyRuleDialog_ = nullptr;
    QAction* activityAction_ = nullptr;
    QAction* periodAction_ = nullptr;
    QAction* mergeAction_ = nullptr;
    QAction* unmergeAction_ = nullptr;
    QAction* suggestAction_ = nullptr;
    QAction* exportAliasesAction_ = nullptr;
    ActivityChartWindow* activityWindow_ = nullptr;
    PeriodDialog* periodDialog_ = nullptr;
    RecentFiles recentFiles_;
    bool recentWriteFailed_ = false;
    bool loadingSettings_ = false;
    ReplyGraphWindow* replyGraphWindow_ = nullptr;
};

// The note after the language is changed in the menu, in the language in use and the one chosen.
QString LanguageChangeNote(UiLanguage current, UiLanguage chosen);

// The fixed texts of the main window.
namespace texts {
inline QString UnsavedPrompt() {
    return QCoreApplication::translate("MainWindow",
                                       "表示中のパラメータは未保存です。\r\n保存しますか？");
}
inline QString PrmSaved() {
    return QCoreApplication::translate("MainWindow", "戦闘パラメータを保存しました。");
}
inline QString PrmSaveFailed() {
    return QCoreApplication::translate("MainWindow", "戦闘パラメータの保存が失敗しました。");
}
inline QString PrmLoadFailed() {
    return QCoreApplication::translate("MainWindow", "戦闘パラメータ読み出しが失敗しました。");
}
inline QString SelectWarriors() {
    return QCoreApplication::translate("MainWindow", "戦士を選択して下さい。");
}
inline QString PrmFilter() {
    return QCoreApplication::translate("MainWindow", "戦闘パラメータ (*.wrp)|*.wrp");
}
inline QString SearchCaption() {
    return QCoreApplication::translate("MainWindow", "検索");
}
inline QString SearchPrompt() {
    return QCoreApplication::translate("MainWindow", "検索キーを入力して下さい。");
}
} // namespace texts

} // namespace veldramor::ui
