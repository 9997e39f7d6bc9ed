// The choice of a period of the discussion: its first and last day (UTC), each of which may be
// left open, beside the days of the first and the last dated message.
#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;

namespace veldramor::ui {

class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeriodDialog(QWidget* parent = nullptr);

    // The days of the first and the last dated message, and the period chosen now: from its
    // first day to the first day after it, either open.
    void setDiscussion(QDate first, QDate last);
    void setPeriod(std::optional<QDate> from, std::optional<QDate> until);
    // The period chosen: the first day, and the first day after the last one.
    std::optional<QDate> from() const;
    std::optional<QDate> until() const;

    QDateEdit* fromEdit() const { return fromEdit_; }
    QDateEdit* toEdit() const { return toEdit_; }
    QCheckBox* fromCheck() const { return fromCheck_; }
    QCheckBox* toCheck() const { return toCheck_; }

private:
    void updateOk();

    QLabel* range_ = nullptr;
    QCheckBox* fromCheck_ = nullptr;
    QCheckBox* toCheck_ = nullptr;
    QDateEdit* fromEdit_ = nullptr;
    QDateEdit* toEdit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace veldramor::ui
