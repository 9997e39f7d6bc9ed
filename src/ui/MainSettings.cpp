#include "MainSettings.h"

#include "UiText.h"
#include "settings/Profile.h"

#include <string>

namespace veldramor::ui {

MainWindowState::MainWindowState() : LvFontName(FaceGothic()) {}

namespace {

QString ReadQText(const ProfileFile& profile, const char* key, const QString& def) {
    const std::string defBytes = def.toStdString();
    const std::string value = profile.ReadText(kMainSection, key, defBytes);
    // The program writes UTF-8; a value in another encoding counts as missing.
    if (!IsValidUtf8(value))
        return def;
    return QString::fromStdString(value);
}

std::string Numbered(const char* key, size_t n) {
    return key + std::to_string(n);
}

} // namespace

void ReadMainWindowState(const std::filesystem::path& file, MainWindowState& s,
                         const QString& defaultPrmFolder) {
    const ProfileFile p(file);
    const char* sec = kMainSection;
    s.Left = p.ReadInt(sec, "Left", s.Left);
    s.Top = p.ReadInt(sec, "Top", s.Top);
    s.Width = p.ReadInt(sec, "Width", s.Width);
    s.Height = p.ReadInt(sec, "Height", s.Height);
    s.LvFontName = ReadQText(p, "LvFontName", s.LvFontName);
    s.LvFontSize = p.ReadInt(sec, "LvFontSize", s.LvFontSize);
    s.LvFontColor = p.ReadInt(sec, "LvFontColor", s.LvFontColor);
    s.LvFontStyle = p.ReadInt(sec, "LvFontStyle", s.LvFontStyle) & 0xFF;
    s.GroupMode = p.ReadFlag(sec, "GroupMode", false);
    for (size_t i = 0; i < s.Lv1ColWidth.size(); ++i)
        s.Lv1ColWidth[i] = p.ReadInt(sec, Numbered("Lv1ColWidth", i), s.Lv1ColWidth[i]);
    s.SortColumn1 = p.ReadInt(sec, "SortColumn1", 0);
    s.SortDir1 = p.ReadInt(sec, "SortDir1", 1);
    for (size_t i = 0; i < s.Lv2ColWidth.size(); ++i)
        s.Lv2ColWidth[i] = p.ReadInt(sec, Numbered("Lv2ColWidth", i), s.Lv2ColWidth[i]);
    s.SortColumn2 = p.ReadInt(sec, "SortColumn2", 0);
    s.SortDir2 = p.ReadInt(sec, "SortDir2", 1);
    s.FileName = ReadQText(p, "FileName", QString());
    s.WarriorPrmFolder = ReadQText(p, "WarriorPrmFolder", defaultPrmFolder);
    s.WarriorPrmFileName = ReadQText(p, "WarriorPrmFileName", QString());
}

bool WriteMainWindowState(const std::filesystem::path& file, const MainWindowState& s,
                          const std::function<void(const QString&)>& onError) {
    const ProfileFile p(file);
    const char* sec = kMainSection;
    bool ok = true;
    auto integer = [&](const std::string& key, int32_t value) {
        ok = ok && p.WriteInt(sec, key, value);
    };
    auto text = [&](const std::string& key, const QString& value) {
        ok = ok && p.WriteText(sec, key, value.toStdString());
    };
    integer("Top", s.Top);
    integer("Left", s.Left);
    integer("Width", s.Width);
    integer("Height", s.Height);
    text("LvFontName", s.LvFontName);
    integer("LvFontSize", s.LvFontSize);
    integer("LvFontColor", s.LvFontColor);
    integer("LvFontStyle", s.LvFontStyle);
    ok = ok && p.WriteFlag(sec, "GroupMode", s.GroupMode);
    for (size_t i = 0; i < s.Lv1ColWidth.size(); ++i)
        integer(Numbered("Lv1ColWidth", i), s.Lv1ColWidth[i]);
    integer("SortColumn1", s.SortColumn1);
    integer("SortDir1", s.SortDir1);
    for (size_t i = 0; i < s.Lv2ColWidth.size(); ++i)
        integer(Numbered("Lv2ColWidth", i), s.Lv2ColWidth[i]);
    integer("SortColumn2", s.SortColumn2);
    integer("SortDir2", s.SortDir2);
    text("FileName", s.FileName);
    text("WarriorPrmFolder", s.WarriorPrmFolder);
    text("WarriorPrmFileName", s.WarriorPrmFileName);
    if (!ok && onError)
        onError(QString::fromStdString(p.WriteErrorMessage()));
    return ok;
}

} // namespace veldramor::ui
