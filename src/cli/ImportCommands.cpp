// The ids subcommand: which member each source identity of an import became.
#include "CliCommon.h"
#include "TableOutput.h"

#include <iostream>

namespace veldramor::cli {

// Maps each source identity of an imported input to its member ID, handle and channels. It refuses
// inputs whose IDs are already their own: a single battle parameter file is refused before it is
// opened, and a forum log after opening, by the last input format.
int CmdIds(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const char* const kUsage = "veldramor-cli ids FILE... [--sjis] [--format tsv|csv|json]";
    std::vector<std::string> files;
    bool sjis = false;
    TableFormat format = TableFormat::Tsv;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sjis") {
            sjis = true;
        } else if (a == "--format" && i + 1 < args.size()) {
            if (!ParseTableFormat(args[++i], format)) {
                err << "veldramor-cli: --format takes tsv, csv or json\nusage: " << kUsage << "\n";
                return kExitUsage;
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            err << "usage: " << kUsage << "\n";
            return kExitUsage;
        } else {
            files.push_back(a);
        }
    }
    // Both missing files and --sjis with JSON output end in usage errors, since JSON stays UTF-8.
    if (files.empty() || (sjis && format == TableFormat::Json)) {
        err << "usage: " << kUsage << "\n";
        return kExitUsage;
    }
    const std::string& file = files.front();
    Session session;
    // Only one parameter file whose options raise no refusal is stopped here. In any other case
    // OpenInput decides what to report.
    if (files.size() == 1 && InputKindOf(file) == InputKind::ParamFile &&
        InputOptionsRefusal(file).empty()) {
        err << "veldramor-cli: " << file
            << " is a battle parameter file: its member IDs are its own, there is nothing to map\n";
        return kExitError;
    }
    if (const int rc = OpenInput(files, session, "ids", err); rc != kExitOk) {
        return rc;
    }
    if (session.LastInputFormat() == InputFormat::Log) {
        err << "veldramor-cli: " << file
            << " is a forum log: its member IDs are its own, there is nothing to map\n";
        return kExitError;
    }
    const TextOut t(out, sjis);
    if (format == TableFormat::Json) {
        JsonDocument doc(out, "ids");
        doc.BeginArray("identities");
        for (const ImportIdentity& i : session.Identities()) {
            std::string channels = "[";
            for (const std::string& c : i.Channels) {
                // channels starts as "[", so a size greater than 1 means an item is already in.
                // Two channels give, for example, ["a", "b"].
                channels += (channels.size() > 1 ? ", " : "") + JsonString(c);
            }
            doc.Item(JsonObject()
                         .Text("identity", i.Source)
                         .Text("id", t.Log(i.ID))
                         .Text("handle", t.Log(i.Handle))
                         .Json("channels", channels + "]")
                         .Str());
        }
        doc.Finish();
        return out ? kExitOk : kExitError;
    }
    TableWriter table(t, format);
    // CSV gets captions. TSV without captions keeps the bare mapping for scripts.
    if (format != TableFormat::Tsv) {
        // Plain TSV is the mapping alone, one line per member.
        table.Header({t.Sys("identity"), t.Sys("ID"), t.Sys("handle"), t.Sys("channels")});
    }
    for (const ImportIdentity& i : session.Identities()) {
        std::string channels;
        for (const std::string& c : i.Channels) {
            // The channels are joined with commas and no spaces, for example "a,b".
            channels += (channels.empty() ? "" : ",") + c;
        }
        table.Row({sjis ? Utf8ToSjis(i.Source) : i.Source, i.ID, t.Log(i.Handle),
                   sjis ? Utf8ToSjis(channels) : channels});
    }
    return out ? kExitOk : kExitError;
}

} // namespace veldramor::cli
