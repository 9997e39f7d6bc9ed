// The energy chart: every warrior's energy level against the turn, one line per warrior, drawn
// from the battle window's record of the levels. While it is shown it takes in what the battle
// added a few times a second, so the battle itself only records numbers. The chart saves itself
// as a PNG or SVG image and the record as CSV.
#pragma once

#include "Dialogs.h"
#include "app/BattleExport.h"
#include "battle/Roster.h"

#include <QDialog>
#include <QTimer>

#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace veldramor::ui {

class TEnergyChartFm : public QDialog {
    Q_OBJECT
public:
    TEnergyChartFm(Dialogs& dialogs, const TGroups& groups, const TEnergyTimeline& timeline,
                   QWidget* parent = nullptr);

    // Takes the levels recorded since the last update into the lines.
    void updateChart();
    // Starts over from the groups and the record as they are now (a new battle or roster).
    void reset();

    // The chart as an image at its size on the screen, and the record as CSV (UTF-8, CR LF).
    QByteArray pngImage();
    QByteArray svgImage();
    QByteArray csvText() const;
    // Ask for a file and save; false when cancelled or failed (after the error box). The image
    // is an SVG when the name ends in .svg, else a PNG.
    bool saveImage();
    bool saveCsv();

    QChart* chart() const { return chart_; }
    // One line per warrior: group A's in list order, then group B's.
    const std::vector<QLineSeries*>& lines() const { return series_; }
    // The interval of the updates while the chart is shown, in milliseconds.
    void setUpdateInterval(int milliseconds) { timer_.setInterval(milliseconds); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildLines();

    Dialogs& dialogs_;
    const TGroups& groups_;
    const TEnergyTimeline& timeline_;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* turnAxis_ = nullptr;
    QValueAxis* energyAxis_ = nullptr;
    std::vector<QLineSeries*> series_;
    std::vector<double> lastLevel_; // per line, NaN before its first point
    size_t taken_ = 0;              // points of the record already drawn
    double maxTurn_ = 1;
    double maxLevel_ = 1;
    QTimer timer_;
};

} // namespace veldramor::ui
