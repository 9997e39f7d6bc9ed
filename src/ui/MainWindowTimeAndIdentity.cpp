// The main window's views over time and over identities: the activity chart, the period of the
// discussion, and the merging of one person's identities (kept per input beside the settings).
#include "ActivityChartWindow.h"
#include "ExportFile.h"
#include "MainWindow.h"
#include "PeriodDialog.h"

#include "import/Aliases.h"
#include "settings/AliasMemory.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace veldramor::ui {

namespace {

// The first second of the day at midnight UTC; for example, the day after the epoch gives 86400.
std::optional<int64_t> SecondsOf(std::optional<QDate> day) {
    if (!day)
        return std::nullopt;
    return QDateTime(*day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

// The UTC date that holds the given second.
std::optional<QDate> DayOf(std::optional<int64_t> seconds) {
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC).date();
}

// The day after the one holding the last moment before until.
std::optional<QDate> DayAfterOf(std::optional<int64_t> until) {
    if (!until)
        return std::nullopt;
    // until is exclusive. If D is a day and until is SecondsOf(D), then until - 1 falls on the day
    // before D, and adding one day gives D back. So a period round-trips through the dialog
    // unchanged.
    return QDateTime::fromSecsSinceEpoch(*until - 1, Qt::UTC).date().addDays(1);
}

// Month, and any value not named above, maps to ActivityBy::Month.
ActivityBy ByOf(ActivityStep step) {
    switch (step) {
    case ActivityStep::Day:
        return ActivityBy::Day;
    case ActivityStep::Week:
        return ActivityBy::Week;
    case ActivityStep::Month:
        break;
    }
    return ActivityBy::Month;
}

std::vector<std::string> LocalPaths(const QStringList& paths) {
    std::vector<std::string> local;
    for (const QString& p : paths)
        local.push_back(ToLocalPath(p));
    return local;
}

} // namespace

// A dated import needs a first message time and no run in progress.
bool MainWindow::datedImport() const {
    return !running_ && session_.FirstMessageTime().has_value();
}

void MainWindow::updateTimeActions() {
    const bool dated = datedImport();
    activityAction_->setEnabled(dated);
    periodAction_->setEnabled(dated);
    // Identities can be merged only when records are loaded and identities exist. Unmerging also
    // needs aliases to be in force, and exporting needs aliases alone.
    const bool identities = !running_ && session_.HasRecords() && !session_.Identities().empty();
    mergeAction_->setEnabled(identities);
    unmergeAction_->setEnabled(identities && !session_.CurrentAliases().Empty());
    suggestAction_->setEnabled(identities);
    exportAliasesAction_->setEnabled(!session_.CurrentAliases().Empty());
    // An open activity window is redrawn, and shown the current period, whenever the actions are
    // updated.
    if (activityWindow_ != nullptr && activityWindow_->isVisible()) {
        activityWindow_->refresh();
        showPeriodInViews();
    }
}

void MainWindow::showPeriodInViews() {
    const Period& period = session_.CurrentPeriod();
    if (activityWindow_ != nullptr)
        activityWindow_->showPeriod(DayOf(period.Since), DayAfterOf(period.Until));
}

// Returns at once without a dated import. The window is built once and then refreshed, shown and
// raised on each call.
void MainWindow::showActivity() {
    if (!datedImport())
        return;
    if (activityWindow_ == nullptr) {
        // The discussion in the period, under the aliases.
        activityWindow_ = new ActivityChartWindow(
            dialogs_,
            [this](ActivityStep step, int top) {
                std::vector<ActivityEntry> entries;
                // An empty list during a run, since the session is being rebuilt.
                if (running_)
                    return entries;
                for (const ActivityRow& row :
                     session_.Activity(ByOf(step), static_cast<size_t>(top))) {
                    // The row holding everyone outside the top count gets no ID and no handle.
                    const bool others = row.ID == kOthersId;
                    entries.push_back({QString::fromStdString(row.Period),
                                       others ? QString() : QString::fromStdString(row.ID),
                                       others ? QString() : FromSjis(row.Handle),
                                       static_cast<qint64>(row.Messages),
                                       static_cast<qint64>(row.Bytes)});
                }
                return entries;
            },
            this);
        connect(activityWindow_, &ActivityChartWindow::periodChosen, this,
                [this](QDate from, QDate until) { applyPeriod(from, until); });
        // Clearing passes no bounds on either side, which gives a period covering the whole
        // discussion.
        connect(activityWindow_, &ActivityChartWindow::periodCleared, this,
                [this] { applyPeriod(std::nullopt, std::nullopt); });
    }
    activityWindow_->refresh();
    showPeriodInViews();
    activityWindow_->show();
    activityWindow_->raise();
    activityWindow_->activateWindow();
}

void MainWindow::choosePeriod() {
    if (!datedImport())
        return;
    if (periodDialog_ == nullptr)
        periodDialog_ = new PeriodDialog(this);
    // Safe to dereference only after the dated check: FirstMessageTime is known to be set.
    periodDialog_->setDiscussion(*DayOf(session_.FirstMessageTime()),
                                 *DayOf(session_.LastMessageTime()));
    const Period& period = session_.CurrentPeriod();
    periodDialog_->setPeriod(DayOf(period.Since), DayAfterOf(period.Until));
    if (periodDialog_->exec() == QDialog::Accepted)
        applyPeriod(periodDialog_->from(), periodDialog_->until());
}

// Returns false during a run or when the rebuild fails. An unchanged period returns true with no
// rebuild.
bool MainWindow::applyPeriod(std::optional<QDate> from, std::optional<QDate> until) {
    if (running_)
        return false;
    Period period;
    period.Since = SecondsOf(from);
    period.Until = SecondsOf(until);
    if (period == session_.CurrentPeriod())
        return true;
    return rebuildView([&](std::string* why) { return session_.SetPeriod(period, {}, why); });
}

// The busy cursor lasts for the whole call. On failure the reason is shown and nothing is redrawn.
// On success, both groups, the statistics, the warrior table, the title, the actions and the
// period are refreshed, in that order.
bool MainWindow::rebuildView(const std::function<LogRunResult(std::string*)>& rebuild) {
    BusyCursorGuard busy;
    std::string why;
    const LogRunResult result = rebuild(&why);
    if (result != LogRunResult::Completed) {
        dialogs_.error(this,
                       tr("表を作り直せませんでした。\n「%1」").arg(QString::fromStdString(why)));
        return false;
    }
    groupShow(1);
    groupShow(2);
    showStatistics();
    fillWarriorTable();
    updateTitle();
    updateTimeActions();
    showPeriodInViews();
    return true;
}

// Returns canonical identities, without duplicates, in the order of the selected rows.
std::vector<std::string> MainWindow::selectedIdentities() const {
    std::set<std::string> ids;
    const ReportTableModel* model = warriorTable_->reportModel();
    for (int r : warriorTable_->selectedRowNumbers())
        ids.insert(model->rowTag(r).toByteArray().toStdString());
    // The identities of the members chosen, the members in table order.
    std::vector<std::string> identities;
    for (int r : warriorTable_->selectedRowNumbers()) {
        const std::string id = model->rowTag(r).toByteArray().toStdString();
        // Each identity whose ID matches the row contributes its canonical form, so one member can
        // bring in several identities.
        for (const ImportIdentity& identity : session_.Identities()) {
            if (identity.ID == id &&
                std::find(identities.begin(), identities.end(),
                          std::string(session_.CurrentAliases().Canonical(identity.Source))) ==
                    identities.end())
                identities.emplace_back(session_.CurrentAliases().Canonical(identity.Source));
        }
    }
    return identities;
}

// The aliases are stored only after the rebuild succeeds, keyed by the local paths of the last
// inputs.
bool MainWindow::setAliases(const AliasTable& aliases) {
    if (!rebuildView([&](std::string* why) { return session_.SetAliases(aliases, {}, why); }))
        return false;
    const AliasMemory memory(options_.settingsFile);
    memory.Write(LocalPaths(lastInputs_), aliases.Text(), [this](const std::string& message) {
        dialogs_.error(this, SettingsErrorText(message));
    });
    return true;
}

void MainWindow::mergeSelectedMembers() {
    if (running_ || !session_.HasRecords())
        return;
    const std::vector<std::string> identities = selectedIdentities();
    if (identities.size() < 2) {
        dialogs_.information(this, tr("統合するメンバーを二人以上選んでください。"));
        return;
    }
    // The first member chosen gives the identity the others count as.
    std::vector<AliasTable::Entry> entries = session_.CurrentAliases().Entries();
    // Selecting A, then B, then C adds the entries B→A and C→A to the existing ones.
    for (size_t i = 1; i < identities.size(); ++i)
        entries.push_back({identities[i], identities.front(), 0});
    try {
        // AliasTable::Of can throw ImportError; the message is shown and the view is left as it
        // was.
        setAliases(AliasTable::Of(std::move(entries)));
    } catch (const ImportError& e) {
        dialogs_.error(this, QString::fromStdString(e.what()));
    }
}

void MainWindow::unmergeSelectedMembers() {
    if (running_ || session_.CurrentAliases().Empty())
        return;
    const std::vector<std::string> identities = selectedIdentities();
    const AliasTable& current = session_.CurrentAliases();
    std::vector<AliasTable::Entry> kept;
    // Drops every entry whose canonical identity was selected, so the whole group of each selected
    // member is undone.
    for (const AliasTable::Entry& e : current.Entries()) {
        const std::string_view canonical = current.Canonical(e.Identity);
        if (std::find(identities.begin(), identities.end(), canonical) == identities.end())
            kept.push_back(e);
    }
    // When nothing was dropped, none of the selected members had been merged.
    if (kept.size() == current.Entries().size()) {
        dialogs_.information(this, tr("選んだメンバーは統合されていません。"));
        return;
    }
    setAliases(AliasTable::Of(std::move(kept)));
}

void MainWindow::suggestMerges() {
    if (running_ || !session_.HasRecords())
        return;
    const std::vector<AliasSuggestion> suggestions = session_.AliasSuggestions();
    if (suggestions.empty()) {
        dialogs_.information(this, tr("統合の候補はありません。"));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("mergeSuggestionsDialog"));
    dialog.setWindowTitle(tr("統合の候補"));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("suggestionList"));
    for (const AliasSuggestion& s : suggestions) {
        auto* item = new QListWidgetItem(
            tr("%1 → %2（%3）")
                .arg(QString::fromStdString(s.Identity), QString::fromStdString(s.Canonical),
                     s.Reason == AliasSuggestion::Why::SameName ? tr("同じ表示名")
                                                                : tr("同じアドレスの名前部分")),
            list);
        // Each suggestion can be checked and starts unchecked.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("チェックしたものを統合(&M)"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        tr("同じ人かもしれない識別子です。統合するものをチェックしてください。"), &dialog));
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<AliasTable::Entry> entries = session_.CurrentAliases().Entries();
    const size_t before = entries.size();
    // Row i holds suggestion i, because the items were added in order and the list is not sorted.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            entries.push_back({suggestions[static_cast<size_t>(i)].Identity,
                               suggestions[static_cast<size_t>(i)].Canonical, 0});
    }
    // Nothing checked means no new entries, and so no rebuild.
    if (entries.size() == before)
        return;
    try {
        setAliases(AliasTable::Of(std::move(entries)));
    } catch (const ImportError& e) {
        dialogs_.error(this, QString::fromStdString(e.what()));
    }
}

// Returns false when there are no aliases, when no file is chosen, or when saving fails.
bool MainWindow::exportAliases() {
    if (session_.CurrentAliases().Empty())
        return false;
    const std::optional<QString> path =
        AskExportFile(dialogs_, this, tr("別名ファイルを書き出す"),
                      tr("別名ファイル (*.txt)|*.txt"), {QStringLiteral("txt")});
    return path && SaveExportFile(dialogs_, this, *path,
                                  QByteArray::fromStdString(session_.CurrentAliases().Text()));
}

// The aliases kept for inputs, for their run; nothing when none are kept or they do not read.
AliasTable MainWindow::keptAliases(const QStringList& paths) const {
    // Text that is stored but does not parse gives an empty table instead of an exception.
    const std::optional<std::string> text =
        AliasMemory(options_.settingsFile).Read(LocalPaths(paths));
    if (!text)
        return {};
    try {
        return AliasTable::Parse(*text);
    } catch (const ImportError&) {
        return {};
    }
}

} // namespace veldramor::ui
