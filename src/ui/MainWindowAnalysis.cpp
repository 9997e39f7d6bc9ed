// The main window's analysis views: the reply graph window and the warrior it points at.
#include "MainWindow.h"
#include "ReplyGraphWindow.h"

namespace veldramor::ui {

void MainWindow::showReplyGraph() {
    if (replyGraphWindow_ == nullptr) {
        // A log run rebuilds the member list in place: the graph waits until it has ended.
        replyGraphWindow_ = new ReplyGraphWindow(
            dialogs_,
            [this]() -> const MemberList* { return running_ ? nullptr : &session_.Members(); },
            this);
        connect(replyGraphWindow_, &ReplyGraphWindow::memberClicked, this,
                [this](const QString& id) { selectWarrior(id); });
    }
    replyGraphWindow_->show();
    replyGraphWindow_->raise();
    replyGraphWindow_->activateWindow();
    replyGraphWindow_->draw();
}

bool MainWindow::selectWarrior(const QString& id) {
    const ReportTableModel* model = warriorTable_->reportModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->cell(row, 0) == id) {
            warriorTable_->selectOnly(row);
            return true;
        }
    }
    return false;
}

} // namespace veldramor::ui
