/*
 * Remembers, per CSV header, the role of each column as one comma-separated value in the
 * CsvColumns section, and gives it back only while it still fits that header. Roles are indices
 * into roleNames_. Write turns each index into its name, or an empty item for -1 or an index out
 * of range. Read turns names back into indices and rejects the whole value on any mismatch.
 */
#include "settings/CsvColumnMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace veldramor {

std::string CsvColumnMemory::KeyOf(const std::vector<std::string>& header) {
    // FNV-1a over the names, each ended by a byte no name in a header row can hold unquoted.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    for (const std::string& name : header) {
        for (const char c : name)
            add(static_cast<unsigned char>(c));
        // The terminating zero after each name keeps {"ab","c"} and {"a","bc"} apart.
        add(0);
    }
    // "H" and sixteen digits make 17 characters plus the terminator, within 20.
    char key[20];
    std::snprintf(key, sizeof key, "H%016llx", static_cast<unsigned long long>(hash));
    return key;
}

std::optional<std::vector<int>>
CsvColumnMemory::Read(const ProfileDocument& profile,
                      const std::vector<std::string>& header) const {
    // A missing key reads as the default "", which gives nothing.
    const std::string value = profile.ReadText(kSection, KeyOf(header), "");
    if (value.empty())
        return std::nullopt;
    std::vector<int> roles;
    std::vector<bool> used(roleNames_.size(), false);
    size_t pos = 0;
    // <= lets a trailing comma give a final empty item: "id,," yields three items. On the last
    // item, find gives npos, end becomes the size, and pos passes it, ending the loop.
    while (pos <= value.size()) {
        const size_t end = std::min(value.find(',', pos), value.size());
        const std::string_view item = std::string_view(value).substr(pos, end - pos);
        pos = end + 1;
        int role = -1;
        // Skipped for an empty item, which stays -1 (ignored); otherwise the index of the matching
        // name is kept, and -1 if no name matches.
        for (size_t r = 0; r < roleNames_.size() && !item.empty(); ++r)
            role = item == roleNames_[r] ? static_cast<int>(r) : role;
        // An unknown name or a role already used rejects the whole value. With roles
        // "id","author", the value "id,id" fails at the second item.
        if (!item.empty() && (role < 0 || used[static_cast<size_t>(role)]))
            return std::nullopt;
        if (role >= 0)
            used[static_cast<size_t>(role)] = true;
        roles.push_back(role);
        // Stops as soon as there are more items than columns, rather than reading the rest.
        if (roles.size() > header.size())
            return std::nullopt;
    }
    if (roles.size() != header.size())
        return std::nullopt;
    return roles;
}

bool CsvColumnMemory::Write(const ProfileFile& profile, const std::vector<std::string>& header,
                            const std::vector<int>& roles, const SettingsErrorSink& onError) const {
    std::string value;
    // No check against the header's length here; Read rejects a value whose count of items
    // differs.
    for (size_t i = 0; i < roles.size(); ++i) {
        value += i == 0 ? "" : ",";
        if (roles[i] >= 0 && static_cast<size_t>(roles[i]) < roleNames_.size())
            value += roleNames_[static_cast<size_t>(roles[i])];
    }
    if (profile.WriteText(kSection, KeyOf(header), value))
        return true;
    if (onError)
        onError(profile.WriteErrorMessage());
    return false;
}

} // namespace veldramor
