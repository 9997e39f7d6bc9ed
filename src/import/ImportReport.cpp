/*
 * Counts the issues an import met, keeps their first cases and writes them out as a one-line
 * summary or a JSON object. kTexts gives each issue its report name and wording, looked up by the
 * issue's numeric value, and KindOf sorts issues into skips, fallbacks and damage by their place
 * in the enum. Add records one case from a reader and Merge folds in the report of another input.
 * Both update Counts in full but keep at most kMaxCases cases and stops. ImportReportSummary and
 * ImportReportJson only read a finished report.
 */
#include "import/ImportReport.h"

#include <algorithm>

#include <cstdio>

namespace veldramor {

namespace {

// name is the issue's key in the JSON counts and cases; a skip's phrase follows its count
// unchanged, so only fallbacks fill many.
struct IssueText {
    std::string_view name;
    // For a skip: "without a sender" (after the count). For a fallback: the singular and plural
    // phrases, "sender taken from the separator line".
    std::string_view one;
    std::string_view many;
};

// Indexed by static_cast<size_t>(ImportIssue), so the rows must keep the enum's order and count.
// Damage has no phrases because the summary words stops on its own.
constexpr std::array<IssueText, kImportIssueCount> kTexts{{
    {"no-sender", "without a sender", ""},
    {"no-id", "without an id", ""},
    {"duplicate-id", "with an id used before", ""},
    {"bad-size", "with a size that is no whole number", ""},
    {"field-count", "with another number of fields than the header", ""},
    {"not-utf8", "not UTF-8 text", ""},
    {"not-a-post", "not a post line", ""},
    {"not-an-object", "not a readable JSON object", ""},
    {"not-a-message", "not a readable mail message", ""},
    {"too-large", "too large", ""},
    {"system-message", "system messages", ""},
    {"sender-from-sender", "sender taken from Sender:", "senders taken from Sender:"},
    {"sender-from-reply-to", "sender taken from Reply-To:", "senders taken from Reply-To:"},
    {"sender-from-separator", "sender taken from the separator line",
     "senders taken from the separator line"},
    {"raw-encoded-word", "name with a malformed encoded word kept as it stands",
     "names with a malformed encoded word kept as they stand"},
    {"unknown-charset", "name in an unknown charset read as Latin-1",
     "names in an unknown charset read as Latin-1"},
    {"no-date", "message without a readable date", "messages without a readable date"},
    {"damage", "", ""},
}};

// 12345 as "12,345".
std::string Grouped(uint64_t n) {
    // Inserts a comma every three digits from the right: "1234567" gets one at 4, giving
    // "1234,567", then one at 1, giving "1,234,567"; the loop ends once three or fewer digits
    // lead.
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// A JSON string of a text that may not be UTF-8: bytes outside valid sequences become U+FFFD.
void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    // i advances by one byte for ASCII or an invalid byte, and by the whole sequence for a valid
    // one.
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // Sequence length from the lead byte: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
        // continuation byte or 0xF8 and above gives 0 and is invalid.
        const size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= s.size();
        // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2, 0x0F for 3, 0x07 for 4.
        uint32_t cp = valid ? (c & (0x7Fu >> len)) : 0;
        for (size_t k = 1; valid && k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            valid = (t & 0xC0) == 0x80;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        // Rejects code points past U+10FFFF, surrogates and overlong forms. C0 80 decodes to 0,
        // below 0x80, so it fails.
        valid = valid && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
                cp >= (len == 2   ? 0x80u
                       : len == 3 ? 0x800u
                                  : 0x10000u);
        if (valid) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // The UTF-8 bytes of U+FFFD. Only one byte is consumed, so in C0 80 the following 0x80
            // becomes a second replacement.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

// Writes one case as a single-line object; its kind comes from KindOf, not from the case.
void AppendCase(std::string& out, const ImportCase& c) {
    out += "{\"reason\": ";
    AppendJsonString(out, ImportIssueName(c.Issue));
    out += ", \"kind\": ";
    const ImportIssueKind kind = KindOf(c.Issue);
    AppendJsonString(out, kind == ImportIssueKind::Skip       ? "skip"
                          : kind == ImportIssueKind::Fallback ? "fallback"
                                                              : "damage");
    out += ", \"file\": ";
    AppendJsonString(out, c.File);
    out += ", \"message\": " + std::to_string(c.Message) +
           ", \"offset\": " + std::to_string(c.Offset) + ", \"text\": ";
    AppendJsonString(out, c.Text);
    out += "}";
}

} // namespace

// Depends on enum order: every issue before SenderField is a skip, and every one from SenderField
// up to Damage is a fallback.
ImportIssueKind KindOf(ImportIssue issue) {
    if (issue == ImportIssue::Damage) {
        return ImportIssueKind::Damage;
    }
    return issue >= ImportIssue::SenderField ? ImportIssueKind::Fallback : ImportIssueKind::Skip;
}

std::string_view ImportIssueName(ImportIssue issue) {
    return kTexts[static_cast<size_t>(issue)].name;
}

// Every issue fails a strict import except these four.
bool FailsStrict(ImportIssue issue) {
    return issue != ImportIssue::RawEncodedWord && issue != ImportIssue::UnknownCharset &&
           issue != ImportIssue::SystemMessage && issue != ImportIssue::NoDate;
}

void ImportReport::AddReplyRule(const std::string& rule) {
    // A linear search keeps each rule once, in order of first use; the list stays short.
    if (std::find(ReplyRules.begin(), ReplyRules.end(), rule) == ReplyRules.end()) {
        ReplyRules.push_back(rule);
    }
}

bool ImportReport::NamesReplyRules() const {
    // True when any rule differs from "links"; false for an empty list.
    return std::any_of(ReplyRules.begin(), ReplyRules.end(),
                       [](const std::string& r) { return r != "links"; });
}

void ImportReport::Add(ImportCase c) {
    // Counts every case, also those past the caps.
    ++Counts[static_cast<size_t>(c.Issue)];
    // Damage is copied into Stops before the case is moved into Cases. Each list has its own cap,
    // so a stop can be missing from a full Cases.
    if (c.Issue == ImportIssue::Damage && Stops.size() < kMaxCases) {
        Stops.push_back(c);
    }
    if (Cases.size() < kMaxCases) {
        Cases.push_back(std::move(c));
    }
}

// Sums the counts of skip issues; damage counts toward neither this nor FallenBack.
uint64_t ImportReport::Skipped() const {
    uint64_t n = 0;
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        n += KindOf(static_cast<ImportIssue>(i)) == ImportIssueKind::Skip ? Counts[i] : 0;
    }
    return n;
}

uint64_t ImportReport::FallenBack() const {
    uint64_t n = 0;
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        n += KindOf(static_cast<ImportIssue>(i)) == ImportIssueKind::Fallback ? Counts[i] : 0;
    }
    return n;
}

// Only the issue counts and unknown aliases matter here; OutsidePeriod, Channels and ReplyRules
// are not looked at.
bool ImportReport::Eventful() const {
    for (const uint64_t n : Counts) {
        if (n != 0) {
            return true;
        }
    }
    return !UnknownAliases.empty();
}

// Counts add in full. Cases and stops are appended only while under kMaxCases, so this report's
// own cases come first. Aliases are appended as given.
void ImportReport::Merge(const ImportReport& other) {
    Messages += other.Messages;
    OutsidePeriod += other.OutsidePeriod;
    UnknownAliases.insert(UnknownAliases.end(), other.UnknownAliases.begin(),
                          other.UnknownAliases.end());
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        Counts[i] += other.Counts[i];
    }
    for (const ImportCase& c : other.Cases) {
        if (Cases.size() >= kMaxCases) {
            break;
        }
        Cases.push_back(c);
    }
    for (const ImportCase& c : other.Stops) {
        if (Stops.size() >= kMaxCases) {
            break;
        }
        Stops.push_back(c);
    }
    // Channels are joined by name, adding message counts; a name new to this report goes last,
    // keeping the order of first appearance.
    for (const auto& channel : other.Channels) {
        const auto known = std::find_if(Channels.begin(), Channels.end(),
                                        [&](const auto& c) { return c.first == channel.first; });
        if (known == Channels.end()) {
            Channels.push_back(channel);
        } else {
            known->second += channel.second;
        }
    }
    // Goes through AddReplyRule so each rule stays listed once.
    for (const std::string& rule : other.ReplyRules) {
        AddReplyRule(rule);
    }
}

std::string ImportReportSummary(const ImportReport& report) {
    // One message reads "read 1 message"; 12345 reads "read 12,345 messages".
    std::string text =
        "read " + Grouped(report.Messages) + (report.Messages == 1 ? " message" : " messages");
    // The parenthesised skip list follows enum order and names only the reasons with a nonzero
    // count.
    if (const uint64_t skipped = report.Skipped(); skipped > 0) {
        text += "; skipped " + Grouped(skipped) + " (";
        bool first = true;
        for (size_t i = 0; i < kImportIssueCount; ++i) {
            if (KindOf(static_cast<ImportIssue>(i)) != ImportIssueKind::Skip ||
                report.Counts[i] == 0) {
                continue;
            }
            text +=
                (first ? "" : ", ") + Grouped(report.Counts[i]) + " " + std::string(kTexts[i].one);
            first = false;
        }
        text += ")";
    }
    // Each fallback gets its own clause, with the singular phrase for a count of 1.
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        if (KindOf(static_cast<ImportIssue>(i)) != ImportIssueKind::Fallback ||
            report.Counts[i] == 0) {
            continue;
        }
        text += "; " + Grouped(report.Counts[i]) + " " +
                std::string(report.Counts[i] == 1 ? kTexts[i].one : kTexts[i].many);
    }
    if (report.OutsidePeriod > 0) {
        text += "; left out " + Grouped(report.OutsidePeriod) + " outside the period";
    }
    if (!report.UnknownAliases.empty()) {
        // Names only the first unknown alias; ", ...)" shows that more follow.
        text += "; the aliases name " + Grouped(report.UnknownAliases.size()) +
                (report.UnknownAliases.size() == 1 ? " identity" : " identities") +
                " the input does not hold (" + report.UnknownAliases.front() +
                (report.UnknownAliases.size() > 1 ? ", ...)" : ")");
    }
    // A line, however many inputs were damaged: the first few, then their number.
    constexpr size_t kNamedStops = 3;
    // Names at most three stops, from the kept list.
    for (size_t i = 0; i < std::min(report.Stops.size(), kNamedStops); ++i) {
        text += "; the reading of " + report.Stops[i].File +
                " stopped at damage: " + report.Stops[i].Text;
    }
    // The remainder comes from the full damage count, not from Stops. With 5 damages, 3 are named
    // and "2 more readings stopped at damage" is added.
    if (const uint64_t stops = report.Count(ImportIssue::Damage); stops > kNamedStops) {
        const uint64_t more = stops - kNamedStops;
        text += "; " + Grouped(more) + (more == 1 ? " more reading" : " more readings") +
                " stopped at damage";
    }
    // Once any rule is not links, every rule used is listed, links included.
    if (report.NamesReplyRules()) {
        text += "; replies: ";
        for (size_t i = 0; i < report.ReplyRules.size(); ++i) {
            text += (i > 0 ? ", " : "") + report.ReplyRules[i];
        }
    }
    return text;
}

// Top-level keys are written in a fixed order, one per line, starting with the summary as a JSON
// string.
std::string ImportReportJson(const ImportReport& report) {
    std::string out = "{\n  \"summary\": ";
    AppendJsonString(out, ImportReportSummary(report));
    out += ",\n  \"messages\": " + std::to_string(report.Messages) +
           ",\n  \"skipped\": " + std::to_string(report.Skipped()) +
           ",\n  \"fallbacks\": " + std::to_string(report.FallenBack()) +
           ",\n  \"outside_period\": " + std::to_string(report.OutsidePeriod) +
           ",\n  \"unknown_aliases\": [";
    for (size_t i = 0; i < report.UnknownAliases.size(); ++i) {
        out += i == 0 ? "" : ", ";
        AppendJsonString(out, report.UnknownAliases[i]);
    }
    out += "],\n  \"counts\": {";
    bool first = true;
    // Only reasons with a nonzero count appear, keyed by their report name.
    for (size_t i = 0; i < kImportIssueCount; ++i) {
        if (report.Counts[i] == 0) {
            continue;
        }
        out += first ? "" : ", ";
        AppendJsonString(out, kTexts[i].name);
        out += ": " + std::to_string(report.Counts[i]);
        first = false;
    }
    out += "},\n  \"stops\": [";
    // Each stop, case and channel goes on a line of its own; an empty array stays "[]" on the
    // key's line.
    for (size_t i = 0; i < report.Stops.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        AppendCase(out, report.Stops[i]);
    }
    out += report.Stops.empty() ? "]" : "\n  ]";
    out += ",\n  \"replies\": [";
    for (size_t i = 0; i < report.ReplyRules.size(); ++i) {
        out += i == 0 ? "" : ", ";
        AppendJsonString(out, report.ReplyRules[i]);
    }
    out += "]";
    out += ",\n  \"cases\": [";
    for (size_t i = 0; i < report.Cases.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        AppendCase(out, report.Cases[i]);
    }
    out += report.Cases.empty() ? "]" : "\n  ]";
    out += ",\n  \"channels\": [";
    for (size_t i = 0; i < report.Channels.size(); ++i) {
        // Each channel becomes an object of its name and its message count.
        out += i == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
        AppendJsonString(out, report.Channels[i].first);
        out += ", \"messages\": " + std::to_string(report.Channels[i].second) + "}";
    }
    out += report.Channels.empty() ? "]" : "\n  ]";
    out += "\n}\n";
    return out;
}

} // namespace veldramor
