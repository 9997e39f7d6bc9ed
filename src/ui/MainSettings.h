// The main window's settings-backed state, as the window holds it, and its section
// "TVeldramorMainFm" of the settings file (32 keys, read once at start-up and written once at
// exit through MainWindowSettings of the settings layer).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace veldramor::ui {

struct MainWindowState {
    int32_t Left = 203;
    int32_t Top = 105;
    int32_t Width = 969;
    int32_t Height = 635;
    QString LvFontName; // set to "ＭＳ ゴシック" by the constructor
    int32_t LvFontSize = 12;
    int32_t LvFontColor = static_cast<int32_t>(0x80000008u); // window text
    int32_t LvFontStyle = 0;
    bool GroupMode = false;
    std::array<int32_t, 9> Lv1ColWidth{50, 120, 120, 120, 120, 120, 120, 120, 110};
    int32_t SortColumn1 = 0;
    int32_t SortDir1 = 1;
    std::array<int32_t, 7> Lv2ColWidth{50, 120, 80, 80, 80, 92, 80};
    int32_t SortColumn2 = 0;
    int32_t SortDir2 = 1;
    QString FileName;
    QString WarriorPrmFolder;
    QString WarriorPrmFileName;

    MainWindowState();
};

// Reads the section, each key defaulting to the value that state holds when it is read ("current"
// defaults) or to its fixed default. defaultPrmFolder is the fixed default of "WarriorPrmFolder".
void ReadMainWindowState(const std::filesystem::path& file, MainWindowState& state,
                         const QString& defaultPrmFolder);

// Writes all 32 keys ("Top", "Left", "Width", "Height", then the reading order). On the first
// failed write calls onError with "<full path> に書き込めません", skips the rest and returns false.
bool WriteMainWindowState(const std::filesystem::path& file, const MainWindowState& state,
                          const std::function<void(const QString&)>& onError);

} // namespace veldramor::ui
