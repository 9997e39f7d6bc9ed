// The main window's list of recent files: the inputs last opened (logs, imports and battle
// parameter files), newest first, in the file menu and in the settings file.
#include "Language.h"
#include "MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>

namespace veldramor::ui {

void MainWindow::buildRecentFilesMenu() {
    recentMenu_->clear();
    int number = 1;
    for (const std::string& stored : recentFiles_.Paths) {
        const QString path = FromLocalPath(stored);
        // "&1 name", the first nine reachable by their digit.
        const QString mnemonic = number <= 9 ? QStringLiteral("&%1 ").arg(number) : QString();
        QString shown = QFileInfo(path).fileName();
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = recentMenu_->addAction(mnemonic + shown);
        action->setObjectName(QStringLiteral("recentFileAction%1").arg(number));
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecentFile(path); });
        ++number;
    }
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(tr("一覧を消去(&C)"));
    clear->setObjectName(QStringLiteral("clearRecentFilesAction"));
    clear->setEnabled(!recentFiles_.Paths.empty());
    connect(clear, &QAction::triggered, this, [this] {
        recentFiles_.Paths.clear();
        rememberRecentFile(QString());
    });
    recentMenu_->setEnabled(!running_);
}

void MainWindow::rememberRecentFile(const QString& path) {
    if (!path.isEmpty())
        recentFiles_.Add(ToLocalPath(QFileInfo(path).absoluteFilePath()));
    if (!options_.settingsFile.empty() && !recentWriteFailed_) {
        // One report of a settings file that cannot be written is enough; the list stays in
        // the menu for this session.
        recentWriteFailed_ =
            !recentFiles_.Write(ProfileFile(options_.settingsFile), [this](const std::string& m) {
                dialogs_.error(this, SettingsErrorText(m));
            });
    }
    buildRecentFilesMenu();
}

void MainWindow::openRecentFile(const QString& path) {
    if (running_ || QApplication::activeModalWidget() != nullptr)
        return;
    if (!QFileInfo::exists(path)) {
        dialogs_.error(this, tr("%1 が見つかりません。一覧から外します。").arg(path));
        recentFiles_.Remove(ToLocalPath(path));
        rememberRecentFile(QString());
        return;
    }
    dropFile(path);
}

} // namespace veldramor::ui
