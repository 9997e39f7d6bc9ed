/*
 * Shows an import report: a selectable summary over a six-column table with one row per reported
 * case, and a Close button. showReport replaces both on each call, and summaryText and caseCount
 * read back what is shown.
 */
#include "ImportReportDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veldramor::ui {

namespace {

QString KindText(ImportIssue issue) {
    // Skip and Fallback get their own labels; Damage, and any value the switch does not return
    // for, falls through to the stop label.
    switch (KindOf(issue)) {
    case ImportIssueKind::Skip:
        return ImportReportDialog::tr("読み飛ばし");
    case ImportIssueKind::Fallback:
        return ImportReportDialog::tr("代わりの読み方");
    case ImportIssueKind::Damage:
        break;
    }
    return ImportReportDialog::tr("読み込み停止");
}

} // namespace

ImportReportDialog::ImportReportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("importReportDialog"));
    setWindowTitle(tr("読み込みの報告"));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("importSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cases_ = new QTreeWidget(this);
    cases_->setObjectName(QStringLiteral("importCases"));
    cases_->setRootIsDecorated(false);
    cases_->setUniformRowHeights(true);
    // This column order must match the setText indices used in showReport.
    cases_->setHeaderLabels(
        {tr("種類"), tr("理由"), tr("ファイル"), tr("メッセージ"), tr("バイト位置"), tr("内容")});
    cases_->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(summary_);
    layout->addWidget(cases_, 1);
    layout->addWidget(buttons);
    resize(760, 420);
}

void ImportReportDialog::showReport(const QString& inputs, const ImportReport& report) {
    // The summary comes from the reader in English; it is quoted inside this window's language.
    summary_->setText(
        tr("%1:\n「%2」").arg(inputs, QString::fromStdString(ImportReportSummary(report))));
    // Clearing first makes a second report replace the first instead of adding to it.
    cases_->clear();
    for (const ImportCase& c : report.Cases) {
        auto* item = new QTreeWidgetItem(cases_);
        item->setText(0, KindText(c.Issue));
        // The issue name is converted with its explicit size, so it does not need a terminating
        // zero.
        item->setText(1,
                      QString::fromUtf8(ImportIssueName(c.Issue).data(),
                                        static_cast<qsizetype>(ImportIssueName(c.Issue).size())));
        item->setText(2, QString::fromStdString(c.File));
        // A message number of zero is shown as "-".
        item->setText(3, c.Message == 0 ? QStringLiteral("-") : QString::number(c.Message));
        item->setText(4, QString::number(c.Offset));
        item->setText(5, QString::fromStdString(c.Text));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only the first five columns are sized to their contents; the last one stretches to fill the
    // rest of the width.
    for (int column = 0; column < 5; ++column)
        cases_->resizeColumnToContents(column);
}

QString ImportReportDialog::summaryText() const {
    return summary_->text();
}

int ImportReportDialog::caseCount() const {
    return cases_->topLevelItemCount();
}

} // namespace veldramor::ui
