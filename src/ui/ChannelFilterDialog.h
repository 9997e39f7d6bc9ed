// The choice of the channels (chats, communities) an import reads: the channels the last import
// met, each with its messages, checked when read.
#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

namespace veldramor::ui {

class ChannelFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChannelFilterDialog(QWidget* parent = nullptr);

    // The channels to offer, with their messages, and those read now (empty: all of them).
    void setChannels(const std::vector<std::pair<std::string, uint64_t>>& channels,
                     const std::vector<std::string>& chosen);
    // The channels checked; empty when all are.
    std::vector<std::string> chosen() const;
    QListWidget* list() const { return list_; }

private:
    void setAllChecked(bool checked);
    void updateOk();

    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace veldramor::ui
