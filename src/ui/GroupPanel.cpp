/*
 * Builds a sunken frame with a row of three buttons over a multi-select list box and a hidden note
 * label. The parts take their object names from Names so they can be found by name. Button clicks
 * are forwarded as the panel's own signals; the owner fills the list with showGroup and reads the
 * selection back with selected().
 */
#include "GroupPanel.h"

#include "UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldramor::ui {

GroupPanel::GroupPanel(const Names& names, QWidget* parent) : QFrame(parent) {
    setObjectName(QString::fromLatin1(names.panel));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setMinimumWidth(0);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName(QString::fromLatin1(names.top));
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    // Each button ignores width hints so that the row shares the panel's width even when it is
    // narrow; turning autoDefault off stops Enter from pressing the button inside a dialog.
    auto button = [&](const QString& text, const char* name, void (GroupPanel::*clicked)()) {
        auto* b = new QPushButton(text, top);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setAutoDefault(false);
        h->addWidget(b);
        buttons_.append(b);
        connect(b, &QPushButton::clicked, this, clicked);
    };
    button(tr("Add"), names.add, &GroupPanel::addClicked);
    button(tr("Del"), names.del, &GroupPanel::delClicked);
    button(tr("CLR"), names.clr, &GroupPanel::clrClicked);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::fromLatin1(names.list));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumWidth(0);
    note_ = new QLabel(this);
    // The note's name is the panel's name plus "Note", since Names has no entry for it.
    note_->setObjectName(QString::fromLatin1(names.panel) + QStringLiteral("Note"));
    note_->setWordWrap(true);
    note_->setMinimumWidth(0);
    note_->hide();
    v->addWidget(top);
    v->addWidget(list_, 1);
    v->addWidget(note_);
}

void GroupPanel::setNote(const QString& text) {
    note_->setText(text);
    note_->setToolTip(text);
    // An empty text hides the label, so the note takes no space.
    note_->setVisible(!text.isEmpty());
}

QString GroupPanel::note() const {
    return note_->text();
}

void GroupPanel::showGroup(const WarriorList& group) {
    list_->clear();
    // Rows follow the group's order, so row i is the group's i-th warrior.
    for (const auto& w : group)
        list_->addItem(FromSjis(w->Member->Handle));
}

std::vector<bool> GroupPanel::selected() const {
    // The result is indexed by row and has exactly one entry per list item.
    std::vector<bool> selected(static_cast<size_t>(list_->count()));
    for (int i = 0; i < list_->count(); ++i)
        selected[static_cast<size_t>(i)] = list_->item(i)->isSelected();
    return selected;
}

} // namespace veldramor::ui
