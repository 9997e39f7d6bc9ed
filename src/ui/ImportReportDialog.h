// What the last import skipped, read another way or stopped at: its summary line and the first
// cases with their file, message number and byte offset.
#pragma once

#include "import/ImportReport.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace veldramor::ui {

class ImportReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportReportDialog(QWidget* parent = nullptr);

    // Shows the report of the inputs named (replacing what was shown).
    void showReport(const QString& inputs, const ImportReport& report);

    QString summaryText() const;
    int caseCount() const;

private:
    QLabel* summary_ = nullptr;
    QTreeWidget* cases_ = nullptr;
};

} // namespace veldramor::ui
