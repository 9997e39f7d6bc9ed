/*
 * Reads alias files into entries and resolves each identity through its chain to one canonical
 * identity, and proposes aliases from names and mail addresses. Parse cuts the text into numbered
 * lines and builds entries; Read loads a whole file and hands it to Parse, prefixing errors with
 * the path; Of stores entries and runs Resolve, which rejects conflicting repeats and cycles and
 * fills the map that Canonical and equality use. Unknown and Text work from the stored entries,
 * repeats included. SuggestAliases groups identities by display name, then by the lower-cased
 * local part of a mail address, and offers each later member of a group as an alias of its first.
 */
#include "import/Aliases.h"

#include "import/Import.h"
#include "text/Utf8.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace veldramor {

namespace {

// Strips spaces, tabs and carriage returns, so lines ending in CRLF parse like LF lines; an empty
// or all-blank view gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) {
        return {};
    }
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// An alias file of more is no alias file.
constexpr size_t kMaxAliasFile = size_t{256} << 20;

} // namespace

AliasTable AliasTable::Parse(std::string_view text) {
    // Only a mark at the very start is dropped; the line numbers are unaffected.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<Entry> entries;
    size_t number = 0;
    // A final '\n' ends the loop without an extra empty line: "a\n" is one line.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // Every line is counted, blank and comment lines too, so the numbers match an editor's.
        const std::string where = "line " + std::to_string(number) + ": ";
        // Checked before the comment test, so a comment line that is not UTF-8 is refused as well.
        if (!IsValidUtf8(raw)) {
            throw ImportError(where + "not UTF-8 text");
        }
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // " = " wins over a bare '=': "a=b = c" maps "a=b" to "c", while "a=b" maps "a" to "b".
        size_t eq = line.find(" = ");
        size_t width = 3;
        if (eq == std::string_view::npos) {
            eq = line.find('=');
            width = 1;
        }
        if (eq == std::string_view::npos) {
            throw ImportError(where + "no \"=\": each line reads IDENTITY = CANONICAL IDENTITY");
        }
        const std::string_view left = Trim(line.substr(0, eq));
        const std::string_view right = Trim(line.substr(eq + width));
        if (left.empty() || right.empty()) {
            throw ImportError(where + "an identity is missing on one side of \"=\"");
        }
        entries.push_back({std::string(left), std::string(right), number});
    }
    // Conflicts and cycles are checked only once every line has parsed.
    return Of(std::move(entries));
}

AliasTable AliasTable::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ImportError("cannot open " + path + ": " + std::strerror(errno));
    }
    std::string text;
    char buf[65536];
    // The condition also takes the last partial block, where read fails but gcount is above 0.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Checked after each append, so at most one block more than the limit is ever held.
        if (text.size() > kMaxAliasFile) {
            throw ImportError(path + ": larger than 256 MiB, which is no alias file");
        }
    }
    // bad() tells a read error from the end of file that also ends the loop.
    if (in.bad()) {
        throw ImportError("cannot read " + path);
    }
    try {
        return Parse(text);
    } catch (const ImportError& e) {
        throw ImportError(path + ": " + e.what());
    }
}

AliasTable AliasTable::Of(std::vector<Entry> entries) {
    AliasTable table;
    table.entries_ = std::move(entries);
    table.Resolve();
    return table;
}

void AliasTable::Resolve() {
    auto lineOf = [](const Entry& e) {
        return e.Line == 0 ? std::string("an entry") : "line " + std::to_string(e.Line);
    };
    // The first entry of each identity; a repeat must say the same.
    std::map<std::string_view, const Entry*, std::less<>> next;
    for (const Entry& e : entries_) {
        const auto [at, added] = next.emplace(e.Identity, &e);
        // A repeat with the same canonical identity is accepted and kept in entries_, so Text
        // writes it again.
        if (!added && at->second->Canonical != e.Canonical) {
            throw ImportError(lineOf(e) + ": " + e.Identity + " is " + at->second->Canonical +
                              " on " + lineOf(*at->second) + " already");
        }
    }
    resolved_.clear();
    // Example: with a = b and b = c, a's walk goes b, then c, which has no entry, so a resolves to
    // c. "a = a" is a cycle, since a is already in seen.
    for (const auto& [identity, first] : next) {
        std::vector<const Entry*> chain{first};
        std::set<std::string_view> seen{identity};
        std::string_view end = first->Canonical;
        for (auto step = next.find(end); step != next.end(); step = next.find(end)) {
            if (!seen.insert(end).second) {
                // The cycle proper: from the entry of the identity met again.
                std::string lines;
                bool in = false;
                for (const Entry* c : chain) {
                    in = in || c->Identity == end;
                    if (in) {
                        lines += (lines.empty() ? "" : ", ") + std::to_string(c->Line);
                    }
                }
                throw ImportError("the aliases go round in a cycle (lines " + lines + ")");
            }
            chain.push_back(step->second);
            end = step->second->Canonical;
        }
        resolved_.emplace(std::string(identity), std::string(end));
    }
}

std::string_view AliasTable::Canonical(std::string_view identity) const {
    const auto at = resolved_.find(identity);
    // An identity with no entry is its own canonical; the view then points into the caller's
    // string.
    return at == resolved_.end() ? identity : std::string_view(at->second);
}

std::vector<std::string>
AliasTable::Unknown(const std::function<bool(std::string_view)>& occurs) const {
    std::vector<std::string> unknown;
    std::set<std::string_view> told;
    for (const Entry& e : entries_) {
        // occurs runs first, so it is asked about every entry, repeats included; told keeps each
        // unknown identity to one report.
        if (!occurs(e.Identity) && told.insert(e.Identity).second) {
            unknown.push_back(e.Identity);
        }
    }
    return unknown;
}

std::string AliasTable::Text() const {
    std::string out;
    // A byte order mark that starts the first identity would be read as the file's: one more
    // goes before it.
    if (!entries_.empty() && entries_.front().Identity.rfind("\xEF\xBB\xBF", 0) == 0) {
        out = "\xEF\xBB\xBF";
    }
    for (const Entry& e : entries_) {
        out += e.Identity + " = " + e.Canonical + "\n";
    }
    return out;
}

std::vector<AliasSuggestion> SuggestAliases(const std::vector<std::string>& identities,
                                            const std::vector<std::string>& names,
                                            const AliasTable& current) {
    std::vector<AliasSuggestion> out;
    // Indexes already offered, so the local-part pass skips what the name pass took.
    std::set<size_t> suggested;
    std::map<std::string, size_t, std::less<>> firstOfName, firstOfLocal;
    // Lower-cases ASCII letters only; other bytes stay as they are.
    auto lower = [](std::string_view s) {
        std::string l(s);
        for (char& c : l) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        return l;
    };
    for (const AliasSuggestion::Why why :
         {AliasSuggestion::Why::SameName, AliasSuggestion::Why::SameLocalPart}) {
        auto& firsts = why == AliasSuggestion::Why::SameName ? firstOfName : firstOfLocal;
        for (size_t i = 0; i < identities.size(); ++i) {
            const std::string& id = identities[i];
            std::string key;
            if (why == AliasSuggestion::Why::SameName) {
                const std::string_view name = i < names.size() ? Trim(names[i]) : "";
                // A name equal to its identity says nothing about another identity.
                if (name.empty() || name == id) {
                    continue;
                }
                key = name;
            } else {
                const size_t at = id.find('@');
                // An '@' at the start leaves no local part to compare.
                if (at == 0 || at == std::string::npos) {
                    continue;
                }
                key = lower(id.substr(0, at));
            }
            const auto [first, added] = firsts.emplace(key, i);
            // The first identity with a key anchors its group and is never offered itself.
            // Example: "a@x" and "a@y", both named "Ann": the name pass offers "a@y" as "a@x"; the
            // local-part pass then finds index 1 in suggested.
            if (added || current.Canonical(id) != id ||
                current.Canonical(id) == current.Canonical(identities[first->second]) ||
                !suggested.insert(i).second) {
                continue;
            }
            out.push_back({id, identities[first->second], why});
        }
    }
    return out;
}

} // namespace veldramor
