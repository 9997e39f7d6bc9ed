#include "ChromeFont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace veldramor::ui {

namespace {

bool IsChrome(const QWidget* w) {
    if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QToolBar*>(w) ||
        qobject_cast<const QStatusBar*>(w))
        return true;
    // Buttons, except those that belong to a table (its corner button).
    if (!qobject_cast<const QAbstractButton*>(w))
        return false;
    for (const QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow();
         p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return false;
    return true;
}

} // namespace

void UseDesktopFontForChrome(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only the window's own widgets: dialogs that are its children keep their own look.
        if (w->window() == window && IsChrome(w))
            w->setFont(QApplication::font(w));
    }
}

} // namespace veldramor::ui
