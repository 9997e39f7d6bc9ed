/*
 * Builds a reply graph from the member list, has Graphviz lay it out on a worker thread, and shows
 * the result as one cached QGraphicsItem with hover cards, zoom, and clicks reported as
 * memberClicked. It also saves the laid-out graph as SVG, PNG or DOT. Every layout and save goes
 * through startJob: an Outcome shared by the thread and the window carries the result, and
 * generation_ drops the result of any job given up or superseded. nodes_[k] holds the member and
 * on-screen circle of graph node k.
 */
#include "ReplyGraphWindow.h"

#include "UiText.h"
#include "graph/ReplyGraph.h"
#include "graphviz/GraphRender.h"
#include "io/FileSave.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace veldramor::ui {

namespace {

// These bound the view's scale and give the factor of one zoom step, for a button or a wheel
// notch.
constexpr double kMinScale = 0.02;
constexpr double kMaxScale = 20.0;
constexpr double kZoomStep = 1.25;

enum class SaveFormat { Svg, Png, Dot };

// The extension decides, ignoring case: .png gives PNG, .dot or .gv give DOT, and anything else,
// no extension included, saves SVG.
SaveFormat FormatOf(const QString& path) {
    const QString ext = FileExtension(path).toLower();
    if (ext == QStringLiteral(".png"))
        return SaveFormat::Png;
    if (ext == QStringLiteral(".dot") || ext == QStringLiteral(".gv"))
        return SaveFormat::Dot;
    return SaveFormat::Svg;
}

} // namespace

// The layout as the window draws it: edges grouped by pen width (straight ones as lines, which
// draw far faster than paths), all arrowheads in one path, and the nodes with their labels.
struct PictureData {
    // The stroke width is in layout units; paint turns it into whole device pixels.
    struct Stroke {
        double width = 1;
        QList<QLineF> lines;
        QPainterPath curves;
    };
    // rect is the square that bounds the node's circle.
    struct Shape {
        QRectF rect;
        QString label;
        double fontSize = 9;
    };
    QRectF bounds;
    std::vector<Stroke> strokes;
    QPainterPath arrows;
    std::vector<Shape> shapes;
};

namespace {

QPointF At(const GraphDrawing::Point& p) {
    return {p.X, p.Y};
}

// A single cubic segment (four control points) whose inner points lie on the chord is a line. The
// cross product of the chord and the vector to an inner point equals the chord length times that
// point's distance from the chord, so it is tested against a hundredth of the length. Chord
// (0,0)-(100,0) with inner point (30,0.5) gives 50 > 1, a curve; with (30,0.005) it gives 0.5, a
// line. Chords under one unit use 1 in place of their length.
bool Straight(const std::vector<GraphDrawing::Point>& points) {
    if (points.size() != 4)
        return false;
    const QPointF a = At(points[0]), d = At(points[3]);
    const QPointF ad = d - a;
    const double length = std::hypot(ad.x(), ad.y());
    for (size_t i = 1; i < 3; ++i) {
        const QPointF ap = At(points[i]) - a;
        if (std::abs(ad.x() * ap.y() - ad.y() * ap.x()) > 0.01 * std::max(length, 1.0))
            return false;
    }
    return true;
}

// An arrowhead of Graphviz's "normal" shape from the edge's end to its tip.
void AddArrow(QPainterPath& path, QPointF from, QPointF tip) {
    // The base sits at the edge's end, 0.35 of the arrow's length to each side: from (0,0) to tip
    // (10,0) gives the triangle (10,0), (0,3.5), (0,-3.5). An arrow of no length adds nothing.
    const QPointF v = tip - from;
    const double length = std::hypot(v.x(), v.y());
    if (length <= 0)
        return;
    const QPointF across(-v.y() * 0.35, v.x() * 0.35);
    path.moveTo(tip);
    path.lineTo(from + across);
    path.lineTo(from - across);
    path.closeSubpath();
}

PictureData MakePicture(const GraphDrawing& d) {
    PictureData p;
    p.bounds = QRectF(0, 0, d.Width, d.Height);
    std::unordered_map<int, size_t> strokeOf; // by pen width in quarter points
    for (const GraphDrawing::Edge& e : d.Edges) {
        if (e.Points.empty())
            continue;
        const int key = static_cast<int>(std::lround(e.PenWidth * 4));
        auto [it, added] = strokeOf.try_emplace(key, p.strokes.size());
        if (added)
            p.strokes.push_back({key / 4.0, {}, {}});
        PictureData::Stroke& stroke = p.strokes[it->second];
        if (Straight(e.Points)) {
            stroke.lines.append(QLineF(At(e.Points.front()), At(e.Points.back())));
        } else {
            stroke.curves.moveTo(At(e.Points[0]));
            // The points after the first are taken three at a time as cubic segments, and a
            // trailing group of fewer than three is left out.
            for (size_t i = 1; i + 2 < e.Points.size(); i += 3)
                stroke.curves.cubicTo(At(e.Points[i]), At(e.Points[i + 1]), At(e.Points[i + 2]));
        }
        if (e.Arrow)
            AddArrow(p.arrows, At(e.Points.back()), At(e.ArrowTip));
    }
    return p;
}

} // namespace

class ReplyGraphWindow::Picture : public QGraphicsItem {
public:
    explicit Picture(PictureData data) : data_(std::move(data)) {
        // cubicTo adds three path elements and each edge starts with a moveTo, so a one-segment
        // curve counts as four elements and one edge; longer curves count as more.
        for (const PictureData::Stroke& s : data_.strokes)
            edgeCount_ += s.lines.size() + s.curves.elementCount() / 4;
        // Panning and hovering then repaint from a cached image of what is in view.
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }
    // The four units around the layout leave room for strokes along its border.
    QRectF boundingRect() const override { return data_.bounds.adjusted(-4, -4, 4, 4); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // scale is the view's zoom; it sizes the pens and decides which labels are too small to
        // draw.
        const double scale =
            QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
        // Edges are drawn in device pixels (a cosmetic pen), so that the many thin edges of a
        // large graph take the raster engine's fast path; with thousands of them smoothing adds
        // little to the picture and much to the time.
        painter->setRenderHint(QPainter::Antialiasing, edgeCount_ < kSmoothEdgesUpTo);
        QColor edge(QString::fromLatin1(graph_style::kEdgeColour));
        edge.setAlpha(graph_style::kEdgeAlpha);
        painter->setBrush(Qt::NoBrush);
        for (const PictureData::Stroke& s : data_.strokes) {
            // Whole pixels: a one-pixel pen has the fastest path of all.
            const double width = std::max(1.0, std::round(s.width * scale));
            QPen pen(edge, width, Qt::SolidLine, Qt::FlatCap);
            pen.setCosmetic(true);
            painter->setPen(pen);
            if (!s.lines.isEmpty())
                painter->drawLines(s.lines);
            if (!s.curves.isEmpty())
                painter->drawPath(s.curves);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(edge);
        painter->drawPath(data_.arrows);
        // Smoothing is turned back on for the nodes and labels, whatever the edge count.
        painter->setRenderHint(QPainter::Antialiasing);

        painter->setPen(QPen(QColor(QString::fromLatin1(graph_style::kNodeLine)), 1.0));
        painter->setBrush(QColor(QString::fromLatin1(graph_style::kNodeFill)));
        for (const PictureData::Shape& n : data_.shapes)
            painter->drawEllipse(n.rect);
        // Labels too small to read are left out.
        painter->setPen(Qt::black);
        QFont font = painter->font();
        for (const PictureData::Shape& n : data_.shapes) {
            // A label is skipped when its size on screen is under 4 pixels: 9 units at scale 0.4
            // give 3.6.
            if (n.fontSize * scale < 4)
                continue;
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(n.fontSize))));
            painter->setFont(font);
            // The text box is three circle widths wide and centred on the node, so a label wider
            // than its circle is not clipped.
            const QRectF room = n.rect.adjusted(-n.rect.width(), 0, n.rect.width(), 0);
            painter->drawText(room, Qt::AlignCenter, n.label);
        }
    }
    PictureData& data() { return data_; }

private:
    static constexpr qsizetype kSmoothEdgesUpTo = 3000;
    PictureData data_;
    qsizetype edgeCount_ = 0;
};

// The worker thread and the window share this through a shared_ptr. The worker writes ok, error
// and the layout, and the window reads them only in the finished handler.
struct ReplyGraphWindow::Outcome {
    // Set by the window when the job is given up: a save then writes nothing.
    std::atomic<bool> givenUp{false};
    // Set by the job once Graphviz has taken it on (a job given up before may still hold it).
    std::atomic<bool> begun{false};
    bool ok = false;
    QString error;
    // A layout: the picture, where each node lies in it, and the graph with its positions.
    PictureData picture;
    std::vector<QRectF> rects;
    std::string dot;
};

ReplyGraphWindow::ReplyGraphWindow(Dialogs& dialogs, MemberSource members, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), members_(std::move(members)),
      elapsed_(std::make_unique<QElapsedTimer>()) {
    setObjectName(QStringLiteral("replyGraphWindow"));
    setWindowTitle(tr("返信グラフ"));
    resize(900, 700);

    auto* bar = new QHBoxLayout;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        bar->addWidget(l);
        bar->addWidget(buddy);
    };
    minComments_ = new QSpinBox(this);
    minComments_->setObjectName(QStringLiteral("minCommentsEdit"));
    minComments_->setRange(1, 999999);
    minComments_->setToolTip(tr("これより少ないコメントの矢印は描きません。"));
    label(tr("最小コメント数(&M):"), minComments_);
    top_ = new QSpinBox(this);
    top_->setObjectName(QStringLiteral("topEdit"));
    top_->setRange(0, 999999);
    top_->setValue(300);
    top_->setSpecialValueText(tr("全員"));
    top_->setToolTip(tr("発言数の多い順にこの人数だけ描きます。"));
    label(tr("上位(&T):"), top_);
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    drawButton_ = button(tr("表示(&D)"), "drawButton");
    abortButton_ = button(tr("中止(&A)"), "abortButton");
    saveButton_ = button(tr("保存(&S)..."), "saveButton");
    bar->addSpacing(12);
    QPushButton* zoomIn = button(tr("拡大"), "zoomInButton");
    QPushButton* zoomOut = button(tr("縮小"), "zoomOutButton");
    QPushButton* fit = button(tr("全体"), "zoomFitButton");
    bar->addStretch(1);

    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("graphView"));
    view_->setDragMode(QGraphicsView::ScrollHandDrag);
    view_->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setBackgroundBrush(Qt::white);
    // Mouse tracking delivers moves with no button held, which the filter turns into hover cards.
    view_->viewport()->setMouseTracking(true);
    view_->viewport()->installEventFilter(this);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    // A 0-0 range makes the bar a busy indicator, since a layout reports no progress.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(160);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* foot = new QHBoxLayout;
    foot->addWidget(status_, 1);
    foot->addWidget(progress_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    layout->addLayout(foot);

    // While busy, the seconds count on the status line is refreshed four times a second.
    ticker_ = new QTimer(this);
    ticker_->setInterval(250);
    connect(ticker_, &QTimer::timeout, this, &ReplyGraphWindow::updateElapsed);

    connect(drawButton_, &QPushButton::clicked, this, &ReplyGraphWindow::draw);
    connect(abortButton_, &QPushButton::clicked, this, &ReplyGraphWindow::abort);
    connect(saveButton_, &QPushButton::clicked, this, &ReplyGraphWindow::save);
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(kZoomStep); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(1.0 / kZoomStep); });
    connect(fit, &QPushButton::clicked, this, &ReplyGraphWindow::zoomToFit);
    auto shortcut = [this](QKeySequence keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::ZoomIn, [this] { zoomBy(kZoomStep); });
    shortcut(QKeySequence::ZoomOut, [this] { zoomBy(1.0 / kZoomStep); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoomToFit(); });
    shortcut(QKeySequence::Save, [this] {
        if (saveButton_->isEnabled())
            save();
    });
    // Escape gives up a running job, or closes the window when no job runs.
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (busy_)
            abort();
        else
            close();
    });

    // Sets the idle state of the buttons and hides the progress bar.
    setBusy(false);
}

// threads_ holds only threads not yet finished and deleted, as a QPointer clears itself. Deleting
// item_ takes it out of the scene.
ReplyGraphWindow::~ReplyGraphWindow() {
    // A given-up layout may still run in Graphviz; it must not outlive what it was started with.
    for (const QPointer<QThread>& t : threads_) {
        if (t)
            t->wait();
    }
    delete item_;
}

// Save needs both nodes and a laid-out graph, so it stays off until something has been drawn. The
// elapsed time restarts with each busy stage.
void ReplyGraphWindow::setBusy(bool busy, const QString& stage) {
    busy_ = busy;
    stage_ = stage;
    drawButton_->setEnabled(!busy);
    saveButton_->setEnabled(!busy && !nodes_.empty() && !dot_.empty());
    abortButton_->setEnabled(busy);
    progress_->setVisible(busy);
    if (busy) {
        elapsed_->start();
        ticker_->start();
        updateElapsed();
    } else {
        ticker_->stop();
    }
}

// waiting_ was set when the job started behind a still-running thread; the waiting message shows
// until the current job's begun flag is set. The seconds are whole, by integer division.
void ReplyGraphWindow::updateElapsed() {
    // Graphviz takes one job at a time: a new one waits until a given-up one has ended.
    const bool waiting = waiting_ && current_ && !current_->begun;
    status_->setText(tr("%1 (%2 秒)")
                         .arg(waiting ? tr("中止した処理の終了を待っています") : stage_)
                         .arg(elapsed_->elapsed() / 1000));
}

QString ReplyGraphWindow::statusText() const {
    return status_->text();
}

void ReplyGraphWindow::showMessage(const QString& text) {
    status_->setText(text);
}

// Each job gets a fresh Outcome and the next generation. The finished handler runs on the window's
// thread and removes the thread, and any cleared entries, from threads_. Only when no newer job or
// abort has changed generation_ does it end the busy state and call done. jobEnded is emitted for
// every finished thread, current or not. setBusy runs before start, so the buttons are already
// locked.
void ReplyGraphWindow::startJob(const QString& stage, std::function<void(Outcome&)> work,
                                std::function<void(Outcome&)> done) {
    auto outcome = std::make_shared<Outcome>();
    current_ = outcome;
    // This is computed before the new thread is added, so only earlier, given-up jobs count.
    waiting_ = std::any_of(threads_.begin(), threads_.end(),
                           [](const QPointer<QThread>& t) { return t && t->isRunning(); });
    const unsigned generation = ++generation_;
    QThread* thread = QThread::create([work = std::move(work), outcome] { work(*outcome); });
    connect(thread, &QThread::finished, this,
            [this, thread, generation, outcome, done = std::move(done)] {
                std::erase_if(threads_, [thread](const QPointer<QThread>& t) {
                    return t.isNull() || t == thread;
                });
                if (generation == generation_) {
                    current_.reset();
                    setBusy(false);
                    done(*outcome);
                }
                Q_EMIT jobEnded();
            });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    threads_.emplace_back(thread);
    setBusy(true, stage);
    thread->start(QThread::LowPriority);
}

// The thread is not stopped: a layout runs to its end and is dropped by the generation check. Only
// a save reads givenUp, and it does so before writing the file.
void ReplyGraphWindow::abort() {
    if (!busy_)
        return;
    ++generation_; // the job runs on, its outcome is dropped
    if (current_)
        current_->givenUp = true;
    current_.reset();
    setBusy(false);
    showMessage(tr("中止しました。"));
    Q_EMIT jobEnded();
}

// The graph is built on the window's thread from the current members; then only the DOT text and
// the node count go to the worker.
void ReplyGraphWindow::draw() {
    if (busy_)
        return;
    // members_ may be empty or may return null; both mean no list is ready.
    const MemberList* members = members_ ? members_() : nullptr;
    if (members == nullptr) {
        showMessage(tr("ログの読み込み中は描画できません。"));
        return;
    }
    GraphFilter filter;
    filter.MinComments = minComments_->value();
    filter.Top = top_->value();
    const ReplyGraph graph = BuildReplyGraph(*members, filter);
    // A graph beyond what a layout may take is refused before anything is begun, and the
    // drawing shown so far stays.
    if (!GraphLayoutRefusal(graph.Nodes.size(), graph.Edges.size()).empty()) {
        showMessage(
            tr("%1 人、矢印 %2 本は多すぎて描けません。上位か最小コメント数で絞って下さい。")
                .arg(graph.Nodes.size())
                .arg(graph.Edges.size()));
        return;
    }

    // The members are copied, as the list may change later. The drawing shown so far stays,
    // with its hover cards and its Save, until the new layout has succeeded.
    auto pending = std::make_shared<std::vector<Node>>();
    pending->reserve(graph.Nodes.size());
    for (const GraphNode& n : graph.Nodes) {
        const Member& m = *n.Member;
        pending->push_back({FromSjis(m.ID),
                            FromSjis(m.Handle),
                            m.SayCount,
                            m.CommentedCount,
                            static_cast<int>(m.SayList.size()),
                            {}});
    }
    // With no node, the shown drawing is cleared at once and no job starts.
    if (pending->empty()) {
        hideCard();
        delete item_;
        item_ = nullptr;
        dot_.clear();
        nodes_.clear();
        setBusy(false);
        showMessage(tr("表示するメンバーがいません。"));
        return;
    }
    // Names are converted from Shift-JIS to UTF-8 for Graphviz.
    std::string dot = WriteDot(
        graph, [](std::string_view sjis) { return FromSjis(sjis).toUtf8().toStdString(); });
    const size_t count = pending->size();
    const QString stage = tr("レイアウト中: %1 人、%2 本の矢印").arg(count).arg(graph.Edges.size());
    startJob(
        stage,
        [dot = std::move(dot), count](Outcome& o) {
            // The callback sets begun when Graphviz takes the job on, which ends the window's
            // waiting message.
            GraphRenderResult r =
                RenderGraph({dot, {"dot"}, false, true, kGraphBounds, [&o](std::string_view) {
                                 o.begun = true;
                             }});
            if (!r.Ok) {
                o.error = QString::fromStdString(r.Error);
                return;
            }
            o.dot = std::move(r.Outputs[0]);
            o.picture = MakePicture(r.Drawing);
            // rects has one slot per member. A node not matched below keeps an empty rect, which
            // nodeAt skips.
            o.rects.resize(count);
            for (const GraphDrawing::Node& n : r.Drawing.Nodes) {
                // Nodes are named "n<index>".
                const size_t k = std::strtoul(n.Name.c_str() + 1, nullptr, 10);
                // strtoul reads the digits after the first character; comparing with
                // NodeElementId(k) rejects a name that only happens to parse to k.
                if (k >= count || n.Name != NodeElementId(k))
                    continue;
                // The nodes are circles; the layout widens a node's box to its label.
                const double d = std::min(n.Width, n.Height);
                // A 40 × 30 box centred at (100, 50) gives a 30-unit circle in the square from
                // (85, 35) to (115, 65).
                const QRectF rect(n.Centre.X - d / 2, n.Centre.Y - d / 2, d, d);
                o.rects[k] = rect;
                o.picture.shapes.push_back({rect, QString::fromStdString(n.Label), n.FontSize});
            }
            o.ok = true;
        },
        [this, pending](Outcome& o) { showDrawing(o, std::move(*pending)); });
}

// On failure the previous drawing, its nodes and Save stay. On success the new member copies
// replace nodes_, and each takes the circle of the same index; the loop stops at the shorter of
// the two lists.
void ReplyGraphWindow::showDrawing(Outcome& o, std::vector<Node> nodes) {
    if (!o.ok) {
        // The drawing shown before stays.
        showMessage(tr("グラフを描けませんでした。"));
        dialogs_.error(this, tr("グラフを描けませんでした。") + QStringLiteral("\n") + o.error);
        return;
    }
    hideCard();
    delete item_;
    nodes_ = std::move(nodes);
    for (size_t k = 0; k < nodes_.size() && k < o.rects.size(); ++k)
        nodes_[k].rect = o.rects[k];
    dot_ = std::move(o.dot);
    item_ = new Picture(std::move(o.picture));
    scene_->addItem(item_);
    // The scene rect is set to the item's bounds so that the scroll range matches the new drawing.
    scene_->setSceneRect(item_->boundingRect());
    zoomToFit();
    setBusy(false);
    showMessage(tr("%1 人を表示中。ドラッグで移動、ホイールで拡大縮小、クリックで戦士を選択。")
                    .arg(nodes_.size()));
}

void ReplyGraphWindow::save() {
    if (busy_ || dot_.empty())
        return;
    const std::optional<QString> path = dialogs_.saveFileName(
        this, {tr("返信グラフの保存"),
               QStringLiteral("SVG (*.svg)|*.svg|PNG (*.png)|*.png|DOT (*.dot)|*.dot"),
               QStringLiteral("replies.svg")});
    if (path)
        saveAs(*path);
}

// The job copies dot_ and the target path, so a later draw does not change what is saved.
void ReplyGraphWindow::saveAs(const QString& path) {
    if (busy_ || dot_.empty())
        return;
    const SaveFormat format = FormatOf(path);
    const std::string target = ToLocalPath(path);
    startJob(
        tr("保存中: %1").arg(path),
        [format, dot = dot_, target](Outcome& o) {
            std::string bytes = dot;
            // A DOT save counts as begun at once, since it never waits for Graphviz.
            o.begun = format == SaveFormat::Dot; // DOT is written without Graphviz
            if (format != SaveFormat::Dot) {
                // Graphviz draws the laid-out graph as it stands.
                GraphRenderResult r = RenderGraph({dot,
                                                   {format == SaveFormat::Png ? "png" : "svg"},
                                                   true,
                                                   false,
                                                   kGraphBounds,
                                                   [&o](std::string_view) { o.begun = true; }});
                if (!r.Ok) {
                    o.error = QString::fromStdString(r.Error);
                    return;
                }
                bytes = std::move(r.Outputs.front());
            }
            // A save given up while Graphviz drew leaves the file as it was.
            if (o.givenUp)
                return;
            // SaveFile returns non-zero on failure, and SaveErrorText turns that value into text.
            if (const int e = SaveFile(target, bytes); e != 0) {
                o.error = QString::fromLocal8Bit(SaveErrorText(target, e).c_str());
                return;
            }
            o.ok = true;
        },
        [this, path](Outcome& o) {
            if (!o.ok) {
                showMessage(tr("保存できませんでした。"));
                dialogs_.error(this, tr("返信グラフの保存が失敗しました。") +
                                         QStringLiteral("\n%1: %2").arg(path, o.error));
                return;
            }
            showMessage(tr("保存しました: %1").arg(path));
        });
}

// m11 is the horizontal scale, which equals the vertical one because the view is only scaled
// uniformly here. At 16, one zoom-in gives 20; another would give 25, which is clamped to 20, a
// factor of 1. A non-positive scale is left alone.
void ReplyGraphWindow::zoomBy(double factor) {
    const double scale = view_->transform().m11();
    const double next = std::clamp(scale * factor, kMinScale, kMaxScale);
    if (scale > 0)
        view_->scale(next / scale, next / scale);
}

void ReplyGraphWindow::zoomToFit() {
    if (item_ == nullptr)
        return;
    // fitInView keeps the aspect ratio, so both scales stay equal for zoomBy.
    view_->fitInView(item_, Qt::KeepAspectRatio);
    // A tiny graph is not blown up beyond its natural size.
    if (view_->transform().m11() > 1.0)
        view_->setTransform(QTransform());
}

int ReplyGraphWindow::nodeAt(const QPoint& viewportPos) const {
    if (item_ == nullptr)
        return -1;
    const QPointF p = view_->mapToScene(viewportPos);
    for (size_t k = 0; k < nodes_.size(); ++k) {
        const QRectF& r = nodes_[k].rect;
        if (r.isEmpty() || !r.contains(p))
            continue;
        // Nodes are circles: the corners of the box are not the node.
        const double dx = (p.x() - r.center().x()) / (r.width() / 2);
        const double dy = (p.y() - r.center().y()) / (r.height() / 2);
        if (dx * dx + dy * dy <= 1.0)
            return static_cast<int>(k);
    }
    return -1;
}

QString ReplyGraphWindow::cardText(const Node& node) const {
    return tr("%1 %2\n発言数 %3　被コメント数 %4　コメント先数 %5")
        .arg(node.id, node.handle)
        .arg(node.sayCount)
        .arg(node.commentedCount)
        .arg(node.targets);
}

// Gives empty text away from any node.
QString ReplyGraphWindow::hoverText(const QPoint& viewportPos) const {
    const int k = nodeAt(viewportPos);
    return k < 0 ? QString() : cardText(nodes_[static_cast<size_t>(k)]);
}

bool ReplyGraphWindow::cardShown() const {
    return card_ != nullptr && card_->isVisible();
}

QString ReplyGraphWindow::cardShownText() const {
    return cardShown() ? card_->text() : QString();
}

void ReplyGraphWindow::hover(const QPoint& viewportPos) {
    const int k = nodeAt(viewportPos);
    if (k < 0) {
        hideCard();
        return;
    }
    // The card stays where it appeared while the pointer stays on its node.
    if (cardShown() && k == cardNode_)
        return;
    // The card is created once and styled like a tooltip; plain text keeps a handle from being
    // read as rich text.
    if (card_ == nullptr) {
        card_ = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        card_->setObjectName(QStringLiteral("hoverCard"));
        card_->setForegroundRole(QPalette::ToolTipText);
        card_->setBackgroundRole(QPalette::ToolTipBase);
        card_->setPalette(QToolTip::palette());
        card_->setFont(QToolTip::font());
        card_->setAutoFillBackground(true);
        card_->setFrameStyle(QFrame::Box | QFrame::Plain);
        card_->setMargin(4);
        card_->setTextFormat(Qt::PlainText);
    }
    cardNode_ = k;
    card_->setText(cardText(nodes_[static_cast<size_t>(k)]));
    card_->adjustSize();
    // Beside the pointer, within the screen.
    const QPoint global = view_->viewport()->mapToGlobal(viewportPos);
    // The card goes 12 px right and 16 px below the pointer. A card that would cross the right or
    // bottom edge of the available area goes to the left of or above the pointer instead, but not
    // past the area's left or top edge.
    QPoint at = global + QPoint(12, 16);
    if (const QScreen* screen = view_->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + card_->width() > area.right())
            at.setX(std::max(area.left(), global.x() - 12 - card_->width()));
        if (at.y() + card_->height() > area.bottom())
            at.setY(std::max(area.top(), global.y() - 8 - card_->height()));
    }
    card_->move(at);
    card_->show();
}

void ReplyGraphWindow::hideCard() {
    cardNode_ = -1;
    if (card_ != nullptr)
        card_->hide();
}

// Only the view's viewport is handled here. Events not consumed below still reach the view, so
// presses and moves also drive its hand dragging.
bool ReplyGraphWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A move with a button held is a drag, so the card hides.
        if (e->buttons() == Qt::NoButton)
            hover(e->position().toPoint());
        else
            hideCard();
        break;
    }
    case QEvent::ToolTip:
        // The card is the node's tip: the scene's own tooltip handling (none) would hide it
        // once the pointer rests.
        return true;
    case QEvent::Leave:
        hideCard();
        break;
    case QEvent::MouseButtonPress: {
        hideCard();
        const auto* e = static_cast<QMouseEvent*>(event);
        // Only a left press is remembered, for the click test on release.
        if (e->button() == Qt::LeftButton)
            pressPos_ = e->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        // A press and release in place is a click; anything longer was a drag of the view.
        if (e->button() == Qt::LeftButton &&
            (pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
            const int k = nodeAt(pos);
            if (k >= 0)
                Q_EMIT memberClicked(nodes_[static_cast<size_t>(k)].id);
        }
        break;
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<QWheelEvent*>(event);
        // The wheel zooms instead of scrolling, and the event is consumed. A standard notch of 120
        // is one 1.25 step; two notches in one event give 1.5625.
        const int delta = e->angleDelta().y();
        hideCard();
        if (delta != 0)
            zoomBy(std::pow(kZoomStep, delta / 120.0));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Closing gives up a running job, so its result is not applied to a closed window.
void ReplyGraphWindow::closeEvent(QCloseEvent* event) {
    abort();
    QWidget::closeEvent(event);
}

// The card is a separate tooltip window, so it is hidden along with the window.
void ReplyGraphWindow::hideEvent(QHideEvent* event) {
    hideCard();
    QWidget::hideEvent(event);
}

} // namespace veldramor::ui
