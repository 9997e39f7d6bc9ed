// The application's windows, created once at start-up and wired to each other: the main window
// (which creates the About box), the battle window and the coefficients dialog. They are
// destroyed in the reverse order; the dialog writes its settings then, the main window last.
#pragma once

#include "BattleField.h"
#include "Dialogs.h"
#include "IndividualPrmDsp.h"
#include "Main.h"

namespace veldramor::ui {

class TApplicationWindows {
public:
    TApplicationWindows(Dialogs& dialogs, const MainWindowOptions& options);
    TApplicationWindows(const TApplicationWindows&) = delete;
    TApplicationWindows& operator=(const TApplicationWindows&) = delete;

    TVeldramorMainFm& MainWindow() { return mainWindow_; }
    TBattleFieldFm& BattleWindow() { return battleWindow_; }
    TIndividualPrmDspDlg& CoefficientsDialog() { return coefficients_; }

private:
    TVeldramorMainFm mainWindow_;
    TBattleFieldFm battleWindow_;
    TIndividualPrmDspDlg coefficients_;
};

} // namespace veldramor::ui
