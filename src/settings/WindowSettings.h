// The settings of the three windows that keep them, one section each, as plain structs that the
// windows fill before writing and read after reading.
//
// Each struct starts with the design values. Read() takes the struct's current values as the
// defaults of the keys whose default is the current value, and the fixed defaults for the others
// (sort column 0, sort direction 1, group mode off, empty file names, black message background),
// so a window fills the struct with its current state, calls Read and applies the result.
// Write() writes every key of the section in the section's writing order ("Top", "Left",
// "Width", "Height", then the others in reading order), stops at the first write that fails,
// reports "<path> に書き込めません" once through onError and returns false.
//
// Text values (font names, file names, folders) are UTF-8; a stored text that is not valid UTF-8
// (for example Shift-JIS from a file made on Windows) counts as missing and gives the default.
// Style values keep their low 8 bits only (260 reads as 4, underline).
#pragma once

#include "settings/MessageFonts.h"
#include "settings/Profile.h"
#include "settings/SectionNames.h"

#include <array>
#include <cstdint>
#include <string>

namespace veldramor {

// The window-text system colour (system colour 8), as a signed Windows colour value.
inline constexpr std::int32_t kWindowTextColor = -2147483640; // 0x80000008

// A window's outer frame on the screen, in pixels.
struct WindowBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// Section "TVeldramorMainFm": read once at start-up, written once at exit (32 keys).
struct MainWindowSettings {
    static constexpr const char* kSection = kMainWindowSection;

    WindowBounds Bounds{203, 105, 969, 635};
    std::string LvFontName = kDefaultMessageFontName;
    std::int32_t LvFontSize = 12;
    std::int32_t LvFontColor = kWindowTextColor;
    std::int32_t LvFontStyle = 0;
    bool GroupMode = false;
    std::array<std::int32_t, 9> Lv1ColWidth{50, 120, 120, 120, 120, 120, 120, 120, 110};
    std::int32_t SortColumn1 = 0;
    std::int32_t SortDir1 = 1;
    std::array<std::int32_t, 7> Lv2ColWidth{50, 120, 80, 80, 80, 92, 80};
    std::int32_t SortColumn2 = 0;
    std::int32_t SortDir2 = 1;
    std::string FileName;
    std::string WarriorPrmFolder;
    std::string WarriorPrmFileName;

    // executableFolder is the default of "WarriorPrmFolder": the executable's folder ending with
    // '/' (FolderWithSeparator in settings/SettingsLocation.h).
    void Read(const ProfileDocument& profile, const std::string& executableFolder);
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;

    friend bool operator==(const MainWindowSettings&, const MainWindowSettings&) = default;
};

// Section "TBattleFieldFm", with the legacy section "TBallleFieldFm" of the same keys: read at
// every showing of the battle window, written at every close (59 keys).
struct BattleWindowSettings {
    static constexpr const char* kSection = kBattleWindowSection;
    static constexpr const char* kLegacySection = kBattleWindowLegacySection;
    static constexpr std::int32_t kMaxBtlSpeed = 1000;

    WindowBounds Bounds{207, 116, 753, 598};
    std::int32_t Lv1Height = 217;
    std::array<std::int32_t, 10> Lv1ColWidth{50, 120, 100, 44, 77, 70, 80, 80, 80, 80};
    std::int32_t SortColumn1 = 0;
    std::int32_t SortDir1 = 1;
    std::int32_t BtlSpeed = 0; // pause before each message in ms, kept within 0..kMaxBtlSpeed
    std::int32_t MsgBackCol = 0;
    std::array<MessageFontStyle, kMessageKindCount> MsgFont = DefaultMessageFonts();

    // Puts the message fonts back to their defaults, reads the legacy section, then reads
    // "TBattleFieldFm" starting from what the legacy section left, then erases the legacy
    // section. So every legacy value is taken over except "SortColumn1", "SortDir1" and
    // "MsgBackCol", whose defaults are fixed. A speed outside 0..1000 is brought into that range,
    // as the speed bar would. Returns false, after reporting through onError, when the erase
    // fails; the values read are in place all the same.
    bool Read(const ProfileFile& profile, const SettingsErrorSink& onError);
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;

    friend bool operator==(const BattleWindowSettings&, const BattleWindowSettings&) = default;
};

// Section "TIndividualPrmDspDlg" of the coefficients dialog: read once at start-up, written once
// at exit (10 keys).
struct CoefDialogSettings {
    static constexpr const char* kSection = kCoefficientsDialogSection;

    WindowBounds Bounds{365, 181, 365, 241};
    std::array<std::int32_t, 4> Lv1ColWidth{50, 120, 64, 64};
    std::int32_t SortColumn1 = 0;
    std::int32_t SortDir1 = 1;

    // The stored bounds replace Bounds only when left >= 0, top >= 0, width < screenWidth and
    // height < screenHeight, all four together; returns whether they did.
    bool Read(const ProfileDocument& profile, std::int32_t screenWidth, std::int32_t screenHeight);
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;

    friend bool operator==(const CoefDialogSettings&, const CoefDialogSettings&) = default;
};

// Section "TTournamentDlg" of the tournament dialog: read when it opens, written when it closes.
// The last values of its fields; a seed kept as its decimal text (empty: from the time of day).
struct TournamentDialogSettings {
    static constexpr const char* kSection = kTournamentDialogSection;
    static constexpr std::int32_t kMaxThreads = 256;

    WindowBounds Bounds{240, 140, 820, 600};
    std::int32_t Battles = 1000; // kept within 1..1000000000
    std::string Seed;
    std::int32_t Threads = 0; // 0: one per core; kept within 0..kMaxThreads
    std::int32_t ChartHeight = 240;
    std::array<std::int32_t, 11> Lv1ColWidth{64, 80, 110, 60, 64, 64, 64, 64, 72, 96, 96};
    std::int32_t SortColumn1 = 0;
    std::int32_t SortDir1 = 1;

    void Read(const ProfileDocument& profile);
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;

    friend bool operator==(const TournamentDialogSettings&,
                           const TournamentDialogSettings&) = default;
};

} // namespace veldramor
