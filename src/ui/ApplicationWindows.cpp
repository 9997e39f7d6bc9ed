#include "ApplicationWindows.h"

#include "ChromeFont.h"
#include "ColumnFit.h"
#include "ReportTable.h"
#include "UiText.h"
#include "settings/WindowSettings.h"

#include <QIcon>

namespace veldramor::ui {

ApplicationWindows::ApplicationWindows(Dialogs& dialogs, const MainWindowOptions& options)
    : ApplicationWindows(dialogs, options, ProfileDocument::Load(options.settingsFile)) {}

ApplicationWindows::ApplicationWindows(Dialogs& dialogs, const MainWindowOptions& options,
                                       const ProfileDocument& settings)
    : mainWindow_(dialogs, options, settings),
      battleWindow_(dialogs, mainWindow_.groups(), mainWindow_.random(),
                    {options.settingsFile, nullptr}, &mainWindow_),
      coefficients_(dialogs, mainWindow_.members(), {options.settingsFile}, settings,
                    &mainWindow_) {
    // Menus, tool bars, buttons and status bars look like the rest of the desktop.
    for (QWidget* window :
         std::initializer_list<QWidget*>{&mainWindow_, &battleWindow_, &coefficients_})
        UseDesktopFontForChrome(window);
    // First look of the battle tables and the coefficients table, as of the main window's.
    for (const char* name : {"upperTable", "lowerTable"})
        if (auto* table = battleWindow_.findChild<ReportTable*>(QString::fromLatin1(name)))
            FitColumnsNotStored(
                table, settings,
                {BattleWindowSettings::kSection, BattleWindowSettings::kLegacySection},
                "Lv1ColWidth");
    if (auto* table = coefficients_.findChild<ReportTable*>(QStringLiteral("coefficientTable")))
        FitColumnsNotStored(table, settings, {CoefDialogSettings::kSection}, "Lv1ColWidth");
    // The icon in every size the program comes with, so that it stays crisp at any scale.
    QIcon icon;
    for (const int size : {48, 64, 128})
        icon.addFile(QStringLiteral(":/veldramor/veldramor-%1.png").arg(size), QSize(size, size));
    mainWindow_.setWindowIcon(icon);
    // 戦闘開始 of the main window, once the roster is prepared: the battle window, modal, in
    // the list font of the moment.
    mainWindow_.setBattleWindowOpener([this] {
        battleWindow_.setListFont(mainWindow_.listFont(),
                                  WinColorToQColor(mainWindow_.listFontColor()));
        battleWindow_.exec();
    });
    // A right click on one row: the member's own comment targets from the warrior table, the
    // warrior's targets over the roster from a battle table.
    QObject::connect(&mainWindow_, &MainWindow::coefficientsRequested, &coefficients_,
                     [this](Member* member) { coefficients_.showFor(member, &member->SayList); });
    QObject::connect(&battleWindow_, &BattleWindow::coefficientsRequested, &coefficients_,
                     [this](Member* member, const IndividualSayList* sayList) {
                         coefficients_.showFor(member, sayList);
                     });
}

} // namespace veldramor::ui
