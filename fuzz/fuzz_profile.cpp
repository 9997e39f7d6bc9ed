// Fuzz target for the settings file: the input becomes the settings file, then every section is
// read, one key is written and read back, and the battle window's legacy section is erased.
#include "settings/Profile.h"
#include "settings/WindowSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// One folder for the whole fuzzing session, removed when it ends; each run overwrites the same
// file in it. The folder lies in memory where there is such a file system: each write of the
// settings file flushes it to disk, which on a disk costs more than everything else a run does.
class SessionFolder {
public:
    SessionFolder() {
        std::error_code error;
        const std::filesystem::path memory("/dev/shm");
        const std::filesystem::path base = std::filesystem::is_directory(memory, error)
                                               ? memory
                                               : std::filesystem::temp_directory_path();
        std::string folder = (base / "vd-fuzz-profile-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            std::abort();
        }
        folder_ = folder;
        settings_ = folder_ / "fuzz.ini";
    }
    ~SessionFolder() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    SessionFolder(const SessionFolder&) = delete;
    SessionFolder& operator=(const SessionFolder&) = delete;
    const std::filesystem::path& SettingsPath() const { return settings_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path settings_;
};

const std::filesystem::path& SettingsPath() {
    static const SessionFolder session;
    return session.SettingsPath();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::abort();
        }
    }
    const ProfileFile profile(SettingsPath());

    (void)ParseProfileInt(bytes);
    (void)IsValidUtf8(bytes);
    (void)profile.ReadText("", "", "default");
    (void)profile.ReadFlag("S", "K", true);
    MainWindowSettings main;
    main.Read(profile, "/opt/vd/");
    CoefDialogSettings dialog;
    (void)dialog.Read(profile, 1920, 1080);

    if (size <= ProfileFile::kMaxFileBytes / 2) {
        // A write must succeed and read back what it wrote, whatever surrounds it.
        if (!profile.WriteInt(BattleWindowSettings::kSection, "BtlSpeed", 123) ||
            profile.ReadInt(BattleWindowSettings::kSection, "btlspeed", -1) != 123) {
            std::abort();
        }
        // So must a text value: any one line of up to 64 bytes of the input.
        std::string_view value = bytes.substr(size > 64 ? size - 64 : 0);
        value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
        if (!profile.WriteText(MainWindowSettings::kSection, "FileName", value) ||
            profile.ReadText(MainWindowSettings::kSection, "FileName", "") != value) {
            std::abort();
        }
        BattleWindowSettings battle;
        if (!battle.Read(profile, nullptr) || battle.BtlSpeed != 123) {
            std::abort();
        }
    }
    return 0;
}
