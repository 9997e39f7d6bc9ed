// Every window and dialog opens fully on a screen: a stored place from another scale, or on a
// screen that is no longer there, is brought within the available area of the screen it belongs
// to, and a window without a stored place opens centred on its parent.
//
// A window placed from its stored bounds remembers them; as long as the user leaves it where it
// was put, the stored bounds are written back unchanged, so that a start at another scale does
// not shrink the window for good.
#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace veldramor::ui {

// The frame rectangle a window takes: frame (the window with its frame margins) moved and, when
// larger, shrunk so that it lies within the available area. Without a stored place (placed is
// false) it is first centred on the parent's frame, when there is one.
QRect FrameWithinArea(QRect frame, const QRect& area, const QRect& parentFrame, bool placed);

// The available area a window belongs to: that of the screen holding the centre of its frame,
// else the parent's screen, else the primary screen.
QRect AvailableAreaFor(const QWidget* window);

// Applies stored bounds (left, top, width, height of the frameless geometry) and remembers them.
void PlaceAtStoredBounds(QWidget* window, const QRect& stored);
// The bounds to store: those given to PlaceAtStoredBounds while the window still has the place
// and size it was given on the screen (give or take what its frame shifts); otherwise its current
// ones.
QRect BoundsToStore(const QWidget* window);

// Brings one window within its screen now (what the application-wide keeper does when a window
// is shown).
void KeepOnScreen(QWidget* window);

// Watches every top-level window of the application: each time one is shown, it is brought within
// its screen. One instance for the application's lifetime.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QObject* parent = nullptr);
    ~ScreenKeeper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace veldramor::ui
