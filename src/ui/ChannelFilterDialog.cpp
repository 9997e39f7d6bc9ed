/*
 * Shows a checklist of channels, each labelled with its message count, and reports which ones are
 * checked. setChannels fills the list before the dialog is shown, and chosen() is read after it
 * closes. chosen() uses the same rule as setChannels' chosen argument, where an empty vector means
 * every channel, so its result can be passed straight back in. Every check-mark change reaches
 * updateOk, which keeps OK disabled while nothing is checked.
 */
#include "ChannelFilterDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {
// The channel's name as the input gives it, kept beside the text shown.
constexpr int kNameRole = Qt::UserRole;
} // namespace

ChannelFilterDialog::ChannelFilterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("channelFilterDialog"));
    setWindowTitle(tr("チャンネルを選ぶ"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(tr("読み込むチャンネル(&C):"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("channelList"));
    note->setBuddy(list_);
    auto* all = new QPushButton(tr("すべて選択(&A)"), this);
    all->setObjectName(QStringLiteral("checkAllChannels"));
    auto* none = new QPushButton(tr("すべて解除(&N)"), this);
    none->setObjectName(QStringLiteral("uncheckAllChannels"));
    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    // Each item's check change re-evaluates OK, so setAllChecked triggers this once per item.
    connect(list_, &QListWidget::itemChanged, this, [this] { updateOk(); });
    layout->addWidget(note);
    layout->addWidget(list_, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(420, 380);
}

void ChannelFilterDialog::setChannels(const std::vector<std::pair<std::string, uint64_t>>& channels,
                                      const std::vector<std::string>& chosen) {
    // Blocks itemChanged while items are built, so updateOk runs once at the end rather than once
    // per new item.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const auto& [name, messages] : channels) {
        const QString shown = QString::fromStdString(name);
        auto* item = new QListWidgetItem(
            tr("%1 (%2 件)").arg(shown.isEmpty() ? tr("(名前なし)") : shown).arg(messages), list_);
        // The raw name is stored apart from the label, so chosen() returns an unnamed channel as
        // an empty name, not as the placeholder shown for it.
        item->setData(kNameRole, shown);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With chosen {"a"} and channels a and b, only a starts checked; names in chosen that are
        // not offered are simply ignored.
        const bool read =
            chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
        item->setCheckState(read ? Qt::Checked : Qt::Unchecked);
    }
    updateOk();
}

std::vector<std::string> ChannelFilterDialog::chosen() const {
    std::vector<std::string> names;
    bool all = true;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        if (item->checkState() == Qt::Checked)
            names.push_back(item->data(kNameRole).toString().toStdString());
        else
            all = false;
    }
    // Also empty when the list has no items, since nothing clears the flag.
    return all ? std::vector<std::string>() : names;
}

void ChannelFilterDialog::setAllChecked(bool checked) {
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ChannelFilterDialog::updateOk() {
    // Reading no channel at all would find nothing: one at least is to be checked.
    bool any = false;
    for (int i = 0; i < list_->count() && !any; ++i)
        any = list_->item(i)->checkState() == Qt::Checked;
    ok_->setEnabled(any);
}

} // namespace veldramor::ui
