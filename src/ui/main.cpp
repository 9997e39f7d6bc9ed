// Start of the application: the main window (which creates its About box), shown at its stored
// bounds; the settings file is the executable's path with the extension ".ini".
#include "Main.h"
#include "BattleField.h"
#include "IndividualPrmDsp.h"
#include "UiText.h"
#include "settings/SettingsLocation.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldramor"));
    QApplication::setDesktopFileName(QStringLiteral("veldramor"));
    veldramor::ui::InstallFontSubstitutions();

    const QString exe = QCoreApplication::applicationFilePath();
    veldramor::ui::MainWindowOptions options;
    options.executablePath = exe;
    // Beside the executable, or in the user's configuration folder when that one is not writable.
    options.settingsFile = veldramor::SettingsFilePath(veldramor::ui::ToLocalPath(exe));

    veldramor::ui::QtDialogs dialogs;
    veldramor::ui::TVeldramorMainFm mainWindow(dialogs, options);

    // The battle window and the coefficients dialog, created after the main window (which
    // creates the About box) and destroyed before it; the dialog writes its settings then.
    veldramor::ui::TBattleFieldFm battleWindow(dialogs, mainWindow.Groups(), mainWindow.Random(),
                                               {options.settingsFile, nullptr}, &mainWindow);
    veldramor::ui::TIndividualPrmDspDlg coefficients(dialogs, mainWindow.Members(),
                                                     {options.settingsFile}, &mainWindow);
    mainWindow.setBattleWindowOpener([&] {
        battleWindow.setListFont(mainWindow.ListFont(),
                                 veldramor::ui::WinColorToQColor(mainWindow.ListFontColor()));
        battleWindow.exec();
    });
    QObject::connect(
        &mainWindow, &veldramor::ui::TVeldramorMainFm::coefficientsRequested, &coefficients,
        [&](veldramor::TMember* member) { coefficients.ShowFor(member, &member->SayList); });
    QObject::connect(&battleWindow, &veldramor::ui::TBattleFieldFm::coefficientsRequested,
                     &coefficients,
                     [&](veldramor::TMember* member, const veldramor::TSayList* sayList) {
                         coefficients.ShowFor(member, sayList);
                     });

    mainWindow.show();
    return QApplication::exec();
}
