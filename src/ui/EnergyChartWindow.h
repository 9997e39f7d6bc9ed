// The energy chart: every warrior's energy level against the turn, one line per warrior, drawn
// from the battle window's record of the levels. While it is shown it takes in what the battle
// added (at most twice a second, and only as often as the chart's few per cent of the battle's
// time allow, so that a battle at full speed is hardly slowed; a battle shorter than its first
// update shows in the chart when it has ended); changes closer together than a pixel column
// merge, so that a long battle stays quick to draw. The chart saves itself as a PNG or SVG image
// and the record as CSV.
#pragma once

#include "Dialogs.h"
#include "app/BattleExport.h"
#include "battle/Roster.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QTimer>

#include <vector>

class QChart;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace veldramor::ui {

class EnergyChartView;

class EnergyChartWindow : public QDialog {
    Q_OBJECT
public:
    EnergyChartWindow(Dialogs& dialogs, const BattleGroups& groups, const EnergyTimeline& timeline,
                      QWidget* parent = nullptr);

    // Takes the levels recorded since the last update into the lines.
    void updateChart();
    // Takes in the last levels and fits the turn axis to the battle (at its end).
    void fitTurns();
    // Starts over from the groups and the record as they are now (a new battle or roster).
    void reset();

    // The record as CSV (UTF-8, CR LF).
    QByteArray csvText() const;
    // Ask for a file and save; false when cancelled or failed (after the error box). The image
    // is an SVG when the name ends in .svg, else a PNG.
    bool saveImage();
    bool saveCsv();

    QChart* chart() const { return chart_; }
    // One line per warrior: group A's in list order, then group B's.
    const std::vector<QLineSeries*>& lines() const { return series_; }
    // The interval at which the chart looks for new levels while it is shown, in milliseconds;
    // unless budgeted, it shows them at every look, whatever the cost (tests).
    void setUpdateInterval(int milliseconds, bool budgeted = false) {
        budgeted_ = budgeted;
        timer_.setInterval(milliseconds);
    }
    int updateInterval() const { return timer_.interval(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList rosterNames() const;
    void rebuildLines(const QStringList& names);
    // Merges the levels recorded since into the points of the lines; true when a line changed.
    bool takePoints();
    // Hands the changed lines their points (the axes grown first where needed).
    void showPoints();
    bool rangesGrow() const;
    // The points line takes: its changes, then its last level held to the last turn.
    QList<QPointF> linePoints(size_t line) const;
    // The level axis up to level and a little room, ending at a round tick.
    void setLevelRange(double level);
    // What the next showPoints and painting go through: points laid out plus points painted.
    qint64 pointsToShow() const;
    void liveUpdate();

    Dialogs& dialogs_;
    const BattleGroups& groups_;
    const EnergyTimeline& timeline_;
    QChart* chart_ = nullptr;
    EnergyChartView* view_ = nullptr;
    QValueAxis* turnAxis_ = nullptr;
    QValueAxis* energyAxis_ = nullptr;
    std::vector<QLineSeries*> series_;
    std::vector<QList<QPointF>> drawn_; // the points of each line
    std::vector<bool> changed_;         // lines whose points the chart does not show yet
    size_t taken_ = 0;                  // points of the record already drawn
    double maxTurn_ = 0;                // the last turn recorded
    double maxLevel_ = 0;               // the highest level recorded
    QTimer timer_;
    bool budgeted_ = true;
    // The live updates' account: time since the battle began, time spent on the chart since, and
    // the cost of the last update (points of pointsToShow, nanoseconds without its painting).
    QElapsedTimer following_;
    qint64 spentNanoseconds_ = 0;
    qint64 lastNanoseconds_ = 0;
    qint64 lastPoints_ = 0;
    double nanosecondsPerPoint_ = 0;
};

} // namespace veldramor::ui
