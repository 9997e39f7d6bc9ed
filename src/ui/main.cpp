// Start of the application: the windows are created once, the main window is shown at its
// stored bounds, and the settings file lies beside the executable (or in the user's
// configuration folder when the executable's folder cannot be written). A file named on the
// command line is opened once the window is up, as if it had been dropped on it.
#include "ApplicationWindows.h"
#include "Language.h"
#include "StartupFile.h"
#include "Translations.h"
#include "UiText.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

int main(int argc, char* argv[]) {
    // A file size limit makes a write fail with EFBIG, so a save ends in its error message
    // instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldramor"));
    QApplication::setDesktopFileName(QStringLiteral("veldramor"));
    veldramor::ui::InstallFontSubstitutions();

    const QString exe = QCoreApplication::applicationFilePath();
    veldramor::ui::MainWindowOptions options;
    options.executablePath = exe;
    options.settingsFile = veldramor::SettingsFilePath(veldramor::ui::ToLocalPath(exe));
    // The windows' language as chosen in the menu (Japanese unless English was chosen), and Qt's
    // own texts (standard buttons, file dialogs) in the same language whatever the locale.
    // The settings file is read once for the start-up of every window.
    const veldramor::ProfileDocument settings =
        veldramor::ProfileDocument::Load(options.settingsFile);
    veldramor::ui::InstallInterfaceTranslation(app, veldramor::ui::StoredUiLanguage(settings));
    veldramor::ui::InstallQtTranslationsFor(app, veldramor::ui::InterfaceLanguage());

    veldramor::ui::QtDialogs dialogs;
    veldramor::ui::ApplicationWindows windows(dialogs, options, settings);
    windows.mainWindow().show();
    const veldramor::ui::StartupRequest request =
        veldramor::ui::StartupFileFromArguments(QCoreApplication::arguments().mid(1));
    QTimer::singleShot(0, &windows.mainWindow(), [&] {
        veldramor::ui::OpenStartupFile(windows.mainWindow(), dialogs, request);
    });
    return QApplication::exec();
}
