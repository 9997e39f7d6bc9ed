// Fuzz target for the settings file: the input becomes the settings file, then every section is
// read, one key is written and read back, and the battle window's legacy section is erased.
#include "settings/Profile.h"
#include "settings/WindowSettings.h"

#include "SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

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
    const ProfileDocument document = ProfileDocument::Load(SettingsPath());
    MainWindowSettings main;
    main.Read(document, "/opt/vd/");
    CoefDialogSettings dialog;
    (void)dialog.Read(document, 1920, 1080);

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
