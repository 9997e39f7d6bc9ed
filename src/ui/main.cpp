// Start of the application: the main window (which creates its About box), shown at its stored
// bounds; the settings file is the executable's path with the extension ".ini".
#include "Main.h"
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
    mainWindow.show();
    return QApplication::exec();
}
