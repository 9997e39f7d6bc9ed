/*
 * Keeps one text per input in a folder beside the settings file, and reads or replaces it whole.
 * KeyOf hashes the input's paths into a file name, and FileOf joins it to the folder. Read and
 * Write both go through FileOf, so without a settings file Read gives nothing and Write does
 * nothing and reports success.
 */
#include "settings/AliasMemory.h"

#include "io/FileSave.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace veldramor {

namespace {
// The most an aliases file of the window may hold: far more than anyone merges by hand.
constexpr std::uintmax_t kMaxAliasFile = 16u << 20;
} // namespace

std::string AliasMemory::KeyOf(const std::vector<std::string>& inputs) {
    // FNV-1a over the paths, each ended by a byte no path holds.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::string& path : inputs) {
        // Appending the terminator makes {"ab","c"} and {"a","bc"} hash differently; the order of
        // paths also changes the key.
        for (const char c : path + '\0') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    }
    // "I", sixteen digits and ".txt" make 21 characters plus the terminator, within 24.
    char key[24];
    std::snprintf(key, sizeof key, "I%016llx.txt", static_cast<unsigned long long>(hash));
    return key;
}

std::filesystem::path AliasMemory::FileOf(const std::vector<std::string>& inputs) const {
    if (settingsFile_.empty())
        return {};
    std::filesystem::path folder = settingsFile_;
    // += extends the file name rather than adding a component: "/x/s.ini" gives the folder
    // "/x/s.ini.aliases".
    folder += ".aliases";
    return folder / KeyOf(inputs);
}

std::optional<std::string> AliasMemory::Read(const std::vector<std::string>& inputs) const {
    const std::filesystem::path file = FileOf(inputs);
    std::error_code error;
    // A failure of either filesystem call leaves error set and gives nothing, as does a file over
    // 16 << 20 = 16777216 bytes.
    if (file.empty() || !std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > kMaxAliasFile || error)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that failed to open has failbit without eofbit and gives nothing. An empty file reads
    // back as an empty text.
    if (!in && !in.eof())
        return std::nullopt;
    return text.str();
}

bool AliasMemory::Write(const std::vector<std::string>& inputs, const std::string& text,
                        const SettingsErrorSink& onError) const {
    const std::filesystem::path file = FileOf(inputs);
    if (file.empty())
        return true;
    std::error_code error;
    bool ok = true;
    if (text.empty()) {
        // Removing a file that is not there is no error, so clearing an unkept input succeeds.
        std::filesystem::remove(file, error);
        ok = !error;
    } else {
        std::filesystem::create_directories(file.parent_path(), error);
        ok = !error && SaveFile(file.string(), text) == 0;
    }
    if (!ok && onError) {
        // If absolute fails, shown is empty and the path as built is reported instead.
        const std::filesystem::path shown = std::filesystem::absolute(file, error);
        onError((shown.empty() ? file : shown).string() +
                std::string(ProfileFile::kWriteErrorSuffix));
    }
    return ok;
}

} // namespace veldramor
