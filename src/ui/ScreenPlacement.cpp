#include "ScreenPlacement.h"

#include "UiText.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace veldramor::ui {

namespace {

constexpr const char* kStoredBounds = "vdStoredBounds";
constexpr const char* kPlacedBounds = "vdPlacedBounds";
// Set while a window placed from stored bounds has not been shown since: nobody can have moved it.
constexpr const char* kFreshlyPlaced = "vdFreshlyPlaced";

QRect CurrentBounds(const QWidget* window) {
    return {window->pos(), window->size()};
}

// Whether a window is still where it was put: the window system may still shift it by its frame
// once it is shown (a border, a title bar), which is not the user's doing.
bool StillWherePut(const QRect& now, const QRect& put) {
    constexpr int kFrameSlack = 48;
    return std::abs(now.x() - put.x()) <= kFrameSlack &&
           std::abs(now.y() - put.y()) <= kFrameSlack &&
           std::abs(now.width() - put.width()) <= kFrameSlack &&
           std::abs(now.height() - put.height()) <= kFrameSlack;
}

// The window's frame around its client area. Before the window system has framed it, a title bar
// of the style's height is assumed above it.
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom());
    if (margins.isNull() && !window->testAttribute(Qt::WA_WState_Created) &&
        !window->windowFlags().testFlag(Qt::FramelessWindowHint) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        margins.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return margins;
}

} // namespace

QRect FrameWithinArea(QRect frame, const QRect& area, const QRect& parentFrame, bool placed) {
    if (!area.isValid())
        return frame;
    if (!placed && parentFrame.isValid())
        frame.moveCenter(parentFrame.center());
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

QRect AvailableAreaFor(const QWidget* window) {
    const QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (screen == nullptr && window->parentWidget() != nullptr)
        screen = window->parentWidget()->window()->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void PlaceAtStoredBounds(QWidget* window, const QRect& stored) {
    // Sizes from a hand-edited file are kept within the desktop before anything is laid out.
    const QSize size = WithinDesktop(stored.width(), stored.height());
    window->move(stored.topLeft());
    window->resize(size);
    window->setProperty(kStoredBounds, stored);
    window->setProperty(kPlacedBounds, CurrentBounds(window));
    window->setProperty(kFreshlyPlaced, true);
}

QRect BoundsToStore(const QWidget* window) {
    const QRect stored = window->property(kStoredBounds).toRect();
    const QRect placed = window->property(kPlacedBounds).toRect();
    const QRect now = CurrentBounds(window);
    return stored.isValid() && placed.isValid() && StillWherePut(now, placed) ? stored : now;
}

void KeepOnScreen(QWidget* window) {
    const QMargins margins = FrameMargins(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QRect parentFrame =
        parent != nullptr && parent->isVisible() ? parent->frameGeometry() : QRect();
    const QRect area = AvailableAreaFor(window);
    const QRect placed =
        FrameWithinArea(frame, area, parentFrame, window->testAttribute(Qt::WA_Moved));
    const bool remembered =
        window->property(kStoredBounds).toRect().isValid() &&
        (window->property(kFreshlyPlaced).toBool() ||
         StillWherePut(CurrentBounds(window), window->property(kPlacedBounds).toRect()));
    window->setProperty(kFreshlyPlaced, false);
    if (placed != frame) {
        window->resize(placed.marginsRemoved(margins).size());
        window->move(placed.topLeft());
    }
    // A window still where its stored bounds put it keeps them for the next start.
    if (remembered)
        window->setProperty(kPlacedBounds, CurrentBounds(window));
}

ScreenKeeper::ScreenKeeper(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

ScreenKeeper::~ScreenKeeper() {
    qApp->removeEventFilter(this);
}

bool ScreenKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
            KeepOnScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veldramor::ui
