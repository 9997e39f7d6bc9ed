// The main window's analysis views: the reply graph window and the warrior it points at.
#include "Main.h"
#include "ReplyGraphWindow.h"

namespace veldramor::ui {

void TVeldramorMainFm::ReplyGraphClick() {
    if (replyGraph_ == nullptr) {
        // A log run rebuilds the member list in place: the graph waits until it has ended.
        replyGraph_ = new TReplyGraphFm(
            dialogs_,
            [this]() -> const TMemberList* { return running_ ? nullptr : &session_.Members(); },
            this);
        connect(replyGraph_, &TReplyGraphFm::memberClicked, this,
                [this](const QString& id) { SelectWarrior(id); });
    }
    replyGraph_->show();
    replyGraph_->raise();
    replyGraph_->activateWindow();
    replyGraph_->Draw();
}

bool TVeldramorMainFm::SelectWarrior(const QString& id) {
    const ReportTableModel* model = listView2_->reportModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->cell(row, 0) == id) {
            listView2_->selectOnly(row);
            return true;
        }
    }
    return false;
}

} // namespace veldramor::ui
