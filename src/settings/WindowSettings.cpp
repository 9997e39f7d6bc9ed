#include "settings/WindowSettings.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace veldramor {

namespace {

std::string Numbered(std::string_view word, std::size_t n) {
    return std::string(word) + std::to_string(n);
}

// Text that has to be UTF-8: anything else counts as missing.
std::string ReadUtf8(const ProfileDocument& profile, std::string_view section, std::string_view key,
                     const std::string& def) {
    std::string value = profile.ReadText(section, key, def);
    return IsValidUtf8(value) ? value : def;
}

std::int32_t ReadStyle(const ProfileDocument& profile, std::string_view section,
                       std::string_view key, std::int32_t def) {
    return profile.ReadInt(section, key, def) & 0xFF;
}

// Left, top, width and height, each defaulting to its current value.
WindowBounds ReadBounds(const ProfileDocument& profile, std::string_view section,
                        const WindowBounds& current) {
    WindowBounds bounds;
    bounds.Left = profile.ReadInt(section, "Left", current.Left);
    bounds.Top = profile.ReadInt(section, "Top", current.Top);
    bounds.Width = profile.ReadInt(section, "Width", current.Width);
    bounds.Height = profile.ReadInt(section, "Height", current.Height);
    return bounds;
}

template <std::size_t N>
void ReadWidths(const ProfileDocument& profile, std::string_view section, std::string_view word,
                std::array<std::int32_t, N>& widths) {
    for (std::size_t i = 0; i < N; ++i) {
        widths[i] = profile.ReadInt(section, Numbered(word, i), widths[i]);
    }
}

// Writes one section key by key into the loaded file, then replaces the file once; after the
// first failure it writes nothing more, and a failure is reported once.
class SectionWriter {
public:
    SectionWriter(const ProfileFile& profile, std::string_view section)
        : profile_(profile), doc_(ProfileDocument::Load(profile.Path())), section_(section) {}

    void Int(std::string_view key, std::int32_t value) {
        ok_ = ok_ && doc_.WriteInt(section_, key, value);
    }
    void Flag(std::string_view key, bool value) {
        ok_ = ok_ && doc_.WriteFlag(section_, key, value);
    }
    void Text(std::string_view key, std::string_view value) {
        ok_ = ok_ && doc_.WriteText(section_, key, value);
    }
    void Bounds(const WindowBounds& bounds) {
        Int("Top", bounds.Top);
        Int("Left", bounds.Left);
        Int("Width", bounds.Width);
        Int("Height", bounds.Height);
    }
    template <std::size_t N>
    void Widths(std::string_view word, const std::array<std::int32_t, N>& widths) {
        for (std::size_t i = 0; i < N; ++i) {
            Int(Numbered(word, i), widths[i]);
        }
    }

    bool Finish(const SettingsErrorSink& onError) {
        ok_ = ok_ && doc_.Save();
        if (!ok_ && onError) {
            onError(profile_.WriteErrorMessage());
        }
        return ok_;
    }

private:
    const ProfileFile& profile_;
    ProfileDocument doc_;
    std::string_view section_;
    bool ok_ = true;
};

void ReadBattleSection(const ProfileDocument& profile, std::string_view section,
                       BattleWindowSettings& s) {
    s.Bounds = ReadBounds(profile, section, s.Bounds);
    s.Lv1Height = profile.ReadInt(section, "Lv1Height", s.Lv1Height);
    ReadWidths(profile, section, "Lv1ColWidth", s.Lv1ColWidth);
    s.SortColumn1 = profile.ReadInt(section, "SortColumn1", 0);
    s.SortDir1 = profile.ReadInt(section, "SortDir1", 1);
    s.BtlSpeed = std::clamp(profile.ReadInt(section, "BtlSpeed", s.BtlSpeed), 0,
                            BattleWindowSettings::kMaxBtlSpeed);
    s.MsgBackCol = profile.ReadInt(section, "MsgBackCol", 0);
    for (std::size_t i = 0; i < s.MsgFont.size(); ++i) {
        MessageFontStyle& font = s.MsgFont[i];
        const std::size_t kind = i + 1;
        font.FontName = ReadUtf8(profile, section, Numbered("FontName", kind), font.FontName);
        font.FontSize = profile.ReadInt(section, Numbered("FontSize", kind), font.FontSize);
        font.FontColor = profile.ReadInt(section, Numbered("FontColor", kind), font.FontColor);
        font.FontStyle = ReadStyle(profile, section, Numbered("FontStyle", kind), font.FontStyle);
    }
}

} // namespace

void MainWindowSettings::Read(const ProfileFile& file, const std::string& executableFolder) {
    const ProfileDocument profile = ProfileDocument::Load(file.Path());
    const std::string_view s = kSection;
    Bounds = ReadBounds(profile, s, Bounds);
    LvFontName = ReadUtf8(profile, s, "LvFontName", LvFontName);
    LvFontSize = profile.ReadInt(s, "LvFontSize", LvFontSize);
    LvFontColor = profile.ReadInt(s, "LvFontColor", LvFontColor);
    LvFontStyle = ReadStyle(profile, s, "LvFontStyle", LvFontStyle);
    GroupMode = profile.ReadFlag(s, "GroupMode", false);
    ReadWidths(profile, s, "Lv1ColWidth", Lv1ColWidth);
    SortColumn1 = profile.ReadInt(s, "SortColumn1", 0);
    SortDir1 = profile.ReadInt(s, "SortDir1", 1);
    ReadWidths(profile, s, "Lv2ColWidth", Lv2ColWidth);
    SortColumn2 = profile.ReadInt(s, "SortColumn2", 0);
    SortDir2 = profile.ReadInt(s, "SortDir2", 1);
    FileName = ReadUtf8(profile, s, "FileName", "");
    WarriorPrmFolder = ReadUtf8(profile, s, "WarriorPrmFolder", executableFolder);
    WarriorPrmFileName = ReadUtf8(profile, s, "WarriorPrmFileName", "");
}

bool MainWindowSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    SectionWriter w(profile, kSection);
    w.Bounds(Bounds);
    w.Text("LvFontName", LvFontName);
    w.Int("LvFontSize", LvFontSize);
    w.Int("LvFontColor", LvFontColor);
    w.Int("LvFontStyle", LvFontStyle);
    w.Flag("GroupMode", GroupMode);
    w.Widths("Lv1ColWidth", Lv1ColWidth);
    w.Int("SortColumn1", SortColumn1);
    w.Int("SortDir1", SortDir1);
    w.Widths("Lv2ColWidth", Lv2ColWidth);
    w.Int("SortColumn2", SortColumn2);
    w.Int("SortDir2", SortDir2);
    w.Text("FileName", FileName);
    w.Text("WarriorPrmFolder", WarriorPrmFolder);
    w.Text("WarriorPrmFileName", WarriorPrmFileName);
    return w.Finish(onError);
}

bool BattleWindowSettings::Read(const ProfileFile& file, const SettingsErrorSink& onError) {
    ProfileDocument profile = ProfileDocument::Load(file.Path());
    MsgFont = DefaultMessageFonts();
    ReadBattleSection(profile, kLegacySection, *this);
    ReadBattleSection(profile, kSection, *this);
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
    SectionWriter w(profile, kSection);
    w.Bounds(Bounds);
    w.Int("Lv1Height", Lv1Height);
    w.Widths("Lv1ColWidth", Lv1ColWidth);
    w.Int("SortColumn1", SortColumn1);
    w.Int("SortDir1", SortDir1);
    w.Int("BtlSpeed", BtlSpeed);
    w.Int("MsgBackCol", MsgBackCol);
    for (std::size_t i = 0; i < MsgFont.size(); ++i) {
        const std::size_t kind = i + 1;
        w.Text(Numbered("FontName", kind), MsgFont[i].FontName);
        w.Int(Numbered("FontSize", kind), MsgFont[i].FontSize);
        w.Int(Numbered("FontColor", kind), MsgFont[i].FontColor);
        w.Int(Numbered("FontStyle", kind), MsgFont[i].FontStyle);
    }
    return w.Finish(onError);
}

bool CoefDialogSettings::Read(const ProfileFile& file, std::int32_t screenWidth,
                              std::int32_t screenHeight) {
    const ProfileDocument profile = ProfileDocument::Load(file.Path());
    const std::string_view s = kSection;
    const WindowBounds stored = ReadBounds(profile, s, Bounds);
    const bool apply = stored.Left >= 0 && stored.Top >= 0 && stored.Width < screenWidth &&
                       stored.Height < screenHeight;
    if (apply) {
        Bounds = stored;
    }
    ReadWidths(profile, s, "Lv1ColWidth", Lv1ColWidth);
    SortColumn1 = profile.ReadInt(s, "SortColumn1", 0);
    SortDir1 = profile.ReadInt(s, "SortDir1", 1);
    return apply;
}

bool CoefDialogSettings::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    SectionWriter w(profile, kSection);
    w.Bounds(Bounds);
    w.Widths("Lv1ColWidth", Lv1ColWidth);
    w.Int("SortColumn1", SortColumn1);
    w.Int("SortDir1", SortDir1);
    return w.Finish(onError);
}

void TournamentDialogSettings::Read(const ProfileFile& file) {
    const ProfileDocument profile = ProfileDocument::Load(file.Path());
    const std::string_view s = kSection;
    Bounds = ReadBounds(profile, s, Bounds);
    Battles = std::clamp(profile.ReadInt(s, "Battles", Battles), 1, 1000000000);
    Seed = ReadUtf8(profile, s, "Seed", Seed);
    Threads = std::clamp(profile.ReadInt(s, "Threads", Threads), 0, kMaxThreads);
    ChartHeight = profile.ReadInt(s, "ChartHeight", ChartHeight);
    ReadWidths(profile, s, "Lv1ColWidth", Lv1ColWidth);
    SortColumn1 = profile.ReadInt(s, "SortColumn1", 0);
    SortDir1 = profile.ReadInt(s, "SortDir1", 1);
}

bool TournamentDialogSettings::Write(const ProfileFile& profile,
                                     const SettingsErrorSink& onError) const {
    SectionWriter w(profile, kSection);
    w.Bounds(Bounds);
    w.Int("Battles", Battles);
    w.Text("Seed", Seed);
    w.Int("Threads", Threads);
    w.Int("ChartHeight", ChartHeight);
    w.Widths("Lv1ColWidth", Lv1ColWidth);
    w.Int("SortColumn1", SortColumn1);
    w.Int("SortDir1", SortDir1);
    return w.Finish(onError);
}

} // namespace veldramor
