/*
 * Asks the user to give a role to each column of a CSV file whose header could not be mapped
 * automatically. The table's first row holds one combo box per column, with preview rows beneath
 * it. Every combo change runs updateState, which shows problem()'s message and enables OK only
 * when that message is empty. After acceptance roles() gives one role number per column in header
 * order, with -1 for ignored columns.
 */
#include "CsvColumnsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {

constexpr int kRoles = 7;
// Role numbers as RoleLabel and problem() use them; roles 2, 3 and 6 are optional.
constexpr int kId = 0, kAuthor = 1, kBody = 4, kSize = 5;

QString RoleLabel(int role) {
    switch (role) {
    case 0:
        return CsvColumnsDialog::tr("番号 (id)");
    case 1:
        return CsvColumnsDialog::tr("投稿者 (author)");
    case 2:
        return CsvColumnsDialog::tr("ハンドル (handle)");
    case 3:
        return CsvColumnsDialog::tr("返信先 (parent)");
    case 4:
        return CsvColumnsDialog::tr("本文 (body)");
    case 5:
        return CsvColumnsDialog::tr("サイズ (size)");
    case 6:
        return CsvColumnsDialog::tr("日時 (date)");
    // Also covers -1, the ignore entry.
    default:
        return CsvColumnsDialog::tr("無視");
    }
}

} // namespace

CsvColumnsDialog::CsvColumnsDialog(const CsvColumnsRequest& request, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("csvColumnsDialog"));
    setWindowTitle(tr("CSV の列"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(tr("%1 の列の役割を列名から決められませんでした。各列の役割を選んでください。")
                       .arg(request.fileName),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const int columns = static_cast<int>(request.header.size());
    auto* table = new QTableWidget(1 + static_cast<int>(request.preview.size()), columns, this);
    table->setObjectName(QStringLiteral("columns"));
    table->setHorizontalHeaderLabels(request.header);
    QStringList rowNames{tr("役割")};
    for (int r = 0; r < request.preview.size(); ++r)
        rowNames << QString::number(r + 1);
    table->setVerticalHeaderLabels(rowNames);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < columns; ++c) {
        auto* box = new QComboBox(table);
        box->setObjectName(QStringLiteral("Role%1").arg(c));
        // Index 0 is the ignore entry with data -1, followed by roles 0 to 6 in order.
        box->addItem(RoleLabel(-1), -1);
        for (int role = 0; role < kRoles; ++role)
            box->addItem(RoleLabel(role), role);
        const int preset = static_cast<size_t>(c) < request.roles.size()
                               ? request.roles[static_cast<size_t>(c)]
                               : -1;
        // If this column has no preset or its preset is not a known role, findData returns -1, and
        // max turns that into index 0, the ignore entry.
        box->setCurrentIndex(std::max(0, box->findData(preset)));
        connect(box, &QComboBox::currentIndexChanged, this, [this] { updateState(); });
        table->setCellWidget(0, c, box);
        boxes_.push_back(box);
        for (int r = 0; r < request.preview.size(); ++r) {
            // A cell is shown on one line, as far as the table's column shows it.
            QString text = request.preview[r].value(c).left(200);
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            table->setItem(1 + r, c, new QTableWidgetItem(text));
        }
    }
    table->resizeColumnsToContents();
    // Columns first fit their contents, then each is capped at 240 pixels.
    for (int c = 0; c < columns; ++c)
        table->setColumnWidth(c, std::min(table->columnWidth(c), 240));
    layout->addWidget(table);

    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("problem"));
    layout->addWidget(problemLabel_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Width grows by 140 per column and stops at 900: 3 columns give 540, while 6 columns would
    // give 960 and get 900.
    resize(std::min(120 + 140 * columns, 900), 360);
    // Runs once before any change, so OK starts disabled if the presets already fail a check.
    updateState();
}

std::vector<int> CsvColumnsDialog::roles() const {
    std::vector<int> out;
    for (const QComboBox* box : boxes_)
        out.push_back(box->currentData().toInt());
    return out;
}

QString CsvColumnsDialog::problem() const {
    const std::vector<int> chosen = roles();
    // Duplicates are checked first, in role order, so with id chosen twice that is the message
    // even if author is also missing. -1 is outside this loop, so any number of columns may be
    // ignored.
    for (int role = 0; role < kRoles; ++role) {
        if (std::count(chosen.begin(), chosen.end(), role) > 1)
            return tr("%1 が複数の列に選ばれています。").arg(RoleLabel(role));
    }
    const auto has = [&chosen](int role) {
        return std::find(chosen.begin(), chosen.end(), role) != chosen.end();
    };
    if (!has(kId))
        return tr("%1 の列を選んでください。").arg(RoleLabel(kId));
    if (!has(kAuthor))
        return tr("%1 の列を選んでください。").arg(RoleLabel(kAuthor));
    // Either body or size is enough; e.g. id, author and size together pass.
    if (!has(kBody) && !has(kSize))
        return tr("%1 か %2 の列を選んでください。").arg(RoleLabel(kBody), RoleLabel(kSize));
    return {};
}

void CsvColumnsDialog::updateState() {
    const QString why = problem();
    problemLabel_->setText(why);
    problemLabel_->setVisible(!why.isEmpty());
    okButton_->setEnabled(why.isEmpty());
}

} // namespace veldramor::ui
