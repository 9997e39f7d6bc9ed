// The main window's choices of how inputs are read: the channels read and how replies are
// found.
#include "ChannelFilterDialog.h"
#include "MainWindow.h"
#include "ReplyRuleDialog.h"

#include "import/ReplyRule.h"

namespace veldramor::ui {

void MainWindow::chooseChannels() {
    if (running_ || channelsMet_.empty())
        return;
    if (channelFilterDialog_ == nullptr)
        channelFilterDialog_ = new ChannelFilterDialog(this);
    channelFilterDialog_->setChannels(channelsMet_, channelChoice_);
    if (channelFilterDialog_->exec() != QDialog::Accepted)
        return;
    const std::vector<std::string> before = channelChoice_;
    channelChoice_ = channelFilterDialog_->chosen();
    if (channelChoice_ == before)
        return;
    // A run that does not complete leaves the members as they were, read with the channels
    // chosen before.
    const QStringList inputs = lastInputs_;
    if (!loadInputs(inputs))
        channelChoice_ = before;
}

void MainWindow::chooseReplyRule() {
    if (replyRuleDialog_ == nullptr)
        replyRuleDialog_ = new ReplyRuleDialog(this);
    const std::optional<ReplyRule>& rule = session_.ImportOptionsSet().ReplyRule;
    replyRuleDialog_->setRule(rule ? QString::fromStdString(FormatReplyRule(*rule)) : QString());
    if (replyRuleDialog_->exec() == QDialog::Accepted)
        setReplyRule(replyRuleDialog_->rule());
}

} // namespace veldramor::ui
