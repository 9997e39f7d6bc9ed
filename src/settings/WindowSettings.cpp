/*
 * Reads and writes the window settings structs with one key list per section, shared by both
 * directions. A template walks the keys against either a SectionReader, which fills the struct, or
 * a SectionWriter, which stores it, so order, defaults and bounds cannot differ between Read and
 * Write. Write methods hand WriteSection a lambda that walks the list with the writer it supplies.
 * The battle window alone loads, edits and saves the file during Read, to merge and drop its
 * legacy section. The coefficients dialog alone checks the stored frame against the screen.
 */
#include "settings/WindowSettings.h"

#include "settings/SectionKeys.h"

#include <cstddef>
#include <string_view>

namespace veldramor {

namespace {

// The sections' keys in writing order ("Top", "Left", "Width", "Height", then the others), with
// their defaults and bounds; Keys is a SectionReader or a SectionWriter, S the struct or a const
// one.

template <class Keys, class S> void MainKeys(Keys& k, S& s, std::string_view executableFolder) {
    k.Bounds(s.Bounds);
    k.Text("LvFontName", s.LvFontName);
    k.Int("LvFontSize", s.LvFontSize);
    k.Int("LvFontColor", s.LvFontColor);
    k.Style("LvFontStyle", s.LvFontStyle);
    k.Flag("GroupMode", s.GroupMode, Default{0});
    k.Ints("Lv1ColWidth", s.Lv1ColWidth);
    k.Int("SortColumn1", s.SortColumn1, Default{0});
    k.Int("SortDir1", s.SortDir1, Default{1});
    k.Ints("Lv2ColWidth", s.Lv2ColWidth);
    k.Int("SortColumn2", s.SortColumn2, Default{0});
    k.Int("SortDir2", s.SortDir2, Default{1});
    k.Text("FileName", s.FileName, DefaultText{""});
    // Read passes the executable's folder as this default; Write passes an empty view.
    k.Text("WarriorPrmFolder", s.WarriorPrmFolder, DefaultText{executableFolder});
    k.Text("WarriorPrmFileName", s.WarriorPrmFileName, DefaultText{""});
}

template <class Keys, class S> void BattleKeys(Keys& k, S& s) {
    k.Bounds(s.Bounds);
    k.Int("Lv1Height", s.Lv1Height);
    k.Ints("Lv1ColWidth", s.Lv1ColWidth);
    k.Int("SortColumn1", s.SortColumn1, Default{0});
    k.Int("SortDir1", s.SortDir1, Default{1});
    // Within{low, high} gives the range a read value is kept in; the battle and thread counts use
    // the same form.
    k.Int("BtlSpeed", s.BtlSpeed, Within{0, BattleWindowSettings::kMaxBtlSpeed});
    k.Int("MsgBackCol", s.MsgBackCol, Default{0});
    for (std::size_t i = 0; i < s.MsgFont.size(); ++i) {
        auto& font = s.MsgFont[i];
        // Keys are numbered from 1: MsgFont[0] goes under NumberedKey(name, 1).
        const std::size_t kind = i + 1;
        k.Text(NumberedKey("FontName", kind), font.FontName);
        k.Int(NumberedKey("FontSize", kind), font.FontSize);
        k.Int(NumberedKey("FontColor", kind), font.FontColor);
        k.Style(NumberedKey("FontStyle", kind), font.FontStyle);
    }
}

template <class Keys, class S> void CoefKeys(Keys& k, S& s) {
    k.Bounds(s.Bounds);
    k.Ints("Lv1ColWidth", s.Lv1ColWidth);
    k.Int("SortColumn1", s.SortColumn1, Default{0});
    k.Int("SortDir1", s.SortDir1, Default{1});
}

template <class Keys, class S> void TournamentKeys(Keys& k, S& s) {
    k.Bounds(s.Bounds);
    k.Int("Battles", s.Battles, Within{1, 1000000000});
    k.Text("Seed", s.Seed);
    k.Int("Threads", s.Threads, Within{0, TournamentDialogSettings::kMaxThreads});
    k.Int("ChartHeight", s.ChartHeight);
    k.Ints("Lv1ColWidth", s.Lv1ColWidth);
    k.Int("SortColumn1", s.SortColumn1, Default{0});
    k.Int("SortDir1", s.SortDir1, Default{1});
}

} // namespace

void MainWindowSettings::Read(const ProfileDocument& document,
                              const std::string& executableFolder) {
    SectionReader reader(document, kSection);
    MainKeys(reader, *this, executableFolder);
}

bool MainWindowSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    return WriteSection(
        profile, kSection, [this](SectionWriter& w) { MainKeys(w, *this, {}); }, onError);
}

bool BattleWindowSettings::Read(const ProfileFile& file, const SettingsErrorSink& onError) {
    // Loaded here rather than passed in, because Read changes the file: it drops the legacy
    // section and saves.
    ProfileDocument profile = ProfileDocument::Load(file.Path());
    // Reset first so a font key missing from both sections gives the default font, not the
    // window's current one.
    MsgFont = DefaultMessageFonts();
    // Legacy first: the second pass starts from the values the first left. So a key present only
    // in the legacy section (say Lv1Height 300) survives, and a key in both takes the new
    // section's value.
    for (const char* section : {kLegacySection, kSection}) {
        SectionReader reader(profile, section);
        BattleKeys(reader, *this);
    }
    // Save runs only when DropSection succeeds; either one failing is reported as a write error.
    if (!profile.DropSection(kLegacySection) || !profile.Save()) {
        if (onError) {
            onError(file.WriteErrorMessage());
        }
        return false;
    }
    return true;
}

bool BattleWindowSettings::Write(const ProfileFile& profile,
                                 const SettingsErrorSink& onError) const {
    return WriteSection(
        profile, kSection, [this](SectionWriter& w) { BattleKeys(w, *this); }, onError);
}

bool CoefDialogSettings::Read(const ProfileDocument& document, std::int32_t screenWidth,
                              std::int32_t screenHeight) {
    // Only Bounds is put back on rejection; the column widths and sort keys that were read stay.
    const WindowBounds current = Bounds;
    SectionReader reader(document, kSection);
    CoefKeys(reader, *this);
    // The comparisons are strict: on a 1920 by 1080 screen a stored width of 1920 rejects the
    // frame, so Bounds returns to its earlier value and Read returns false.
    const bool apply = Bounds.Left >= 0 && Bounds.Top >= 0 && Bounds.Width < screenWidth &&
                       Bounds.Height < screenHeight;
    if (!apply) {
        Bounds = current;
    }
    return apply;
}

bool CoefDialogSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    return WriteSection(
        profile, kSection, [this](SectionWriter& w) { CoefKeys(w, *this); }, onError);
}

void TournamentDialogSettings::Read(const ProfileDocument& document) {
    SectionReader reader(document, kSection);
    TournamentKeys(reader, *this);
}

bool TournamentDialogSettings::Write(const ProfileFile& profile,
                                     const SettingsErrorSink& onError) const {
    return WriteSection(
        profile, kSection, [this](SectionWriter& w) { TournamentKeys(w, *this); }, onError);
}

} // namespace veldramor
