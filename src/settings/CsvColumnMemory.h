// The column mapping last chosen for each CSV header, kept in a section of its own ("CsvColumns"):
// one key per header (a fixed hash of its column names), the value the role of each column in
// order, "id,author,,parent,body" with nothing for an ignored column.
#pragma once

#include "settings/Profile.h"
#include "settings/SectionNames.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldramor {

struct CsvColumnMemory {
    static constexpr const char* kSection = kCsvColumnsSection;

    // The names of the roles a value may hold, in the order the mapping's role numbers use.
    explicit CsvColumnMemory(std::vector<std::string_view> roleNames)
        : roleNames_(std::move(roleNames)) {}

    // The key of a header: "H" and sixteen hexadecimal digits.
    static std::string KeyOf(const std::vector<std::string>& header);

    // The roles (-1 for ignored) remembered for a header; nothing when none are kept, or when the
    // value does not fit the header (another number of columns, an unknown role, a role twice).
    std::optional<std::vector<int>> Read(const ProfileDocument& profile,
                                         const std::vector<std::string>& header) const;
    // Writes the one key at once, everything else in the file staying as it is; on failure
    // reports "<path> に書き込めません" through onError and returns false.
    bool Write(const ProfileFile& profile, const std::vector<std::string>& header,
               const std::vector<int>& roles, const SettingsErrorSink& onError) const;

private:
    std::vector<std::string_view> roleNames_;
};

} // namespace veldramor
