/*
 * Builds a dialog of four radio buttons in one button group plus a minutes spin box, and converts
 * between its state and a rule string. setRule turns a string into a checked button and a minute
 * count, falling back to the format choice for any text it does not know. rule() turns the checked
 * button back into "links", "none", "adjacent:N" or an empty string. The spin box is enabled only
 * while the adjacency button is checked.
 */
#include "ReplyRuleDialog.h"

#include "import/ReplyRule.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veldramor::ui {

namespace {
// The gap a reply by adjacency may have unless another is chosen, in minutes, and the most.
constexpr int kDefaultMinutes = static_cast<int>(ReplyRule::kDefaultMinutes);
constexpr int kMaxMinutes = static_cast<int>(ReplyRule::kMaxMinutes);
} // namespace

ReplyRuleDialog::ReplyRuleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("replyRuleDialog"));
    setWindowTitle(tr("返信の見つけ方"));
    format_ = new QRadioButton(
        tr("形式に合わせる(&F)（返信リンクのない形式は直前の発言から 5 分以内）"), this);
    format_->setObjectName(QStringLiteral("formatRule"));
    links_ = new QRadioButton(tr("入力の返信リンクだけ(&L)"), this);
    links_->setObjectName(QStringLiteral("linksRule"));
    adjacent_ = new QRadioButton(tr("リンクのない発言は直前の他の人の発言への返信(&P):"), this);
    adjacent_->setObjectName(QStringLiteral("adjacentRule"));
    none_ = new QRadioButton(tr("返信として数えない(&N)"), this);
    none_->setObjectName(QStringLiteral("noneRule"));
    minutes_ = new QSpinBox(this);
    minutes_->setObjectName(QStringLiteral("minutesBox"));
    // QSpinBox clamps any value it is given to this range, so a larger number in a rule string
    // shows as kMaxMinutes.
    minutes_->setRange(0, kMaxMinutes);
    minutes_->setValue(kDefaultMinutes);
    minutes_->setSuffix(tr(" 分以内"));
    // A QButtonGroup is exclusive by default, so checking one button unchecks the others.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {format_, links_, adjacent_, none_})
        group->addButton(b);
    // toggled fires only when the state changes, so setRule also sets the enabled state itself.
    connect(adjacent_, &QRadioButton::toggled, minutes_, &QWidget::setEnabled);
    auto* adjacentRow = new QHBoxLayout;
    adjacentRow->addWidget(adjacent_);
    adjacentRow->addWidget(minutes_);
    adjacentRow->addStretch(1);
    auto* note = new QLabel(tr("次に読み込むときから使われます。"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(format_);
    layout->addWidget(links_);
    layout->addLayout(adjacentRow);
    layout->addWidget(none_);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Starts with the format rule checked and the default minutes shown.
    setRule(QString());
}

void ReplyRuleDialog::setRule(const QString& rule) {
    // Reset first, so a rule with no number, such as "adjacent", shows the default rather than the
    // last value shown.
    minutes_->setValue(kDefaultMinutes);
    if (rule == QStringLiteral("links")) {
        links_->setChecked(true);
    } else if (rule == QStringLiteral("none")) {
        none_->setChecked(true);
    } else if (rule == QStringLiteral("adjacent") || rule.startsWith(QStringLiteral("adjacent:"))) {
        adjacent_->setChecked(true);
        bool ok = false;
        // mid(9) skips the nine characters of "adjacent:". For "adjacent" or "adjacent:abc" the
        // conversion fails and the default stays. For "adjacent:12" the box shows 12.
        const int minutes = rule.mid(9).toInt(&ok);
        if (ok)
            minutes_->setValue(minutes);
    } else {
        format_->setChecked(true);
    }
    // Needed because the initial format choice leaves adjacent_ unchecked without a toggle, which
    // would otherwise leave the box enabled.
    minutes_->setEnabled(adjacent_->isChecked());
}

// Round trip: setRule("adjacent") followed by rule() gives "adjacent:" plus the default minutes,
// and any unknown text comes back empty.
QString ReplyRuleDialog::rule() const {
    if (links_->isChecked())
        return QStringLiteral("links");
    if (none_->isChecked())
        return QStringLiteral("none");
    if (adjacent_->isChecked())
        return QStringLiteral("adjacent:") + QString::number(minutes_->value());
    return {};
}

} // namespace veldramor::ui
