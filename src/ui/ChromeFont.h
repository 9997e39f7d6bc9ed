// The chrome of a window (menu bar, tool bars, status bar, push and tool buttons) in the
// desktop's normal UI font, as the rest of the desktop draws it. What the settings style (the
// tables, the group lists, the message pane, the About box) keeps the faces the window gives it.
#pragma once

class QWidget;

namespace veldramor::ui {

// Gives each chrome widget of the window, as it is now, the application's font for its class
// (the platform theme's menu, tool bar, status bar or button font).
void UseDesktopFontForChrome(QWidget* window);

} // namespace veldramor::ui
