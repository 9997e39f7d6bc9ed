// Section "RecentFiles": the inputs opened last, newest first, for the file menu's list.
#pragma once

#include "settings/Profile.h"
#include "settings/SectionNames.h"

#include <string>
#include <vector>

namespace veldramor {

struct RecentFiles {
    static constexpr const char* kSection = kRecentFilesSection;
    // Keys "File1" (the newest) to "File8".
    static constexpr const char* kKeyWord = "File";
    static constexpr int kMaxFiles = 8;

    std::vector<std::string> Paths;

    void Read(const ProfileDocument& profile);
    // Puts a path first, dropping an older entry of the same path and the oldest past kMaxFiles.
    // A path the file could not hold (a line break in it, longer than a value may be) is not
    // remembered.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    // Rewrites the section in one save; on failure reports "<path> に書き込めません" through
    // onError and returns false.
    bool Write(const ProfileFile& profile, const SettingsErrorSink& onError) const;
};

} // namespace veldramor
