// Settings written and read back: the input chooses a settings file to start from, then values
// for single keys and for the windows' settings, which are written into it. Whatever the file held
// before, every write must succeed when its names can be stored, and each value must read back as
// it was written, also after the writes that follow it.
#include "settings/Profile.h"
#include "settings/WindowSettings.h"

#include "SettingsFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace {

using namespace veldramor;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Names that the settings file holds, so that writes meet sections and keys of the start file.
constexpr std::array<std::string_view, 12> kKnownNames{MainWindowSettings::kSection,
                                                       BattleWindowSettings::kSection,
                                                       BattleWindowSettings::kLegacySection,
                                                       CoefDialogSettings::kSection,
                                                       TournamentDialogSettings::kSection,
                                                       "Top",
                                                       "FileName",
                                                       "FontName1",
                                                       "Lv1ColWidth0",
                                                       "BtlSpeed",
                                                       "Seed",
                                                       "S"};

// A section or key name: a known one in any ASCII case, or arbitrary bytes.
std::string Name(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        return in.ConsumeRandomLengthString(16);
    }
    std::string name(kKnownNames[in.ConsumeIntegralInRange<size_t>(0, kKnownNames.size() - 1)]);
    for (char& c : name) {
        if (in.ConsumeBool()) {
            c = static_cast<char>(c ^ 0x20);
        }
    }
    return name;
}

// A name that the file can hold by its rules: printable ASCII other than '[', ']', ';' and '=',
// no blanks around it; a key is not empty.
bool Storable(std::string_view name, bool key) {
    if (name.empty()) {
        return !key;
    }
    return name.front() != ' ' && name.back() != ' ' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return c >= ' ' && c <= '~' && c != '[' && c != ']' && c != ';' && c != '=';
           });
}

// A text value as the program has them: UTF-8 without line breaks, up to the longest value the
// file reads back whole. Quotes, blanks and characters of two, three and four bytes are likely.
std::string Utf8Text(FuzzedDataProvider& in) {
    static constexpr std::array<std::string_view, 20> kPieces{
        " ",  "\t", "\"", "'", "=",  "[", "]",  ";",      "\v", "\f",
        "\\", "#",  "é",  "Ω", "日", "ﾃ", "　", "\u00a0", "😀",  "\U0010FFFF"};
    std::string text;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 400);
    for (size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        std::string_view piece;
        char ascii = 0;
        if (in.ConsumeBool()) {
            piece = kPieces[in.ConsumeIntegralInRange<size_t>(0, kPieces.size() - 1)];
        } else {
            ascii = in.ConsumeIntegralInRange<char>(' ', '~');
            piece = std::string_view(&ascii, 1);
        }
        if (text.size() + piece.size() > ProfileFile::kMaxValueBytes) {
            break;
        }
        text += piece;
    }
    return text;
}

int32_t Int(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<int32_t>();
}

WindowBounds Bounds(FuzzedDataProvider& in) {
    return WindowBounds{Int(in), Int(in), Int(in), Int(in)};
}

template <size_t N> void Widths(FuzzedDataProvider& in, std::array<int32_t, N>& widths) {
    for (int32_t& w : widths) {
        w = Int(in);
    }
}

MainWindowSettings MainWindow(FuzzedDataProvider& in) {
    MainWindowSettings s;
    s.Bounds = Bounds(in);
    s.LvFontName = Utf8Text(in);
    s.LvFontSize = Int(in);
    s.LvFontColor = Int(in);
    s.LvFontStyle = in.ConsumeIntegralInRange<int32_t>(0, 255);
    s.GroupMode = in.ConsumeBool();
    Widths(in, s.Lv1ColWidth);
    s.SortColumn1 = Int(in);
    s.SortDir1 = Int(in);
    Widths(in, s.Lv2ColWidth);
    s.SortColumn2 = Int(in);
    s.SortDir2 = Int(in);
    s.FileName = Utf8Text(in);
    s.WarriorPrmFolder = Utf8Text(in);
    s.WarriorPrmFileName = Utf8Text(in);
    return s;
}

BattleWindowSettings BattleWindow(FuzzedDataProvider& in) {
    BattleWindowSettings s;
    s.Bounds = Bounds(in);
    s.Lv1Height = Int(in);
    Widths(in, s.Lv1ColWidth);
    s.SortColumn1 = Int(in);
    s.SortDir1 = Int(in);
    s.BtlSpeed = in.ConsumeIntegralInRange<int32_t>(0, BattleWindowSettings::kMaxBtlSpeed);
    s.MsgBackCol = Int(in);
    for (MessageFontStyle& font : s.MsgFont) {
        font.FontName = Utf8Text(in);
        font.FontSize = Int(in);
        font.FontColor = Int(in);
        font.FontStyle = in.ConsumeIntegralInRange<int32_t>(0, 255);
    }
    return s;
}

CoefDialogSettings CoefDialog(FuzzedDataProvider& in) {
    CoefDialogSettings s;
    s.Bounds = Bounds(in);
    Widths(in, s.Lv1ColWidth);
    s.SortColumn1 = Int(in);
    s.SortDir1 = Int(in);
    return s;
}

TournamentDialogSettings TournamentDialog(FuzzedDataProvider& in) {
    TournamentDialogSettings s;
    s.Bounds = Bounds(in);
    s.Battles = in.ConsumeIntegralInRange<int32_t>(1, 1000000000);
    s.Seed = Utf8Text(in);
    s.Threads = in.ConsumeIntegralInRange<int32_t>(0, TournamentDialogSettings::kMaxThreads);
    s.ChartHeight = Int(in);
    Widths(in, s.Lv1ColWidth);
    s.SortColumn1 = Int(in);
    s.SortDir1 = Int(in);
    return s;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The windows' settings read back from the file; the coefficients dialog takes its stored bounds
// only when they fit the screen, here the largest one.
struct Windows {
    MainWindowSettings main;
    BattleWindowSettings battle;
    CoefDialogSettings coef;
    TournamentDialogSettings tournament;
};

Windows ReadWindows(const ProfileFile& profile) {
    Windows w;
    const ProfileDocument document = profile.Load();
    w.main.Read(document, "/opt/vd/");
    Require(w.battle.Read(profile, nullptr));
    const WindowBounds before = w.coef.Bounds;
    const bool applied = w.coef.Read(document, INT32_MAX, INT32_MAX);
    Require(applied || w.coef.Bounds == before);
    w.tournament.Read(document);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    {
        const std::string start = in.ConsumeRandomLengthString(2048);
        std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
        out.write(start.data(), static_cast<std::streamsize>(start.size()));
        Require(static_cast<bool>(out));
    }
    const ProfileFile profile(SettingsPath());

    // Single keys: every storable name is written, and the values written so far read back after
    // each write (the last value of a key counts; names compare without regard to ASCII case).
    struct Written {
        std::string section;
        std::string key;
        std::string value;
    };
    std::map<std::pair<std::string, std::string>, Written> written;
    const int writes = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < writes && in.remaining_bytes() > 0; ++i) {
        Written w{Name(in), Name(in), {}};
        bool ok = false;
        if (in.ConsumeBool()) {
            const int32_t number = Int(in);
            w.value = std::to_string(number);
            ok = profile.WriteInt(w.section, w.key, number);
        } else {
            w.value = in.ConsumeRandomLengthString(1100);
            ok = profile.WriteText(w.section, w.key, w.value);
            // A value is written up to its first line break.
            w.value.resize(
                std::min(w.value.size(), w.value.find_first_of(std::string_view("\r\n\0", 3))));
        }
        Require(ok || !Storable(w.section, false) || !Storable(w.key, true));
        if (ok) {
            written[{AsciiLower(w.section), AsciiLower(w.key)}] = w;
        }
        for (const auto& [names, entry] : written) {
            const std::string got = profile.ReadText(entry.section, entry.key, "\n");
            const std::string& value = entry.value;
            if (value.size() <= ProfileFile::kMaxValueBytes) {
                Require(got == value);
            } else {
                // A longer value is cut on reading, never within a UTF-8 character.
                Require(got.size() + 3 >= ProfileFile::kMaxValueBytes &&
                        got.size() <= ProfileFile::kMaxValueBytes &&
                        value.compare(0, got.size(), got) == 0);
            }
        }
    }

    // The windows' settings, in the order the input gives; each reads back as written, at once
    // and after the others have been written.
    // The first reading takes over and erases the battle window's legacy section, so the second
    // is the one that later readings give again.
    (void)ReadWindows(profile);
    Windows expected = ReadWindows(profile);
    for (int i = 0; i < 4 && in.remaining_bytes() > 0; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            expected.main = MainWindow(in);
            Require(expected.main.Write(profile, nullptr));
            break;
        case 1:
            expected.battle = BattleWindow(in);
            Require(expected.battle.Write(profile, nullptr));
            break;
        case 2:
            expected.coef = CoefDialog(in);
            Require(expected.coef.Write(profile, nullptr));
            break;
        default:
            expected.tournament = TournamentDialog(in);
            Require(expected.tournament.Write(profile, nullptr));
            break;
        }
        const Windows got = ReadWindows(profile);
        Require(got.main == expected.main && got.battle == expected.battle &&
                got.tournament == expected.tournament);
        Require(got.coef.Lv1ColWidth == expected.coef.Lv1ColWidth &&
                got.coef.SortColumn1 == expected.coef.SortColumn1 &&
                got.coef.SortDir1 == expected.coef.SortDir1);
        const WindowBounds& stored = expected.coef.Bounds;
        if (stored.Left >= 0 && stored.Top >= 0 && stored.Width < INT32_MAX &&
            stored.Height < INT32_MAX) {
            Require(got.coef.Bounds == stored);
        }
    }
    return 0;
}
