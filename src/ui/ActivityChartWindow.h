// Activity over time: messages per period of the members who wrote most, one line each, and the
// rest as one line. Dragging across the chart chooses a period of the discussion (the tables are
// rebuilt for it); the period chosen is shaded. Hovering over a point tells its period, member
// and messages. The chart saves itself as a PNG or SVG image and its series as CSV.
#pragma once

#include "Dialogs.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QChart;
class QComboBox;
class QLabel;
class QLineSeries;
class QSpinBox;

namespace veldramor::ui {

class ActivityChartView;

// How long one period of the chart is.
enum class ActivityStep { Day, Week, Month };

// One row of the activity table: a period ("YYYY-MM-DD", "YYYY-Www" or "YYYY-MM"), a member (or
// the rest, when member is empty) and what it wrote in the period.
struct ActivityEntry {
    QString period;
    QString member;
    QString handle;
    qint64 messages = 0;
    qint64 bytes = 0;
};

// The first day of a period as the activity table names it; invalid for another text.
QDate ActivityPeriodStart(const QString& period, ActivityStep step);
// The first day after it.
QDate ActivityPeriodEnd(const QString& period, ActivityStep step);

class ActivityChartWindow : public QDialog {
    Q_OBJECT
public:
    // The rows of the whole discussion, by that step, with the top members given apart.
    using Source = std::function<std::vector<ActivityEntry>(ActivityStep step, int top)>;
    ActivityChartWindow(Dialogs& dialogs, Source source, QWidget* parent = nullptr);

    // Reads the rows again (other inputs, other merges).
    void refresh();
    // The period chosen, shaded: first day and the first day after it (either may be open).
    void showPeriod(std::optional<QDate> from, std::optional<QDate> until);

    ActivityStep step() const;
    void setStep(ActivityStep step);
    int top() const;
    void setTop(int top);
    // Chooses the periods from the one holding first to the one holding last, as a drag does.
    void choosePeriods(QDate first, QDate last);

    QByteArray csvText() const;
    bool saveImage();
    bool saveCsv();
    QChart* chart() const { return chart_; }
    const std::vector<QLineSeries*>& lines() const { return lines_; }
    // The text a hover over point index of line shows.
    QString pointText(int line, int index) const;

Q_SIGNALS:
    // The user chose a period: from its first day to the first day after it.
    void periodChosen(QDate from, QDate until);
    // The user asked for the whole discussion again.
    void periodCleared();

private:
    void rebuild();
    void placeShade();

    Dialogs& dialogs_;
    Source source_;
    QChart* chart_ = nullptr;
    ActivityChartView* view_ = nullptr;
    QComboBox* stepBox_ = nullptr;
    QSpinBox* topBox_ = nullptr;
    QLabel* periodLabel_ = nullptr;
    std::vector<ActivityEntry> rows_;
    std::vector<QString> periods_; // in order
    std::vector<QLineSeries*> lines_;
    std::vector<QString> lineNames_;
    std::optional<QDate> shownFrom_, shownUntil_;
};

} // namespace veldramor::ui
