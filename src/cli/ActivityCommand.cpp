// The activity subcommand and the options of every command that choose which messages an import
// reads: a period and the aliases of identities.
#include "CliCommon.h"
#include "TableOutput.h"
#include "import/Activity.h"
#include "import/Dates.h"

#include <iostream>

namespace veldramor::cli {

// Returns an empty string on success, after storing the parsed value in time. On failure it
// returns a message that names the option and quotes the text given, and time is left as it was.
std::string ParsePeriodEnd(const std::string& option, const std::string& text, int64_t& time) {
    const std::optional<int64_t> parsed = import::ParseIsoDate(text);
    if (!parsed) {
        return option +
               " takes a date (2024-01-31) or a date and time (2024-01-31T09:00, with Z "
               "or an offset such as +09:00; UTC without one), not \"" +
               text + "\"";
    }
    time = *parsed;
    return {};
}

// Removes each --since, --until and --aliases from args together with its value, and keeps the
// other arguments in their order for the command's own parser. Returns kExitUsage for a repeated
// option, a missing or empty value, a bad date or a start that is not before the end. Returns
// kExitError when the alias file cannot be read.
int TakeSelectionOptions(std::vector<std::string>& args, ImportOptions& options,
                         std::ostream& err) {
    std::optional<std::string> aliases;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--since" && a != "--until" && a != "--aliases") {
            continue;
        }
        // A repeat of --since or --until is found through the options' own fields, so a period end
        // already set in options before the call makes the first occurrence count as a repeat. For
        // aliases a local is used.
        const bool given = a == "--since"   ? options.Period.Since.has_value()
                           : a == "--until" ? options.Period.Until.has_value()
                                            : aliases.has_value();
        if (given) {
            err << "veldramor-cli: " << a << " given twice\n";
            return kExitUsage;
        }
        // An empty value is refused the same way as a missing one, so an empty string is never
        // handed to the date parser or used as a file name.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "veldramor-cli: " << a
                << (a == "--aliases" ? " takes a FILE of aliases" : " takes a DATE") << "\n";
            return kExitUsage;
        }
        if (a == "--aliases") {
            aliases = args[i + 1];
        } else {
            int64_t time = 0;
            if (const std::string why = ParsePeriodEnd(a, args[i + 1], time); !why.empty()) {
                err << "veldramor-cli: " << why << "\n";
                return kExitUsage;
            }
            (a == "--since" ? options.Period.Since : options.Period.Until) = time;
        }
        // Erasing the pair and stepping i back makes the loop look next at whatever moved into
        // slot i. Example: {"a","--since","2024-01-01","b"} at i=1 becomes {"a","b"}, i goes to 0,
        // and the next pass sees "b". At i=0 the unsigned decrement wraps and the ++i brings it
        // back to 0.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    // Equal ends are refused as well. A period with only one end passes.
    if (options.Period.Since && options.Period.Until &&
        *options.Period.Since >= *options.Period.Until) {
        err << "veldramor-cli: --since must come before --until\n";
        return kExitUsage;
    }
    // The alias file is read only after every option has been checked, so usage errors come out
    // before any file is opened. A failed read is kExitError, not a usage error.
    if (aliases) {
        try {
            options.Aliases = AliasTable::Read(*aliases);
        } catch (const ImportError& e) {
            err << "veldramor-cli: --aliases: " << e.what() << "\n";
            return kExitError;
        }
    }
    return kExitOk;
}

int CmdActivity(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const char* const kUsage = "veldramor-cli activity FILE... [--by day|week|month] "
                                      "[--top N] [--sjis] [--format tsv|csv|json]";
    std::optional<std::string> byText, topText, formatText;
    bool sjis = false;
    std::vector<std::string> files;
    const std::string why =
        ParseArgs(args, {{"--by", &byText}, {"--top", &topText}, {"--format", &formatText}},
                  {{"--sjis", &sjis}}, files, {});
    const std::optional<ActivityBy> by = ActivityByFromName(byText.value_or("day"));
    uint64_t top = 0;
    TableFormat format = TableFormat::Tsv;
    // The whole refusal and its message are chosen in one expression: the first failing test
    // decides the text. --sjis is refused together with JSON output.
    if (!why.empty() || !by || (topText && !ParseWhole(*topText, 1, 1000000, top)) ||
        (formatText && !ParseTableFormat(*formatText, format)) ||
        (sjis && format == TableFormat::Json)) {
        err << "veldramor-cli activity: "
            << (!why.empty() ? why
                : !by        ? "--by takes day, week or month"
                : topText && top == 0
                    ? "--top takes a number of members from 1 to 1000000"
                    : (sjis && format == TableFormat::Json ? "--sjis is not for JSON"
                                                           : "--format takes tsv, csv or json"))
            << "\nusage: " << kUsage << "\n";
        return kExitUsage;
    }
    // A lone battle parameter file gets its own message here, before anything is read. Every other
    // input is left for OpenInput to open or refuse.
    const std::string& file = files.front();
    if (files.size() == 1 && InputKindOf(file) == InputKind::ParamFile &&
        InputOptionsRefusal(file).empty()) {
        err << "veldramor-cli: " << file
            << " is a battle parameter file: it holds no messages, so no activity\n";
        return kExitError;
    }
    Session session;
    // This is set before OpenInput so that the records read from the input are kept for Activity
    // to count.
    session.SetKeepRecords(true);
    if (const int rc = OpenInput(files, session, "activity", err); rc != kExitOk) {
        return rc;
    }
    // Activity groups messages into periods by date, and log articles carry none.
    if (session.LastInputFormat() == InputFormat::Log) {
        err << "veldramor-cli: " << file << " is a forum log: its articles have no dates\n";
        return kExitError;
    }
    // Without --top, top stays 0.
    const std::vector<ActivityRow> rows = session.Activity(*by, static_cast<size_t>(top));
    const TextOut t(out, sjis);
    if (format == TableFormat::Json) {
        JsonDocument doc(out, "activity");
        // This echoes the --by text with the same "day" default that was used to pick the
        // grouping.
        doc.Member("by", "\"" + byText.value_or("day") + "\"");
        doc.BeginArray("rows");
        for (const ActivityRow& r : rows) {
            doc.Item(JsonObject()
                         .Text("period", r.Period)
                         .Text("id", r.ID)
                         .Text("handle", t.Log(r.Handle))
                         .Number("messages", r.Messages)
                         .Number("bytes", r.Bytes)
                         .Str());
        }
        doc.Finish();
        // The exit code follows the stream state, so a write that failed part way (a full disk, a
        // closed pipe) gives kExitError even though rows were written.
        return out ? kExitOk : kExitError;
    }
    TableWriter table(t, format);
    table.Header(
        {t.Sys("period"), t.Sys("ID"), t.Sys("handle"), t.Sys("messages"), t.Sys("bytes")});
    for (const ActivityRow& r : rows) {
        table.Row(
            {r.Period, r.ID, t.Log(r.Handle), std::to_string(r.Messages), std::to_string(r.Bytes)});
    }
    return out ? kExitOk : kExitError;
}

} // namespace veldramor::cli
