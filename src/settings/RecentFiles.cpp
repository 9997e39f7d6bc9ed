/*
 * Holds the recent-files list in Paths and maps it onto the numbered keys of its section. Read
 * fills Paths from a document the caller loaded; Add and Remove change only the vector. Write
 * loads the file afresh, rewrites the whole section from Paths and saves it once.
 */
#include "settings/RecentFiles.h"

#include "settings/SectionKeys.h"

#include <algorithm>

namespace veldramor {

namespace {

std::string KeyOf(int index) {
    return NumberedKey(RecentFiles::kKeyWord, static_cast<std::size_t>(index) + 1);
}

bool Storable(const std::string& path) {
    return !path.empty() && path.size() <= ProfileFile::kMaxValueBytes &&
           path.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

} // namespace

void RecentFiles::Read(const ProfileDocument& profile) {
    Paths.clear();
    for (int i = 0; i < kMaxFiles; ++i) {
        std::string path = profile.ReadText(kSection, KeyOf(i), "");
        if (!path.empty() && std::find(Paths.begin(), Paths.end(), path) == Paths.end())
            Paths.push_back(std::move(path));
    }
}

void RecentFiles::Add(const std::string& path) {
    if (!Storable(path))
        return;
    // Removing first moves an already listed path to the front instead of listing it twice.
    Remove(path);
    Paths.insert(Paths.begin(), path);
    if (Paths.size() > static_cast<size_t>(kMaxFiles))
        Paths.resize(static_cast<size_t>(kMaxFiles));
}

void RecentFiles::Remove(const std::string& path) {
    Paths.erase(std::remove(Paths.begin(), Paths.end(), path), Paths.end());
}

bool RecentFiles::Write(const ProfileFile& profile, const SettingsErrorSink& onError) const {
    ProfileDocument document = ProfileDocument::Load(profile.Path());
    // Dropping the section first removes keys the list no longer fills, such as File7 and File8
    // after the list shrinks to six.
    bool ok = document.DropSection(kSection);
    for (size_t i = 0; ok && i < Paths.size() && i < static_cast<size_t>(kMaxFiles); ++i)
        ok = document.WriteText(kSection, KeyOf(static_cast<int>(i)), Paths[i]);
    if (ok && document.Save())
        return true;
    if (onError)
        onError(profile.WriteErrorMessage());
    return false;
}

} // namespace veldramor
