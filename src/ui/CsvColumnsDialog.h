// The mapping of a CSV file's columns to the roles of an import, asked when the column names do
// not tell: one role box per column, preset with a guess, and the first rows of the file.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace veldramor::ui {

struct CsvColumnsRequest {
    QString fileName;
    QStringList header;
    // The preset role of each column: 0 id, 1 author, 2 handle, 3 parent, 4 body, 5 size, -1
    // ignored.
    std::vector<int> roles;
    QList<QStringList> preview; // the first rows
};

class CsvColumnsDialog : public QDialog {
    Q_OBJECT
public:
    CsvColumnsDialog(const CsvColumnsRequest& request, QWidget* parent = nullptr);

    // The role of each column as the boxes show it.
    std::vector<int> roles() const;
    // Why the mapping cannot be imported yet; empty when OK can be pressed.
    QString problem() const;

private:
    void updateState();

    std::vector<QComboBox*> boxes_;
    QLabel* problemLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace veldramor::ui
