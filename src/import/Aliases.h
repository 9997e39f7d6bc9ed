// Several identities of one person: a table that names, for an identity, the identity it is
// the same person as, so that an import counts their messages as one member's.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// The alias file: UTF-8 text, one "IDENTITY = CANONICAL IDENTITY" a line (identities as the
// ids command prints them; the text is split at the first " = ", or at the first "=" when no
// blanks surround one; blanks around each side do not count). A line whose first non-blank
// character is "#" is a comment; blank lines are ignored. A chain (a = b, b = c) resolves to its
// end (c).
class AliasTable {
public:
    struct Entry {
        std::string Identity;
        std::string Canonical;
        size_t Line = 0; // in the file it was read from; 0 for one added otherwise
    };
    AliasTable() = default;
    // Reads the text of an alias file. Throws ImportError naming the line of a malformed line
    // (no "=", an empty side, not UTF-8), of an identity given two different canonical
    // identities, and the lines of a cycle (a = b, b = a).
    static AliasTable Parse(std::string_view text);
    // Reads an alias file; throws ImportError when it cannot be read or Parse fails, the
    // text prefixed with the path.
    static AliasTable Read(const std::string& path);
    // A table of these entries, checked as Parse checks a file.
    static AliasTable Of(std::vector<Entry> entries);

    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The identity an identity counts as: the end of its chain, or itself.
    std::string_view Canonical(std::string_view identity) const;
    // The identities on the left of the table that occurs says are not in the input, in the
    // table's order.
    std::vector<std::string> Unknown(const std::function<bool(std::string_view)>& occurs) const;
    // The table as an alias file reads it back.
    std::string Text() const;

    friend bool operator==(const AliasTable& a, const AliasTable& b) {
        return a.resolved_ == b.resolved_;
    }

private:
    void Resolve(); // throws ImportError on conflicts and cycles
    std::vector<Entry> entries_;
    std::map<std::string, std::string, std::less<>> resolved_; // identity -> end of its chain
};

// An alias worth asking about: the same display name under several identities, or the same
// local part of a mail address at several domains. Never applied by itself.
struct AliasSuggestion {
    enum class Why { SameName, SameLocalPart };
    std::string Identity;
    std::string Canonical; // the identity of the group that appeared first
    Why Reason = Why::SameName;
};
// Suggestions over the identities of an import in their order of first appearance, with the
// display name (UTF-8) each showed first; an identity in several groups is suggested once, by
// its name first. Identities the table already maps are left out.
std::vector<AliasSuggestion> SuggestAliases(const std::vector<std::string>& identities,
                                            const std::vector<std::string>& names,
                                            const AliasTable& current = {});

} // namespace veldramor
