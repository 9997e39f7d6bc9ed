// The reply graph window: who comments on whom, laid out by Graphviz off the window's thread and
// drawn from that layout, with zoom, pan, a hover card per member, a click that selects the member
// in the warrior table, filters, and saving as SVG, PNG or DOT (rendered by Graphviz).
#pragma once

#include "Dialogs.h"
#include "log/Member.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QElapsedTimer;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;

namespace veldramor::ui {

class ReplyGraphWindow : public QWidget {
    Q_OBJECT
public:
    // The members to draw, or nothing while they cannot be read (a log run is rebuilding them).
    using MemberSource = std::function<const MemberList*()>;

    ReplyGraphWindow(Dialogs& dialogs, MemberSource members, QWidget* parent = nullptr);
    ~ReplyGraphWindow() override;

    // Builds the graph of the current members with the filters shown and starts its layout.
    void draw();
    // Gives up the layout or save in progress; the window is usable again at once, with the
    // drawing shown before the layout began.
    void abort();
    // Asks for a file name and saves the graph shown: PNG for ".png", DOT for ".dot" and ".gv",
    // SVG otherwise.
    void save();
    void saveAs(const QString& path);

    void zoomBy(double factor);
    void zoomToFit();

    // State, for tests.
    bool busy() const { return busy_; }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    // Where node index k lies in the view's scene, and its member ID.
    QRectF nodeRect(int k) const { return nodes_[static_cast<size_t>(k)].rect; }
    QString nodeId(int k) const { return nodes_[static_cast<size_t>(k)].id; }
    // The text of the hover card of the node at a viewport position, empty off every node.
    QString hoverText(const QPoint& viewportPos) const;
    // The hover card: shown while the pointer rests on a node, hidden when it leaves the node.
    bool cardShown() const;
    QString cardShownText() const;
    QString statusText() const;
    QGraphicsView* view() const { return view_; }
    QSpinBox* minCommentsBox() const { return minComments_; }
    QSpinBox* topBox() const { return top_; }

Q_SIGNALS:
    // A click on a member's node.
    void memberClicked(const QString& id);
    // A layout or save has ended (whether it succeeded, failed or was given up).
    void jobEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Node {
        QString id;
        QString handle;
        int sayCount = 0;
        int commentedCount = 0;
        int targets = 0;
        QRectF rect; // in scene coordinates, once drawn
    };
    struct Outcome;
    class Picture;

    // Runs work on a thread of its own; done gets its outcome on the window's thread unless the
    // job was given up (Abort, or another job) in between.
    void startJob(const QString& stage, std::function<void(Outcome&)> work,
                  std::function<void(Outcome&)> done);
    void setBusy(bool busy, const QString& stage = {});
    // A layout's outcome: on success its drawing and nodes replace those shown.
    void showDrawing(Outcome& outcome, std::vector<Node> nodes);
    void hover(const QPoint& viewportPos);
    void hideCard();
    void showMessage(const QString& text);
    int nodeAt(const QPoint& viewportPos) const;
    QString cardText(const Node& node) const;
    void updateElapsed();

    Dialogs& dialogs_;
    MemberSource members_;
    std::vector<Node> nodes_;
    std::string dot_;                  // the graph as drawn: DOT with the layout's positions
    unsigned generation_ = 0;          // the job whose outcome is awaited
    std::shared_ptr<Outcome> current_; // that job's outcome
    bool waiting_ = false;             // it began while a given-up job still ran
    std::vector<QPointer<QThread>> threads_;
    bool busy_ = false;
    QString stage_;
    std::unique_ptr<QElapsedTimer> elapsed_;
    QPoint pressPos_;

    QSpinBox* minComments_ = nullptr;
    QSpinBox* top_ = nullptr;
    QPushButton* drawButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* ticker_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QGraphicsScene* scene_ = nullptr;
    Picture* item_ = nullptr;
    QLabel* card_ = nullptr;
    int cardNode_ = -1; // the node whose card is shown
};

} // namespace veldramor::ui
