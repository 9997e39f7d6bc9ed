// The analysis subcommands: the member tables (stats, warriors), targets and save.
#include "CliCommon.h"

#include "TableOutput.h"
#include "app/Tables.h"

#include <array>
#include <iostream>
#include <span>
#include <string_view>

namespace veldramor::cli {

namespace {

// Values holds the positional arguments in the order given: the FILEs, then any further
// positionals that the command takes from the end.
struct TableArgs {
    std::vector<std::string> Values;
    bool Sjis = false;
    TableFormat Format = TableFormat::Tsv;
};

// Parses "FILE... [--sjis] [--format tsv|csv|json]" and the given number of further positional
// arguments after the FILEs.
bool ParseArgs(const std::vector<std::string>& args, size_t positional, TableArgs& a,
               std::ostream& err, const std::string& usage) {
    bool formatGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--sjis") {
            a.Sjis = true;
        } else if (arg == "--format") {
            // One test covers a second --format, a missing value and an unknown name, and all
            // three get the same message.
            if (formatGiven || i + 1 >= args.size() || !ParseTableFormat(args[i + 1], a.Format)) {
                err << "veldramor-cli: --format takes tsv, csv or json, once\nusage: " << usage
                    << "\n";
                return false;
            }
            formatGiven = true;
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            err << "veldramor-cli: unknown option " << arg << "\nusage: " << usage << "\n";
            return false;
        } else {
            a.Values.push_back(arg);
        }
    }
    if (a.Format == TableFormat::Json && a.Sjis) {
        err << "veldramor-cli: JSON is always UTF-8; --sjis does not go with --format json\n";
        return false;
    }
    // At least one FILE is needed beyond the further positionals. For targets (positional 1),
    // {"log.txt","ABC"} passes and {"ABC"} alone is a usage error.
    if (a.Values.size() < positional + 1) {
        err << "usage: " << usage << "\n";
        return false;
    }
    return true;
}

// Builds the usage line from the command, the --sjis option and the shared kFormatOption text.
std::string UsageOf(const std::string& command) {
    return "veldramor-cli " + command + " [--sjis] " + std::string(kFormatOption);
}

// A table of the core: the captions, then one row per item, the ID and handle columns converted
// from Shift-JIS as the output asks.
void Captions(TableWriter& w, const TextOut& t, std::span<const TableColumn> columns) {
    std::vector<std::string> out;
    for (const TableColumn& c : columns) {
        out.push_back(t.Sys(c.Caption));
    }
    w.Header(out);
}

void Cells(TableWriter& w, const TextOut& t, std::span<const std::string> row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size(); ++i) {
        // Only the first two cells (ID and handle) go through the log conversion, and counts and
        // parameters pass unchanged. Each key array below starts with id and handle, matching
        // this.
        cells.push_back(i < 2 ? t.Log(row[i]) : row[i]);
    }
    w.Row(cells);
}

// The JSON keys of the tables' columns, in column order.
constexpr std::array<std::string_view, StatCol::Count> kStatisticsKeys = {"id",
                                                                          "handle",
                                                                          "posts",
                                                                          "post_bytes",
                                                                          "root_posts",
                                                                          "root_post_bytes",
                                                                          "comments_received",
                                                                          "comment_bytes_received",
                                                                          "comment_targets"};
// JsonRow pairs keys with cells by index, so each key array must follow its table's column order.
constexpr std::array<std::string_view, WarriorCol::Count> kWarriorKeys = {
    "id", "handle", "vitality", "armament", "destructive_power", "retaliation", "defence"};
constexpr std::array<std::string_view, CoefCol::Count> kCoefKeys = {"id", "handle", "coefficient_1",
                                                                    "coefficient_2"};

// A row of a table of the core as a JSON object: the ID and handle as UTF-8 text, the counts and
// parameters as numbers.
JsonObject JsonRow(const TextOut& t, std::span<const TableColumn> columns,
                   std::span<const std::string_view> keys, std::span<const std::string> row) {
    JsonObject o;
    for (size_t i = 0; i < row.size(); ++i) {
        // Each column's Number() decides whether its cell is written as a JSON number or as
        // converted text. Columns, keys and the row are indexed in parallel, so the row may not be
        // longer than either of the others.
        if (columns[i].Number()) {
            o.Number(keys[i], row[i]);
        } else {
            o.Text(keys[i], t.Log(row[i]));
        }
    }
    return o;
}

// Turns a row function that returns a fixed-size array into one that returns a vector. This lets
// both member tables fit the single function-pointer type of MemberTable.Cells.
template <size_t N, std::array<std::string, N> (*RowCells)(const Member&)>
std::vector<std::string> MemberCells(const Member& member) {
    const std::array<std::string, N> cells = RowCells(member);
    return {cells.begin(), cells.end()};
}

} // namespace

// Everything CmdMemberTable needs to print one kind of member table: the columns, their JSON keys,
// the name of the JSON array and the function that builds a row.
struct MemberTable {
    std::span<const TableColumn> Columns;
    // The JSON keys of the columns, and the key of the array of rows.
    std::span<const std::string_view> Keys;
    std::string_view JsonArray;
    std::vector<std::string> (*Cells)(const Member&);
};

// A function-local static, built on the first call; every call returns that same object.
const MemberTable& StatisticsTable() {
    static const MemberTable table{StatisticsColumns(), kStatisticsKeys, "members",
                                   MemberCells<StatCol::Count, StatisticsRowCells>};
    return table;
}

const MemberTable& WarriorTable() {
    static const MemberTable table{WarriorColumns(), kWarriorKeys, "warriors",
                                   MemberCells<WarriorCol::Count, WarriorRowCells>};
    return table;
}

// Takes FILEs only (no further positionals). It prints one row per member in the session's member
// order, as JSON objects or as a TSV/CSV table with captions.
int CmdMemberTable(const MemberTable& table, std::string_view command, const CommandArgs& args,
                   std::ostream& out, std::ostream& err) {
    TableArgs a;
    if (!ParseArgs(args, 0, a, err, UsageOf(std::string(command) + " FILE..."))) {
        return kExitUsage;
    }
    Session session;
    if (const int rc = OpenInput(a.Values, session, command, err); rc != kExitOk) {
        return rc;
    }
    const MemberList& members = session.Members();
    const TextOut t(out, a.Sjis);
    if (a.Format == TableFormat::Json) {
        JsonDocument doc(out, command);
        doc.BeginArray(table.JsonArray);
        for (const auto& m : members) {
            // Each member's cells are built once and turned into a JSON object, with numeric
            // columns as numbers.
            doc.Item(JsonRow(t, table.Columns, table.Keys, table.Cells(*m)).Str());
        }
        doc.Finish();
        return out ? kExitOk : kExitError;
    }
    TableWriter w(t, a.Format);
    Captions(w, t, table.Columns);
    for (const auto& m : members) {
        Cells(w, t, table.Cells(*m));
    }
    return out ? kExitOk : kExitError;
}

// The last positional value is the member's ID and the rest are the input files. Prints one row
// per entry of that member's SayList.
int CmdTargets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TableArgs a;
    if (!ParseArgs(args, 1, a, err, UsageOf("targets FILE... ID"))) {
        return kExitUsage;
    }
    // The ID is copied before pop_back removes its element; a reference here would dangle.
    const std::string id = a.Values.back();
    a.Values.pop_back();
    Session session;
    if (const int rc = OpenInput(a.Values, session, "targets", err); rc != kExitOk) {
        return rc;
    }
    const MemberList& members = session.Members();
    // FindMember stores the member's position in index when it finds the ID.
    int index = 0;
    if (!FindMember(members, id, index)) {
        err << "veldramor-cli: " << id << " is not a member\n";
        return kExitError;
    }
    const Member& member = *members[static_cast<size_t>(index)];
    const TextOut t(out, a.Sjis);
    if (a.Format == TableFormat::Json) {
        JsonDocument doc(out, "targets");
        doc.Member(
            "member",
            JsonObject().Text("id", t.Log(member.ID)).Text("handle", t.Log(member.Handle)).Str());
        doc.BeginArray("targets");
        for (const auto& s : member.SayList) {
            const auto cells = CoefRowCells(s, members);
            JsonObject row;
            row.Text(kCoefKeys[CoefCol::ID], t.Log(cells[CoefCol::ID]));
            // A target that is not a member has no handle (the tables show "--").
            int target = 0;
            if (FindMember(members, s.ID, target)) {
                row.Text(kCoefKeys[CoefCol::Handle], t.Log(cells[CoefCol::Handle]));
            } else {
                row.Null(kCoefKeys[CoefCol::Handle]);
            }
            // Both coefficients are written as JSON numbers, taken from the same cells the table
            // output uses.
            row.Number(kCoefKeys[CoefCol::Coef1], cells[CoefCol::Coef1])
                .Number(kCoefKeys[CoefCol::Coef2], cells[CoefCol::Coef2]);
            doc.Item(row.Str());
        }
        doc.Finish();
        return out ? kExitOk : kExitError;
    }
    TableWriter w(t, a.Format);
    Captions(w, t, CoefColumns());
    for (const auto& s : member.SayList) {
        Cells(w, t, CoefRowCells(s, members));
    }
    return out ? kExitOk : kExitError;
}

// Nothing is written to out: the result goes only to the OUT file, and messages go to err.
int CmdSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    (void)out;
    TableArgs a;
    const bool parsed = ParseArgs(args, 1, a, err, "veldramor-cli save FILE... OUT");
    // The save refuses --sjis and any format other than the default TSV; an explicit --format tsv
    // still passes. When ParseArgs failed it has already written its message, so the usage line is
    // added only when it passed.
    if (!parsed || a.Sjis || a.Format != TableFormat::Tsv) {
        if (parsed) {
            err << "usage: veldramor-cli save FILE... OUT\n";
        }
        return kExitUsage;
    }
    // Copied before pop_back for the same reason as in targets.
    const std::string target = a.Values.back();
    a.Values.pop_back();
    if (target.empty()) {
        err << "veldramor-cli save: OUT is an empty file name\nusage: veldramor-cli save FILE... "
               "OUT\n";
        return kExitUsage;
    }
    // OUT is marked as written (true) and every FILE as read, so OutputClash can refuse an OUT
    // that names one of the inputs.
    std::vector<CommandFile> named = {{"OUT", target, true}};
    for (const std::string& file : a.Values) {
        named.push_back({"FILE", file, false});
    }
    if (const std::string clash = OutputClash(named); !clash.empty()) {
        err << "veldramor-cli save: " << clash << "\nusage: veldramor-cli save FILE... OUT\n";
        return kExitUsage;
    }
    Session session;
    // A battle parameter file loads as one, so that its members are what the save writes.
    if (const int rc = OpenInput(a.Values, session, "save", err); rc != kExitOk) {
        return rc;
    }
    std::string reason;
    // SaveParams reports through reason why the write failed, and that reason is passed on in the
    // message.
    if (!session.SaveParams(target, &reason)) {
        // The window says 戦闘パラメータの保存が失敗しました。; the command line speaks English.
        err << "veldramor-cli save: cannot write the battle parameter file " << target << ": "
            << reason << "\n";
        return kExitError;
    }
    return kExitOk;
}

} // namespace veldramor::cli
