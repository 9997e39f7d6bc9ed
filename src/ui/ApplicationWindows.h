// The application's windows, created once at start-up and wired to each other: the main window
// (which creates the About box), the battle window and the coefficients dialog. They are
// destroyed in the reverse order; the dialog writes its settings then, the main window last.
#pragma once

#include "BattleWindow.h"
#include "CoefficientsDialog.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "ScreenPlacement.h"

namespace veldramor::ui {

class ApplicationWindows {
public:
    // Reads the settings file once for the start-up of all the windows.
    ApplicationWindows(Dialogs& dialogs, const MainWindowOptions& options);
    // Starts the windows up from the settings as loaded already (from options.settingsFile).
    ApplicationWindows(Dialogs& dialogs, const MainWindowOptions& options,
                       const ProfileDocument& settings);
    ApplicationWindows(const ApplicationWindows&) = delete;
    ApplicationWindows& operator=(const ApplicationWindows&) = delete;

    MainWindow& mainWindow() { return mainWindow_; }
    BattleWindow& battleWindow() { return battleWindow_; }
    CoefficientsDialog& coefficientsDialog() { return coefficients_; }

private:
    // Declared first: every window is kept on the screen from its first showing on.
    ScreenKeeper screenKeeper_;
    MainWindow mainWindow_;
    BattleWindow battleWindow_;
    CoefficientsDialog coefficients_;
};

} // namespace veldramor::ui
