// Where the settings file lives.
//
// The file sits beside the executable: its full path with the extension replaced by ".ini"
// (/opt/veldramor/veldramor becomes /opt/veldramor/veldramor.ini). When the user cannot write
// to the executable's folder, as for a copy installed under /usr, the file is "veldramor.ini" in
// $XDG_CONFIG_HOME/veldramor/ (~/.config/veldramor/ when that variable is unset, empty or not an
// absolute path); the folder is created by the first write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veldramor {

// The executable's path with the extension of its file name replaced by ".ini", or ".ini"
// appended when the file name has none (a dot in a folder name does not count).
std::filesystem::path SettingsFileBesideExecutable(const std::filesystem::path& executable);

// The location rule with its inputs given: whether the executable's folder is writable, and the
// values of XDG_CONFIG_HOME and HOME (empty when unset).
std::filesystem::path ChooseSettingsFilePath(const std::filesystem::path& executable,
                                             bool executableFolderWritable,
                                             std::string_view xdgConfigHome, std::string_view home);

// The location rule applied to this process's environment. executable should be the running
// program's full path (a relative path is taken from the current folder).
std::filesystem::path SettingsFilePath(const std::filesystem::path& executable);

// The executable's folder ending with '/', the default of "WarriorPrmFolder".
std::string FolderWithSeparator(const std::filesystem::path& executable);

} // namespace veldramor
