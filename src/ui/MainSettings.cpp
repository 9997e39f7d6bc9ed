/*
 * Translates between MainWindowState, which holds texts as QString, and the settings layer's
 * MainWindowSettings, which holds them as std::string, and reads and writes the section through
 * that translation. Reading first turns the current state into settings, so each key the file
 * lacks keeps the value the state already had, and then copies the result back. Writing translates
 * once and hands each failure message on as a QString.
 */
#include "MainSettings.h"

#include "UiText.h"
#include "settings/WindowSettings.h"

#include <string>

namespace veldramor::ui {

// The list font name gets its default from FaceGothic() at construction; every other field has a
// member initializer.
MainWindowState::MainWindowState() : LvFontName(FaceGothic()) {}

namespace {

MainWindowSettings ToSettings(const MainWindowState& s) {
    MainWindowSettings out;
    // Bounds take the four values in the order left, top, width, height.
    out.Bounds = {s.Left, s.Top, s.Width, s.Height};
    out.LvFontName = s.LvFontName.toStdString();
    out.LvFontSize = s.LvFontSize;
    out.LvFontColor = s.LvFontColor;
    out.LvFontStyle = s.LvFontStyle;
    out.GroupMode = s.GroupMode;
    out.Lv1ColWidth = s.Lv1ColWidth;
    out.SortColumn1 = s.SortColumn1;
    out.SortDir1 = s.SortDir1;
    out.Lv2ColWidth = s.Lv2ColWidth;
    out.SortColumn2 = s.SortColumn2;
    out.SortDir2 = s.SortDir2;
    out.FileName = s.FileName.toStdString();
    out.WarriorPrmFolder = s.WarriorPrmFolder.toStdString();
    out.WarriorPrmFileName = s.WarriorPrmFileName.toStdString();
    return out;
}

void FromSettings(const MainWindowSettings& in, MainWindowState& s) {
    s.Left = in.Bounds.Left;
    s.Top = in.Bounds.Top;
    s.Width = in.Bounds.Width;
    s.Height = in.Bounds.Height;
    s.LvFontName = QString::fromStdString(in.LvFontName);
    s.LvFontSize = in.LvFontSize;
    s.LvFontColor = in.LvFontColor;
    s.LvFontStyle = in.LvFontStyle;
    s.GroupMode = in.GroupMode;
    s.Lv1ColWidth = in.Lv1ColWidth;
    s.SortColumn1 = in.SortColumn1;
    s.SortDir1 = in.SortDir1;
    s.Lv2ColWidth = in.Lv2ColWidth;
    s.SortColumn2 = in.SortColumn2;
    s.SortDir2 = in.SortDir2;
    s.FileName = QString::fromStdString(in.FileName);
    s.WarriorPrmFolder = QString::fromStdString(in.WarriorPrmFolder);
    s.WarriorPrmFileName = QString::fromStdString(in.WarriorPrmFileName);
}

} // namespace

void ReadMainWindowState(const std::filesystem::path& file, MainWindowState& state,
                         const QString& defaultPrmFolder) {
    MainWindowSettings settings = ToSettings(state);
    settings.Read(ProfileFile(file), defaultPrmFolder.toStdString());
    FromSettings(settings, state);
}

bool WriteMainWindowState(const std::filesystem::path& file, const MainWindowState& state,
                          const std::function<void(const QString&)>& onError) {
    // Converts each message to a QString; with no onError given, a failed write is still reported
    // by the false result, only silently.
    return ToSettings(state).Write(ProfileFile(file), [&](const std::string& message) {
        if (onError)
            onError(QString::fromStdString(message));
    });
}

} // namespace veldramor::ui
