// The choice of how an import finds replies: by the input's reply links, by the previous
// message of another member within some minutes (for chats whose exports have no reply links),
// none at all, or as suits each format.
#pragma once

#include <QDialog>
#include <QString>

class QRadioButton;
class QSpinBox;

namespace veldramor::ui {

class ReplyRuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReplyRuleDialog(QWidget* parent = nullptr);

    // The rule in the words of the command line ("links", "adjacent:5", "none"); empty for the
    // rule that suits each format. Another text shows as that.
    void setRule(const QString& rule);
    QString rule() const;

    QRadioButton* formatButton() const { return format_; }
    QRadioButton* linksButton() const { return links_; }
    QRadioButton* adjacentButton() const { return adjacent_; }
    QRadioButton* noneButton() const { return none_; }
    QSpinBox* minutesBox() const { return minutes_; }

private:
    QRadioButton* format_ = nullptr;
    QRadioButton* links_ = nullptr;
    QRadioButton* adjacent_ = nullptr;
    QRadioButton* none_ = nullptr;
    QSpinBox* minutes_ = nullptr;
};

} // namespace veldramor::ui
