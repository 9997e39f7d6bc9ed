/*
 * Decides where the settings file lives. SettingsFilePath makes the executable's path absolute and
 * checks whether its folder is writable. It passes that, with XDG_CONFIG_HOME and HOME, to
 * ChooseSettingsFilePath, which prefers a file beside the executable and otherwise a per-user
 * config folder. ChooseSettingsFilePath takes only plain arguments, so it can be called with any
 * values.
 */
#include "settings/SettingsLocation.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace veldramor {

namespace fs = std::filesystem;

namespace {

std::string HomeOfUser() {
    // getpwuid_r stores the entry's strings in this buffer; if 16384 bytes are too few, the call
    // fails and the result is empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        return result->pw_dir;
    }
    return {};
}

std::string_view EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

fs::path SettingsFileBesideExecutable(const fs::path& executable) {
    fs::path path = executable;
    path.replace_extension(".ini");
    return path;
}

fs::path ChooseSettingsFilePath(const fs::path& executable, bool executableFolderWritable,
                                std::string_view xdgConfigHome, std::string_view home) {
    if (executableFolderWritable) {
        return SettingsFileBesideExecutable(executable);
    }
    fs::path base;
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, so HOME=/home/u gives
    // /home/u/.config/veldramor/veldramor.ini.
    if (!xdgConfigHome.empty() && fs::path(xdgConfigHome).is_absolute()) {
        base = fs::path(xdgConfigHome);
    } else if (!home.empty()) {
        base = fs::path(home) / ".config";
    } else {
        // Nowhere else to go: the file stays beside the executable and a failed write is
        // reported as usual.
        return SettingsFileBesideExecutable(executable);
    }
    return base / "veldramor" / "veldramor.ini";
}

fs::path SettingsFilePath(const fs::path& executable) {
    std::error_code ec;
    fs::path full = fs::absolute(executable, ec);
    if (ec) {
        full = executable;
    }
    fs::path folder = full.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    std::string home(EnvOrEmpty("HOME"));
    // The password database is read only when HOME is unset and the executable's folder is not
    // writable.
    if (home.empty() && !writable) {
        home = HomeOfUser();
    }
    return ChooseSettingsFilePath(full, writable, EnvOrEmpty("XDG_CONFIG_HOME"), home);
}

std::string FolderWithSeparator(const fs::path& executable) {
    std::error_code ec;
    fs::path full = fs::absolute(executable, ec);
    if (ec) {
        full = executable;
    }
    std::string folder = full.parent_path().string();
    // A folder string that already ends in '/' gets no second one.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace veldramor
