/*
 * Lets the user pick a period with two check boxes, each of which opens or closes one end, and two
 * date edits that hold the ends. The period goes in and out with an exclusive end: until is the
 * day after the last day in the to edit, so setPeriod subtracts a day and until() adds it back.
 * updateOk keeps OK enabled unless both ends are set and the first day is not before the exclusive
 * end.
 */
#include "PeriodDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldramor::ui {

PeriodDialog::PeriodDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("periodDialog"));
    setWindowTitle(tr("期間を選ぶ"));
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("discussionRange"));
    fromCheck_ = new QCheckBox(tr("開始日(&F):"), this);
    fromCheck_->setObjectName(QStringLiteral("fromCheck"));
    toCheck_ = new QCheckBox(tr("終了日(&T):"), this);
    toCheck_->setObjectName(QStringLiteral("toCheck"));
    fromEdit_ = new QDateEdit(this);
    fromEdit_->setObjectName(QStringLiteral("fromEdit"));
    toEdit_ = new QDateEdit(this);
    toEdit_->setObjectName(QStringLiteral("toEdit"));
    for (QDateEdit* edit : {fromEdit_, toEdit_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(fromCheck_, 0, 0);
    grid->addWidget(fromEdit_, 0, 1);
    grid->addWidget(toCheck_, 1, 0);
    grid->addWidget(toEdit_, 1, 1);
    auto* note = new QLabel(tr("日付は UTC です。終了日の発言も含みます。"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* whole = buttons->addButton(tr("全期間(&W)"), QDialogButtonBox::ResetRole);
    whole->setObjectName(QStringLiteral("wholeButton"));
    // The wholeButton unchecks both boxes; their toggled signals then disable the edits and check
    // OK again.
    connect(whole, &QPushButton::clicked, this, [this] {
        fromCheck_->setChecked(false);
        toCheck_->setChecked(false);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fromCheck_, &QCheckBox::toggled, fromEdit_, &QWidget::setEnabled);
    connect(toCheck_, &QCheckBox::toggled, toEdit_, &QWidget::setEnabled);
    for (QCheckBox* check : {fromCheck_, toCheck_})
        connect(check, &QCheckBox::toggled, this, [this] { updateOk(); });
    for (QDateEdit* edit : {fromEdit_, toEdit_})
        connect(edit, &QDateEdit::dateChanged, this, [this] { updateOk(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(range_);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setPeriod(std::nullopt, std::nullopt);
}

// Both edits are bounded by the dated messages. An end left open is preset to the first or last
// day, so checking its box starts from there. A checked date outside the new range is moved into
// it by the edit.
void PeriodDialog::setDiscussion(QDate first, QDate last) {
    range_->setText(tr("最初の発言: %1\n最後の発言: %2")
                        .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
    for (QDateEdit* edit : {fromEdit_, toEdit_})
        edit->setDateRange(first, last);
    if (!fromCheck_->isChecked())
        fromEdit_->setDate(first);
    if (!toCheck_->isChecked())
        toEdit_->setDate(last);
}

void PeriodDialog::setPeriod(std::optional<QDate> from, std::optional<QDate> until) {
    fromCheck_->setChecked(from.has_value());
    toCheck_->setChecked(until.has_value());
    // setChecked emits toggled only on a change, so the edits are enabled here directly as well.
    fromEdit_->setEnabled(from.has_value());
    toEdit_->setEnabled(until.has_value());
    if (from)
        fromEdit_->setDate(*from);
    if (until)
        toEdit_->setDate(until->addDays(-1));
    updateOk();
}

std::optional<QDate> PeriodDialog::from() const {
    return fromCheck_->isChecked() ? std::optional<QDate>(fromEdit_->date()) : std::nullopt;
}

std::optional<QDate> PeriodDialog::until() const {
    // The last day is in the period: it ends where the next day begins.
    return toCheck_->isChecked() ? std::optional<QDate>(toEdit_->date().addDays(1)) : std::nullopt;
}

void PeriodDialog::updateOk() {
    const std::optional<QDate> a = from();
    const std::optional<QDate> b = until();
    // From day D and to day D give until D + 1, so OK stays enabled for one day. From D + 1 and to
    // D give until D + 1, which is not after from, so OK is disabled.
    ok_->setEnabled(!a || !b || *a < *b);
}

} // namespace veldramor::ui
