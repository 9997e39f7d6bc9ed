/*
 * Builds and runs the main window: it loads logs and other inputs into the session with progress
 * and abort, fills the statistics and warrior tables, manages groups A and B, saves and loads
 * battle parameter files and keeps its settings section. Construction reads the settings document
 * once and applies it to the widgets and the import options; the destructor collects the widget
 * state back and writes it. While a log run is in progress, running_ is set and each command that
 * would empty, rebuild or read the member list is disabled or returns early, and drops and closing
 * are refused. Each load path ends by redrawing both group panels and, on success, both tables and
 * the title.
 */
#include "MainWindow.h"

#include "ReportTable.h"

#include "AboutDialog.h"
#include "ChromeFont.h"
#include "ColumnFit.h"
#include "GroupPanel.h"
#include "ImportReportDialog.h"
#include "Language.h"
#include "PacedEvents.h"
#include "ScreenPlacement.h"
#include "TournamentDialog.h"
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

namespace {

// Turns a UTF-8 std::string from the settings or the core into a QString.
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Keys of the settings file's import section (kImportSection): whether imports are strict,
// and the reply rule.
constexpr const char* kStrictKey = "Strict";
constexpr const char* kReplyRuleKey = "ReplyRule";

// The row tag that tables carry: the member's ID bytes, read back by the right-press handler and
// by addToGroup to find the member whatever the sort order.
QByteArray IdTag(const std::string& id) {
    return QByteArray(id.data(), static_cast<qsizetype>(id.size()));
}

} // namespace

// Loads the settings document from the options before handing over to the constructor that takes
// it.
MainWindow::MainWindow(Dialogs& dialogs, MainWindowOptions options, QWidget* parent)
    : MainWindow(dialogs, options, ProfileDocument::Load(options.settingsFile), parent) {}

MainWindow::MainWindow(Dialogs& dialogs, MainWindowOptions options, const ProfileDocument& settings,
                       QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), options_(std::move(options)) {
    // Set up before any font is chosen below, so the substitutions apply to the fonts that follow.
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Veldramor"));
    setWindowIcon(QIcon(QStringLiteral(":/veldramor/veldramor-64.png")));
    setFont(PixelFont(FaceMincho(), 16));

    // Menus and widgets exist before the settings are applied, because applyState and the import
    // setters below touch them.
    buildMenus(settings);
    buildLanguageMenu(settings);
    buildToolBar();
    buildCentral();
    // Every ReportTable anywhere in the window gets the dialog service.
    for (ReportTable* table : findChildren<ReportTable*>())
        table->setDialogs(&dialogs_);
    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("statusBar"));
    status->setFixedHeight(19);

    // Start-up: nothing loaded, settings applied, drops accepted anywhere on the window, the
    // statistics table hidden, the random generator seeded from the time of day.
    const QString exeFolder =
        FolderWithSeparator(QFileInfo(options_.executablePath).absoluteFilePath());
    // The executable's folder, with a separator, is the fixed default for the parameter folder
    // key.
    state_.Read(settings, exeFolder.toStdString());
    applyState();
    if (!options_.settingsFile.empty()) {
        // While this flag is set, setStrictImport and setReplyRule do not write back to the file
        // the values just read from it.
        loadingSettings_ = true;
        setStrictImport(settings.ReadFlag(kImportSection, kStrictKey, false));
        // A rule the file does not name well leaves each format its own.
        setReplyRule(QString::fromStdString(settings.ReadText(kImportSection, kReplyRuleKey, "")));
        loadingSettings_ = false;
    }
    // First look: the columns that the settings file does not size fit their contents.
    FitColumnsNotStored(statisticsTable_, settings, {MainWindowSettings::kSection}, "Lv1ColWidth");
    FitColumnsNotStored(warriorTable_, settings, {MainWindowSettings::kSection}, "Lv2ColWidth");
    setAcceptDrops(true);
    // An application-wide filter sees drag events for every child widget; eventFilter keeps only
    // those aimed at this window, and the destructor removes it.
    qApp->installEventFilter(this);
    setDebugMode(false);
    // The tables are rebuilt for a period or merged identities from the messages read.
    session_.SetKeepRecords(true);
    // The seed is the number of milliseconds since midnight.
    session_.SetRandom(std::make_unique<SeededRandom>(
        static_cast<uint64_t>(QTime::currentTime().msecsSinceStartOfDay())));

    aboutDialog_ = new AboutDialog(options_.executablePath, this);
    // The About box toggles debug mode, which shows or hides the statistics table.
    aboutDialog_->setDebugToggle([this] { setDebugMode(!debugMode_); });
}

MainWindow::~MainWindow() {
    // Removed first, so that no event reaches the window while it is being torn down.
    qApp->removeEventFilter(this);
    // Writes the state of the widgets as they are at destruction.
    saveSettings();
}

void MainWindow::applyState() {
    const MainWindowSettings& s = state_;
    PlaceAtStoredBounds(this, {s.Bounds.Left, s.Bounds.Top, s.Bounds.Width, s.Bounds.Height});

    // Sizes from a hand-edited file are kept within what the widgets can lay out.
    QFont font(QString::fromStdString(s.LvFontName));
    // FontPointsWithin keeps a stored size inside the range the widgets handle.
    font.setPointSize(FontPointsWithin(s.LvFontSize));
    ApplyFontStyleBits(font, s.LvFontStyle);
    // The statistics table's font is the list font's one source: applyListFont copies it to the
    // others and listFont reads it back.
    statisticsTable_->setFont(font);
    applyListFont();

    // Before the first show this only shows or hides panel B; the splitter sizes come in
    // showEvent.
    setGroupMode(s.GroupMode);

    // Each stored width goes through ColumnWidthWithin before it is applied.
    for (int i = 0; i < static_cast<int>(s.Lv1ColWidth.size()); ++i)
        statisticsTable_->setColumnWidth(i,
                                         ColumnWidthWithin(s.Lv1ColWidth[static_cast<size_t>(i)]));
    statisticsTable_->setSortState(s.SortColumn1, s.SortDir1);
    for (int i = 0; i < static_cast<int>(s.Lv2ColWidth.size()); ++i)
        warriorTable_->setColumnWidth(i, ColumnWidthWithin(s.Lv2ColWidth[static_cast<size_t>(i)]));
    warriorTable_->setSortState(s.SortColumn2, s.SortDir2);
}

void MainWindow::collectState() {
    MainWindowSettings& s = state_;
    const QRect bounds = BoundsToStore(this);
    s.Bounds = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    const QFont font = statisticsTable_->font();
    s.LvFontName = font.family().toStdString();
    s.LvFontSize = font.pointSize() > 0 ? font.pointSize()
                                        : std::max(1, qRound(font.pixelSize() * 72.0 / 96.0));
    s.LvFontStyle = FontStyleBits(font);
    s.GroupMode = session_.Groups().GroupMode;
    const QList<int> w1 = statisticsTable_->columnWidths();
    // Copies only as many widths as both the stored array and the table have; the rest keep their
    // values.
    for (size_t i = 0; i < s.Lv1ColWidth.size() && i < static_cast<size_t>(w1.size()); ++i)
        s.Lv1ColWidth[i] = w1[static_cast<qsizetype>(i)];
    s.SortColumn1 = statisticsTable_->sortColumn();
    s.SortDir1 = statisticsTable_->sortDirection();
    const QList<int> w2 = warriorTable_->columnWidths();
    for (size_t i = 0; i < s.Lv2ColWidth.size() && i < static_cast<size_t>(w2.size()); ++i)
        s.Lv2ColWidth[i] = w2[static_cast<qsizetype>(i)];
    s.SortColumn2 = warriorTable_->sortColumn();
    s.SortDir2 = warriorTable_->sortDirection();
}

void MainWindow::saveSettings() {
    collectState();
    // The state is collected even without a settings file, so state_ stays current.
    if (options_.settingsFile.empty())
        return;
    // SettingsErrorText puts the core's failure message into the language in use before it is
    // shown.
    state_.Write(ProfileFile(options_.settingsFile), [this](const std::string& message) {
        dialogs_.error(this, SettingsErrorText(message));
    });
}

QFont MainWindow::listFont() const {
    return statisticsTable_->font();
}

void MainWindow::applyListFont() {
    const QFont font = statisticsTable_->font();
    // The stored value is resolved against this palette, so a system colour value follows the
    // current theme.
    const QColor color = WinColorToQColor(state_.LvFontColor, palette());
    // The four list widgets share one font and one text colour.
    for (QWidget* w : std::initializer_list<QWidget*>{statisticsTable_, warriorTable_, groupAList_,
                                                      groupBList_}) {
        w->setFont(font);
        QPalette p = w->palette();
        p.setColor(QPalette::Text, color);
        w->setPalette(p);
    }
}

void MainWindow::updateTitle() {
    const QString& name = shownFile_;
    // The "[*]" placeholder shows the modified mark only while setWindowModified is true.
    setWindowTitle(name.isEmpty() ? QStringLiteral("Veldramor")
                                  : name + QStringLiteral("[*] - Veldramor"));
    setWindowModified(session_.PrmUnsaved());
}

int MainWindow::clientHeight() const {
    // The window's height less the menu bar when it is shown; showStatistics splits this height.
    return height() - (menuBar()->isVisible() ? menuBar()->height() : 0);
}

// --- Held-back commands during a log run --------------------------------------------------------

void MainWindow::setRunning(bool running) {
    // Every command handler reads this flag; while it is set they return early.
    running_ = running;
    // Everything that would empty, rebuild or read the member list waits for the run to end.
    for (QAction* a : {selectLogAction_, saveParametersAction_, openParametersAction_, quitAction_})
        a->setEnabled(!running);
    for (QToolButton* b : {selectLogButton_, openParametersButton_, startBattleButton_})
        b->setEnabled(!running);
    recentMenu_->setEnabled(!running);
    for (const GroupPanel* panel : {groupAPanel_, groupBPanel_})
        for (QPushButton* b : panel->buttons())
            b->setEnabled(!running);
    // The time actions have their own conditions and are recomputed with the running state.
    updateTimeActions();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show sets the sizes; later shows keep what the user dragged.
    if (laidOut_)
        return;
    // The panels get their design widths once the window has its size.
    laidOut_ = true;
    const QList<int> sizes = warriorSplitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
    const int panel = 140;
    const int panel2 = session_.Groups().GroupMode ? panel : 0;
    // With a total of 969, group mode gives 689, 140 and 140, and single mode 829, 140 and 0.
    warriorSplitter_->setSizes({std::max(0, total - panel - panel2), panel, panel2});
    // Run here because clientHeight only has its real value once the window is shown.
    showStatistics();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run in progress keeps the window open; Abort ends the run first.
    if (running_) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Files dropped anywhere on the window come here and go no further.
    const QEvent::Type type = event->type();
    // Every other event type goes on to the base class untouched.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Widgets of other top-level windows, such as dialogs, keep their own drop handling.
    if (widget == nullptr || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // Refused during a log run, and while a modal window (a battle) uses the groups.
        if (!running_ && QApplication::activeModalWidget() == nullptr &&
            drop->mimeData() != nullptr && drop->mimeData()->hasUrls())
            drop->acceptProposedAction();
        else
            drop->ignore();
        // Returning true stops the drag event at the filter, so no child widget handles it.
        return true;
    }
    // Checked again at the drop, because a run or a modal window may have started since the drag
    // entered.
    if (running_ || drop->mimeData() == nullptr || QApplication::activeModalWidget() != nullptr) {
        drop->ignore();
        return true;
    }
    const QList<QUrl> urls = drop->mimeData()->urls();
    // Accepted even when several URLs come, so that no widget underneath acts on them.
    drop->acceptProposedAction();
    // One file or folder is opened; several dropped at once do nothing (the open dialog takes
    // several files, and a folder holds them).
    if (urls.size() == 1 && urls.first().isLocalFile()) {
        const QString path = urls.first().toLocalFile();
        // Run after the drop has been answered, so the dragging program is not kept waiting.
        QTimer::singleShot(0, this, [this, path] { dropFile(path); });
    }
    return true;
}

void MainWindow::dropFile(const QString& path) {
    // Checked again when the timer fires, because a run or a modal window may have begun in
    // between.
    if (running_ || QApplication::activeModalWidget() != nullptr)
        return;
    // Only offers to save first; answering No, or a failed save, still goes on to the load.
    unsavedPrompt();
    // A battle parameter file is loaded as one; any other path goes to the log run.
    if (InputKindOf(ToLocalPath(path)) == InputKind::ParamFile)
        loadParameterFile(path);
    else
        loadLog(path);
}

// --- Log run
// --------------------------------------------------------------------------------------

bool MainWindow::unsavedPrompt() {
    // Returns whether the question was asked, not what the answer was.
    if (!session_.PrmUnsaved())
        return false;
    if (dialogs_.askYesNo(this, texts::UnsavedPrompt()) == Dialogs::Answer::Yes)
        saveParameterFile();
    return true;
}

void MainWindow::selectLog() {
    if (running_)
        return;
    unsavedPrompt();
    // The dialog opens at the name last chosen.
    const std::optional<QStringList> names =
        dialogs_.openFileNames(this, {tr("開く"), QString(), Utf8(state_.FileName)});
    if (!names || names->isEmpty())
        return;
    // A battle parameter file chosen alone loads as one, as a dropped one does, so that a damaged
    // one is reported.
    if (names->size() == 1 && InputKindOf(ToLocalPath(names->first())) == InputKind::ParamFile) {
        loadParameterFile(names->first());
        return;
    }
    // Only the first of several names is stored as the next starting point.
    state_.FileName = names->first().toStdString();
    loadInputs(*names);
}

bool MainWindow::loadLog(const QString& path) {
    return loadInputs({path});
}

bool MainWindow::loadInputs(const QStringList& paths) {
    if (running_ || paths.isEmpty())
        return false;
    const QString& path = paths.first();
    // Several inputs are one discussion; a CSV file alone may first need its columns named.
    std::optional<std::string> csvColumns;
    // Only a single input may need its CSV columns named; cancelling returns before anything is
    // changed.
    if (paths.size() == 1 && !askCsvColumns(path, csvColumns))
        return false;
    BusyCursorGuard busy;
    progressBar_->setValue(0);
    progressBar_->show();
    setRunning(true);
    // The destructor hides the bar and clears running_ on every return below, including the early
    // ones.
    struct RunEnd {
        MainWindow* w;
        ~RunEnd() {
            w->progressBar_->hide();
            w->setRunning(false);
        }
    } runEnd{this};

    // Cleared first, so that an Abort pressed before this run does not stop it.
    logAbortFlag_ = false;
    LogRunHooks hooks;
    // The bar shows the progress when the run lets events run, not at every change.
    PacedProgressHooks paced =
        PacedEventProgress([this](int value) { progressBar_->setValue(value); });
    hooks.yield = std::move(paced.yield);
    hooks.progress = std::move(paced.progress);
    // The run reads the flag through this pointer; the Abort button sets it.
    hooks.abortFlag = &logAbortFlag_;
    // The run empties both groups first, derives the parameters and marks them unsaved.
    std::string why;
    // A mapping chosen for this file holds for this run only.
    const std::optional<InputFormat> formatBefore = session_.InputFormatSet();
    const ImportOptions optionsBefore = session_.ImportOptionsSet();
    // The channels and the period chosen hold for the inputs they were chosen among; the
    // aliases are those kept for the inputs.
    if (paths != lastInputs_)
        channelChoice_.clear();
    ImportOptions optionsAfter = optionsBefore;
    optionsAfter.Channels = channelChoice_;
    if (paths != lastInputs_)
        optionsAfter.Period = {};
    optionsAfter.Aliases = keptAliases(paths);
    {
        ImportOptions options = optionsAfter;
        if (csvColumns) {
            // The CSV format and columns are set for this run only; the options kept afterwards do
            // not include them.
            session_.SetInputFormat(InputFormat::Csv);
            options.CsvColumns = *csvColumns;
        }
        session_.SetImportOptions(options);
    }
    std::vector<std::string> localPaths;
    for (const QString& p : paths)
        localPaths.push_back(ToLocalPath(p));
    // A single path goes to RunLog, several go together to RunInputs.
    const LogRunResult result = localPaths.size() == 1
                                    ? session_.RunLog(localPaths.front(), hooks, &why)
                                    : session_.RunInputs(localPaths, hooks, &why);
    session_.SetInputFormat(formatBefore);
    // Only a completed run keeps the cleared channels, period and aliases; an aborted or failed
    // run restores the options it found.
    session_.SetImportOptions(result == LogRunResult::Completed ? optionsAfter : optionsBefore);
    // The run empties both groups, so the panels are redrawn even when it did not complete.
    groupShow(1);
    groupShow(2);
    // A forum log run that cannot read its file ends silently; a failed import, and any input in
    // which nothing was found, say which file and what was wrong (the members stay).
    if (result == LogRunResult::Failed &&
        (session_.LastInputFormat() != InputFormat::Log || session_.LastRunRefused())) {
        dialogs_.error(this,
                       tr("%1 を読み込めませんでした（形式: %2）。\n「%3」")
                           .arg(InputsName(paths),
                                QString::fromUtf8(InputFormatName(session_.LastInputFormat())),
                                QString::fromStdString(why)));
    }
    // Aborted or failed: the tables, the title and lastInputs_ keep their previous values.
    if (result != LogRunResult::Completed)
        return false;
    showStatistics();
    fillWarriorTable();
    lastInputs_ = paths;
    channelsMet_ = session_.LastReport().Channels;
    // The channel action is enabled only when the run met at least one channel.
    channelAction_->setEnabled(!channelsMet_.empty());
    updateTimeActions();
    shownFile_ = InputsName(paths);
    updateTitle();
    // What was skipped or read another way is said once after the run, and kept for the menu.
    reportInputs_ = shownFile_;
    importReportAction_->setEnabled(true);
    // Only a report with something to say brings up the notice; the menu entry opens the details
    // at any time.
    if (session_.LastReport().Eventful())
        dialogs_.information(
            this, tr("%1 を読み込みました。\n「%2」\n詳細: 分析 → 読み込みの報告")
                      .arg(shownFile_, QString::fromStdString(session_.LastReportSummary())));
    // Only single inputs go into the recent list.
    if (paths.size() == 1)
        rememberRecentFile(path);
    return true;
}

QString MainWindow::InputsName(const QStringList& paths) {
    // The first input's name, and how many more there are.
    const QString first = QFileInfo(paths.value(0)).fileName();
    // Three inputs a.log, b.log and c.log give the template filled with "a.log" and 2.
    return paths.size() <= 1 ? first : tr("%1 ほか %2 件").arg(first).arg(paths.size() - 1);
}

void MainWindow::showImportReport() {
    // Created on first use and reused; each call refills it with the last report before showing it
    // modally.
    if (importReportDialog_ == nullptr)
        importReportDialog_ = new ImportReportDialog(this);
    importReportDialog_->showReport(reportInputs_, session_.LastReport());
    importReportDialog_->exec();
}

void MainWindow::setStrictImport(bool strict) {
    ImportOptions options = session_.ImportOptionsSet();
    options.Strict = strict;
    session_.SetImportOptions(options);
    // The check mark is only touched when it differs, so a call made from the menu does not set it
    // a second time.
    if (strictImportAction_->isChecked() != strict)
        strictImportAction_->setChecked(strict);
    // Written to the file at once rather than at exit, unless the constructor is reading these
    // values.
    if (!options_.settingsFile.empty() && !loadingSettings_) {
        const ProfileFile profile(options_.settingsFile);
        if (!profile.WriteFlag(kImportSection, kStrictKey, strict))
            dialogs_.error(this, SettingsErrorText(profile.WriteErrorMessage()));
    }
}

bool MainWindow::setReplyRule(const QString& rule) {
    std::optional<ReplyRule> parsed;
    // An empty rule clears the option so that each format uses its own; a rule that does not parse
    // returns false and changes nothing.
    if (!rule.isEmpty()) {
        parsed = ParseReplyRule(rule.toStdString());
        if (!parsed)
            return false;
    }
    ImportOptions options = session_.ImportOptionsSet();
    options.ReplyRule = parsed;
    session_.SetImportOptions(options);
    if (!options_.settingsFile.empty() && !loadingSettings_) {
        const ProfileFile profile(options_.settingsFile);
        // No rule is stored as an empty text, which the constructor reads back as none.
        if (!profile.WriteText(kImportSection, kReplyRuleKey,
                               parsed ? FormatReplyRule(*parsed) : std::string()))
            dialogs_.error(this, SettingsErrorText(profile.WriteErrorMessage()));
    }
    return true;
}

void MainWindow::showStatistics() {
    ReportTableModel* model = statisticsTable_->reportModel();
    model->clear();
    // Rows are only built in debug mode, the only mode in which the table is visible.
    if (debugMode_) {
        for (const auto& m : session_.Members())
            model->appendRow(StatisticsRow(*m), IdTag(m->ID));
    }
    statisticsTable_->setVisible(debugMode_);
    const int h = debugMode_ ? clientHeight() / 2 : 0;
    const QList<int> sizes = tableSplitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With a client height of 600 in debug mode, the top gets 300 and the lower part the rest of
    // at least 600; outside debug mode the top gets 0.
    tableSplitter_->setSizes({h, std::max(0, std::max(total, clientHeight()) - h)});
}

void MainWindow::fillWarriorTable() {
    ReportTableModel* model = warriorTable_->reportModel();
    model->clear();
    for (const auto& m : session_.Members())
        model->appendRow(WarriorTableRow(*m), IdTag(m->ID));
    // Both tables are re-sorted by their current sort column and direction.
    sortTables();
}

void MainWindow::sortTables() {
    statisticsTable_->sortNow();
    warriorTable_->sortNow();
}

void MainWindow::setDebugMode(bool value) {
    debugMode_ = value;
    showStatistics();
}

// --- Battle parameter files ----------------------------------------------------------------------

bool MainWindow::saveParameterFile() {
    // The proposal is the stored folder plus the log file's name with .wrp, for example prm/ and
    // talk.log give prm/talk.wrp.
    const QString proposed = Utf8(state_.WarriorPrmFolder) +
                             ChangeFileExt(FileNameOnly(logFileName()), QStringLiteral(".wrp"));
    const std::optional<QString> chosen =
        dialogs_.saveFileName(this, {tr("名前を付けて保存"), texts::PrmFilter(), proposed});
    if (!chosen)
        return false;
    // The .wrp extension is forced whatever the user typed.
    const QString path = ChangeFileExt(*chosen, QStringLiteral(".wrp"));
    state_.WarriorPrmFolder = FolderWithSeparator(path).toStdString();
    const bool saved = session_.SaveParams(ToLocalPath(path));
    // The title is refreshed before the result is checked, so the modified mark follows whatever
    // SaveParams left.
    updateTitle();
    if (!saved) {
        dialogs_.error(this, texts::PrmSaveFailed());
        return false;
    }
    dialogs_.information(this, texts::PrmSaved());
    return true;
}

void MainWindow::saveParameters() {
    // Saves only when something is unsaved and no run is in progress.
    if (session_.PrmUnsaved() && !running_)
        saveParameterFile();
}

bool MainWindow::selectParameterFile() {
    if (running_)
        return false;
    unsavedPrompt();
    return openParameterFile();
}

bool MainWindow::openParameterFile() {
    const std::optional<QString> chosen = dialogs_.openFileName(
        this, {tr("開く"), texts::PrmFilter(), Utf8(state_.WarriorPrmFileName)});
    if (!chosen)
        return false;
    return loadParameterFile(*chosen);
}

bool MainWindow::loadParameterFile(const QString& fileName) {
    if (running_)
        return false;
    // Stored before the load, so even a file that fails to load is proposed next time.
    state_.WarriorPrmFileName = fileName.toStdString();
    state_.WarriorPrmFolder = FolderWithSeparator(fileName).toStdString();
    // The load empties both groups first.
    const bool ok = session_.LoadParams(ToLocalPath(fileName));
    // The load empties both groups, so the panels are redrawn whether or not it succeeded.
    groupShow(1);
    groupShow(2);
    if (!ok) {
        dialogs_.error(this, texts::PrmLoadFailed());
        return false;
    }
    showStatistics();
    fillWarriorTable();
    updateTimeActions();
    shownFile_ = QFileInfo(fileName).fileName();
    updateTitle();
    rememberRecentFile(fileName);
    return true;
}

// --- Groups --------------------------------------------------------------------------------------

void MainWindow::setGroupMode(bool value) {
    session_.SetGroupMode(value);
    groupModeAction_->setChecked(value);
    // Switching modes changes whether group B's hidden members are noted under group A.
    showHiddenGroupNote();
    // Before the first show the splitter has no real sizes yet; showEvent sets them.
    if (!laidOut_) {
        groupBPanel_->setVisible(value);
        return;
    }
    QList<int> sizes = warriorSplitter_->sizes();
    // Panel A keeps its width, or gets 140 if it has been squeezed to 0.
    const int panel1 = sizes.value(1) > 0 ? sizes.value(1) : 140;
    groupBPanel_->setVisible(value);
    if (value) {
        // From 689, 140 and 0 with group mode turned on, rest is 689 + 0 − 140 = 549, giving 549,
        // 140 and 140; turning it off gives panel B's width back to the table.
        const int rest = std::max(0, sizes.value(0) + sizes.value(2) - panel1);
        warriorSplitter_->setSizes({rest, panel1, panel1});
    } else {
        warriorSplitter_->setSizes({sizes.value(0) + sizes.value(2), panel1, 0});
    }
}

void MainWindow::warriorSplitterMoved(int, int) {
    if (!session_.Groups().GroupMode)
        return;
    // Keeps the two panels equally wide: lists of 150 and 130 pixels both become 140.
    const int w = (groupAList_->width() + groupBList_->width()) / 2;
    const QList<int> sizes = warriorSplitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
    warriorSplitter_->setSizes({std::max(0, total - 2 * w), w, w});
}

void MainWindow::groupShow(int side) {
    // The session keeps the groups' battle lists indexed by side, 1 for A and 2 for B.
    groupPanel(side)->showGroup(session_.Groups().BattleList[static_cast<size_t>(side)]);
    showHiddenGroupNote();
}

void MainWindow::showHiddenGroupNote() {
    // Members held in group B stay out of group A also while B is hidden: said under group A.
    const size_t hidden = session_.Groups().GroupMode ? 0 : session_.Groups().BattleList[2].size();
    groupAPanel_->setNote(
        hidden == 0 ? QString()
                    : tr("団体戦のグループBに %1 人（グループAには加わりません）").arg(hidden));
}

void MainWindow::addToGroup(int side) {
    if (running_)
        return;
    std::vector<WarriorRow> rows;
    ReportTableModel* model = warriorTable_->reportModel();
    // Each selected row stands for the member of its ID.
    const MemberList& members = session_.Members();
    // A selected row whose ID is no longer a member is skipped.
    for (int r : warriorTable_->selectedRowNumbers()) {
        int index = 0;
        if (FindMember(members, model->rowTag(r).toByteArray().toStdString(), index))
            rows.push_back(WarriorRowOf(WarriorRowCells(*members[static_cast<size_t>(index)])));
    }
    session_.GroupAdd(side, rows);
    groupShow(side);
}

void MainWindow::removeFromGroup(int side) {
    if (running_)
        return;
    session_.GroupDel(side, groupPanel(side)->selected());
    groupShow(side);
}

void MainWindow::clearGroup(int side) {
    if (running_)
        return;
    session_.GroupClear(side);
    groupShow(side);
}

void MainWindow::startBattle() {
    if (running_)
        return;
    // Without a ready roster nothing is prepared and the user is asked to choose warriors.
    if (!session_.RosterReady()) {
        dialogs_.error(this, texts::SelectWarriors());
        return;
    }
    {
        BusyCursorGuard busy;
        progressBar_->setValue(0);
        progressBar_->show();
        // Preparing the battle can change the groups, so both panels are redrawn after it.
        session_.PrepareBattle();
        groupShow(1);
        groupShow(2);
        progressBar_->hide();
        // The battle window opens while the progress bar is already hidden, inside the busy
        // cursor's scope.
        if (battleOpener_)
            battleOpener_();
    }
    // Focus returns to the warrior table once the battle window's opener has returned.
    warriorTable_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showTournament() {
    if (running_)
        return;
    if (!session_.RosterReady()) {
        dialogs_.error(this, texts::SelectWarriors());
        return;
    }
    // The same preparation as for a battle, done before the tournament dialog reads the groups.
    session_.PrepareBattle();
    groupShow(1);
    groupShow(2);
    TournamentDialog dialog(dialogs_, session_.Groups(), options_.settingsFile, this);
    UseDesktopFontForChrome(&dialog);
    dialog.exec();
}

// --- Font, search, About box
// ----------------------------------------------------------------------

void MainWindow::chooseListFont() {
    // Face, size, style and colour of the list font.
    const std::optional<StyledFontChoice> choice = dialogs_.chooseStyledFont(
        this,
        StyledFontChoice{warriorTable_->font(), WinColorToQColor(state_.LvFontColor, palette())});
    if (!choice)
        return;
    // Set on the statistics table only; applyListFont then copies it to the other three lists.
    statisticsTable_->setFont(choice->font);
    // The colour is only replaced when the choice is valid and differs, so an unchanged choice
    // keeps a stored system colour value rather than its resolved RGB.
    if (choice->color.isValid() && choice->color != WinColorToQColor(state_.LvFontColor, palette()))
        state_.LvFontColor = QColorToWinColor(choice->color);
    applyListFont();
}

void MainWindow::findWarrior() {
    // With an empty warrior table no search prompt is shown.
    if (warriorTable_->reportModel()->rowCount() == 0)
        return;
    const std::optional<QString> key =
        dialogs_.inputText(this, texts::SearchCaption(), texts::SearchPrompt(), searchKey_, 255);
    if (!key)
        return;
    searchKey_ = *key;
    // searchPos_ is kept between calls, so that searching again carries on from the last hit.
    ListViewSearch(warriorTable_, searchPos_, searchKey_);
}

void MainWindow::showAbout() {
    // The About box was made by the constructor and is shown modally.
    aboutDialog_->exec();
}

} // namespace veldramor::ui
