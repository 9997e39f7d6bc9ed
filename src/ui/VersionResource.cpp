// The executable's version block: product name, file version and copyright under the Japanese
// translation in code page 932. Kept in a section of its own; ExecutableVersion finds it by its
// marker.
#include "VersionBlock.h"
#include "VersionInfo.h"

namespace {

using veldramor::ui::VersionEntry;
using namespace std::string_view_literals;

constexpr std::array<VersionEntry, 4> kEntries = {{
    {"\\VarFileInfo\\Translation"sv, veldramor::ui::kTranslationJapanese},
    {"\\StringFileInfo\\041103A4\\ProductName"sv, "Veldramor\0"sv},
    {"\\StringFileInfo\\041103A4\\FileVersion"sv, VD_FILE_VERSION "\0"sv},
    {"\\StringFileInfo\\041103A4\\LegalCopyright"sv, VD_COPYRIGHT "\0"sv},
}};

constexpr size_t kSize = veldramor::ui::VersionBlockSize(kEntries);

} // namespace

extern const std::array<char, kSize> vdVersionBlock;
[[gnu::used, gnu::section(".vd_version")]] const std::array<char, kSize> vdVersionBlock =
    veldramor::ui::PackVersionBlock<kSize>(kEntries);
