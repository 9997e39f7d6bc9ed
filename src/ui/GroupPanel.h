// One group's panel beside the warrior table: the Add, Del and CLR buttons over a list box of the
// handles of the group's warriors, in the group's order.
#pragma once

#include "battle/Roster.h"

#include <QFrame>
#include <QList>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace veldramor::ui {

class GroupPanel : public QFrame {
    Q_OBJECT
public:
    // The object names of the panel and its parts, as the window's tests and settings know them.
    struct Names {
        const char* panel;
        const char* top;
        const char* list;
        const char* add;
        const char* del;
        const char* clr;
    };
    GroupPanel(const Names& names, QWidget* parent);

    QListWidget* list() const { return list_; }
    const QList<QPushButton*>& buttons() const { return buttons_; }
    // Lists the handles of the group's warriors.
    void showGroup(const WarriorList& group);
    // Which entries of the list box are selected, entry by entry.
    std::vector<bool> selected() const;
    // A line under the list box (hidden while empty).
    void setNote(const QString& text);
    QString note() const;

Q_SIGNALS:
    void addClicked();
    void delClicked();
    void clrClicked();

private:
    QListWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QList<QPushButton*> buttons_;
};

} // namespace veldramor::ui
