// The JSON documents of the command line, read back by a JSON parser: every command's keys and
// the types of their values (one table), the values against the TSV tables of the same run, and
// the places where there is no value.
#include "CliCommon.h"
#include "CliTestSupport.h"
#include "SjisText.h"
#include "TextLines.h"
#include "warrior/ParamFile.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace veldramor::cli;

namespace {

using vdtest::Call;
using vdtest::Command;
using vdtest::Result;
using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// A parsed document; its elements live as long as it does.
class Json {
public:
    // Copies the output into a simdjson::padded_string, which simdjson requires for parsing, and
    // keeps the parse error instead of throwing. Callers therefore check Ok() before reading any
    // element.
    explicit Json(const std::string& text) : text_(text) {
        error_ = parser_.parse(text_).get(root_);
    }
    bool Ok() const { return error_ == simdjson::SUCCESS; }
    std::string Error() const { return simdjson::error_message(error_); }
    Element Root() const { return root_; }
    // value() throws a simdjson_error when the key is missing or the root is not an object. That
    // throw fails the running test, so a lookup needs no separate check that the key exists.
    Element operator[](std::string_view key) const { return root_[key].value(); }

private:
    // Elements handed out by Root() and operator[] refer to the parser's storage, so they are
    // valid only while this Json lives. A temporary such as Json(r.out) is fit only for a check on
    // the same line.
    simdjson::padded_string text_;
    simdjson::dom::parser parser_;
    Element root_;
    // Overwritten by the constructor's parse; root_ is meaningful only when this ends up as
    // SUCCESS.
    simdjson::error_code error_ = simdjson::SUCCESS;
};

// The type of a value as the schema names it: text, integer (a number without a point), number
// (with one), bool, null, array, object.
std::string TypeOf(Element e) {
    // A number with a point is parsed as DOUBLE and one without as INT64 or UINT64: 1 gives
    // "integer", 1.0 gives "number". OBJECT breaks out to the final return, so the function
    // returns a name on every path.
    switch (e.type()) {
    case Type::STRING:
        return "text";
    case Type::INT64:
    case Type::UINT64:
        return "integer";
    case Type::DOUBLE:
        return "number";
    case Type::BOOL:
        return "bool";
    case Type::NULL_VALUE:
        return "null";
    case Type::ARRAY:
        return "array";
    case Type::OBJECT:
        break;
    }
    return "object";
}

// Whether the value is of one of the types "a|b|..."; "number" takes an integer too.
bool OfType(Element e, const std::string& types) {
    // Both sides are wrapped in bars, so a type matches only a whole alternative. "integer" is
    // found in "|integer|null|" but not in "|integers|". The second test lets an integer stand
    // where "number" is allowed: 5 passes "number|null". A 5.0 never passes "integer", because
    // "double" is not in the list.
    std::string t = TypeOf(e);
    const std::string wanted = "|" + types + "|";
    return wanted.find("|" + t + "|") != std::string::npos ||
           (t == "integer" && wanted.find("|number|") != std::string::npos);
}

// Brings any numeric element to a double, so JSON 2 and 2.0 compare equal against a TSV cell. The
// default branch converts a DOUBLE; callers pass only numeric elements.
double NumberOf(Element e) {
    switch (e.type()) {
    case Type::INT64:
        return static_cast<double>(int64_t(e));
    case Type::UINT64:
        return static_cast<double>(uint64_t(e));
    default:
        return double(e);
    }
}

// The value of a key; a missing key throws, which fails the test.
Element At(Element e, std::string_view key) {
    return e[key].value();
}

// Keys come back in document order, and a repeated key appears twice. Comparing this list with the
// schema's therefore catches missing, extra, reordered and duplicated keys in one check.
std::vector<std::string> KeysOf(simdjson::dom::object o) {
    std::vector<std::string> keys;
    for (const simdjson::dom::key_value_pair field : o) {
        keys.emplace_back(field.key);
    }
    return keys;
}

// An empty Name marks the type of an array's items when those items are not objects, as in the
// battle schemas' {"", "text"} for "messages".
struct Key {
    std::string Name;
    std::string Types; // "text", "integer|null", ...
};
using Keys = std::vector<Key>;

// The keys an object must have, in their order, each with a value of its types. Where a key has
// its own keys in `inner` (an object, or an array whose items are objects; "" for items that are
// not), those are checked as well, and an array there must have items, so that they are checked.
void CheckObject(Element e, const Keys& keys, const std::map<std::string, Keys>& inner,
                 const std::string& where) {
    // ASSERT_* returns only from this call, so a nested object that is not an object stops its own
    // check while the caller goes on with the next key.
    ASSERT_EQ(e.type(), Type::OBJECT) << where;
    std::vector<std::string> names;
    for (const Key& k : keys) {
        names.push_back(k.Name);
    }
    // One ordered comparison; a key that is absent then makes the lookup below fail, and the loop
    // skips it rather than failing a second time.
    EXPECT_EQ(KeysOf(e), names) << where;
    for (const Key& k : keys) {
        Element value;
        if (e[k.Name].get(value) != simdjson::SUCCESS) {
            continue; // reported above
        }
        EXPECT_TRUE(OfType(value, k.Types))
            << where << "." << k.Name << " is " << TypeOf(value) << ", not " << k.Types;
        const auto sub = inner.find(k.Name);
        if (sub == inner.end()) {
            continue;
        }
        // Only objects and arrays are descended into. A value of another type, such as a null,
        // gets its type check above and nothing more.
        if (value.type() == Type::OBJECT) {
            // The map passed down is empty, so a schema describes at most one level below the
            // top-level keys.
            CheckObject(value, sub->second, {}, where + "." + k.Name);
        } else if (value.type() == Type::ARRAY) {
            const simdjson::dom::array items = value;
            // An empty array would leave its items unchecked, so the schema's runs must produce at
            // least one item for every key listed in `inner`.
            EXPECT_GT(items.size(), 0u) << where << "." << k.Name << " has no items to check";
            size_t i = 0;
            for (const Element item : items) {
                const std::string at = where + "." + k.Name + "[" + std::to_string(i++) + "]";
                // A single unnamed Key means plain items: each one is checked only for its type,
                // and is not read as an object.
                if (sub->second.size() == 1 && sub->second[0].Name.empty()) {
                    EXPECT_TRUE(OfType(item, sub->second[0].Types)) << at;
                } else {
                    CheckObject(item, sub->second, {}, at);
                }
            }
        }
    }
}

// The rows of a TSV table, captions first.
std::vector<std::vector<std::string>> Cells(const std::vector<std::string>& lines) {
    // Each tab starts a new cell, and the text after the last tab is always pushed. "a\tb\t" gives
    // {"a", "b", ""}, and a line with no tab gives one cell holding the whole line.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            cells.push_back(line.substr(start, tab - start));
        }
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

// A JSON value against the TSV cell it stands for: text for text, the same number for a number,
// null for "-".
void ExpectSameValue(Element value, const std::string& cell, const std::string& where) {
    // Text must equal the cell exactly, so a JSON string "-" matches only a "-" cell. Only a null
    // stands for the "-" placeholder.
    switch (value.type()) {
    case Type::STRING:
        EXPECT_EQ(std::string_view(value), cell) << where;
        break;
    case Type::NULL_VALUE:
        EXPECT_EQ(cell, "-") << where;
        break;
    case Type::INT64:
    case Type::UINT64:
    case Type::DOUBLE:
        // strtod reads the cell's leading number: "5000.00" gives 5000.0, which equals JSON
        // 5000.00. strtod("-") yields 0, so the EXPECT_NE below stops a JSON 0 from passing
        // against a "-" cell.
        EXPECT_EQ(NumberOf(value), std::strtod(cell.c_str(), nullptr)) << where << ": " << cell;
        EXPECT_NE(cell, "-") << where;
        break;
    default:
        // Bools, arrays and objects have no single TSV cell to compare with.
        ADD_FAILURE() << where << " is " << TypeOf(value);
    }
}

// Rows of a TSV table and the items of a JSON array, each caption's cells against its key.
void ExpectSameTable(const std::vector<std::vector<std::string>>& tsv, Element items,
                     const std::vector<std::pair<std::string, std::string>>& captionKeys,
                     const std::string& where) {
    // Row 0 holds the captions, so a table of 4 lines must match an array of 3 items. The size
    // assertion also keeps tsv[row] inside the table.
    ASSERT_FALSE(tsv.empty()) << where;
    ASSERT_EQ(items.type(), Type::ARRAY) << where;
    const simdjson::dom::array array = items;
    ASSERT_EQ(array.size(), tsv.size() - 1) << where;
    size_t row = 1;
    for (const Element item : array) {
        for (const auto& [caption, key] : captionKeys) {
            // The caption is looked up for every item; find takes the first column with that
            // caption, and a caption missing from row 0 ends the comparison.
            const auto column = std::find(tsv[0].begin(), tsv[0].end(), caption);
            ASSERT_NE(column, tsv[0].end()) << caption;
            const std::string& cell = tsv[row][static_cast<size_t>(column - tsv[0].begin())];
            ExpectSameValue(At(item, key), cell,
                            where + "[" + std::to_string(row - 1) + "]." + key);
        }
        ++row;
    }
}

// One command of the schema: how it is run, and the keys it must write.
struct Schema {
    // The part before the first comma is the command name expected in the document's "command"
    // key; the rest only labels the case.
    const char* name;
    Command command;
    std::vector<std::string> args;
    // The exit code the run must return; a cut-short battle still writes a whole document.
    int rc;
    Keys keys;
    // Keys of nested objects, or of array items, keyed by the top-level key they sit under (see
    // CheckObject).
    std::map<std::string, Keys> inner;
};

class JsonOutput : public ::testing::Test {
protected:
    // Runs before each test. It writes the fixture's log and a small CSV whose handle column holds
    // non-ASCII text, for the commands that read them.
    void SetUp() override {
        vdtest::WriteFile(log_, vdtest::WorkedExampleLog());
        vdtest::WriteFile(csv_, "id,author,handle,parent,body\n1,u1,佐藤,,hello\n2,u2,Kei,1,yes\n"
                                "3,u1,佐藤,2,no\n");
    }
    // The schema: every command that writes JSON, with the keys of its document and of each
    // array's items or object, in their order, and the types of their values.
    std::vector<Schema> Schemas() const {
        // Every document starts with these two keys, and `with` puts them ahead of each command's
        // own keys.
        const Keys head = {{"schema_version", "integer"}, {"command", "text"}};
        auto with = [&](Keys more) {
            Keys keys = head;
            keys.insert(keys.end(), more.begin(), more.end());
            return keys;
        };
        const Keys battleRow = {{"id", "text"},
                                {"handle", "text"},
                                {"energy", "number|null"},
                                {"won", "bool"},
                                {"placing", "integer|null"},
                                {"active_ms", "integer|null"},
                                {"vitality", "integer"},
                                {"armament", "integer"},
                                {"destructive_power", "integer"},
                                {"retaliation", "integer"},
                                {"defence", "integer"}};
        const Keys tournamentWarrior = {{"group", "text"},
                                        {"id", "text"},
                                        {"handle", "text"},
                                        {"wins", "integer"},
                                        {"win_rate", "number"},
                                        {"win_rate_low", "number"},
                                        {"win_rate_high", "number"},
                                        {"mean_placing", "number|null"},
                                        {"median_placing", "number|null"},
                                        {"mean_energy_left", "number"},
                                        {"mean_turns_survived", "number"}};
        const Keys rated = {{"count", "integer"},
                            {"rate", "number"},
                            {"rate_low", "number"},
                            {"rate_high", "number"}};
        const Keys tournamentGroup = {{"group", "text"},
                                      {"wins", "integer"},
                                      {"win_rate", "number"},
                                      {"win_rate_low", "number"},
                                      {"win_rate_high", "number"}};
        // Two numbers are too few for the "random numbers ran out" case below, which expects
        // kExitRandomsExhausted, a null seed and no group tables.
        const std::string randoms = dir_.File("randoms.txt");
        vdtest::WriteFile(randoms, "0.5\n0.25\n");

        // Several cases per command cover the values that switch between types. For battles,
        // stopped_by is null on a normal end and text when cut short, and group_b is null without
        // --b. For tournaments, groups is null in a free-for-all.
        return {
            {"stats",
             vdtest::Handler("stats"),
             {log_},
             kExitOk,
             with({{"members", "array"}}),
             {{"members",
               {{"id", "text"},
                {"handle", "text"},
                {"posts", "integer"},
                {"post_bytes", "integer"},
                {"root_posts", "integer"},
                {"root_post_bytes", "integer"},
                {"comments_received", "integer"},
                {"comment_bytes_received", "integer"},
                {"comment_targets", "integer"}}}}},
            {"warriors",
             vdtest::Handler("warriors"),
             {log_},
             kExitOk,
             with({{"warriors", "array"}}),
             {{"warriors",
               {{"id", "text"},
                {"handle", "text"},
                {"vitality", "integer"},
                {"armament", "number"},
                {"destructive_power", "number"},
                {"retaliation", "number"},
                {"defence", "number"}}}}},
            {"targets",
             CmdTargets,
             {log_, "BBB00002"},
             kExitOk,
             with({{"member", "object"}, {"targets", "array"}}),
             {{"member", {{"id", "text"}, {"handle", "text"}}},
              {"targets",
               {{"id", "text"},
                {"handle", "text|null"},
                {"coefficient_1", "number"},
                {"coefficient_2", "number"}}}}},
            {"ids",
             CmdIds,
             {csv_},
             kExitOk,
             with({{"identities", "array"}}),
             {{"identities",
               {{"identity", "text"}, {"id", "text"}, {"handle", "text"}, {"channels", "array"}}}}},
            {"battle, free-for-all",
             CmdBattle,
             {log_, "--a", "AAA00001,BBB00002,CCC00003", "--seed", "5"},
             kExitOk,
             with({{"group_battle", "bool"},
                   {"seed", "integer"},
                   {"messages", "array"},
                   {"stopped_by", "null"},
                   {"group_a", "array"},
                   {"group_b", "null"}}),
             {{"messages", {{"", "text"}}}, {"group_a", battleRow}}},
            {"battle, groups",
             CmdBattle,
             {log_, "--a", "AAA00001", "--b", "BBB00002,CCC00003", "--seed", "5"},
             kExitOk,
             with({{"group_battle", "bool"},
                   {"seed", "integer"},
                   {"messages", "array"},
                   {"stopped_by", "null"},
                   {"group_a", "array"},
                   {"group_b", "array"}}),
             {{"messages", {{"", "text"}}}, {"group_a", battleRow}, {"group_b", battleRow}}},
            {"battle, cut short by the bound on turns",
             CmdBattle,
             {log_, "--a", "AAA00001,BBB00002", "--seed", "5", "--max-turns", "2"},
             kExitTurnLimit,
             with({{"group_battle", "bool"},
                   {"seed", "integer"},
                   {"messages", "array"},
                   {"stopped_by", "text"},
                   {"group_a", "array"},
                   {"group_b", "null"}}),
             {{"messages", {{"", "text"}}}, {"group_a", battleRow}}},
            {"battle, the random numbers ran out",
             CmdBattle,
             {log_, "--a", "AAA00001,BBB00002", "--randoms", randoms},
             kExitRandomsExhausted,
             with({{"group_battle", "bool"},
                   {"seed", "null"},
                   {"messages", "array"},
                   {"stopped_by", "text"},
                   {"group_a", "null"},
                   {"group_b", "null"}}),
             {}},
            {"tournament, free-for-all",
             CmdTournament,
             {log_, "--a", "AAA00001,BBB00002,CCC00003", "--battles", "20", "--seed", "5"},
             kExitOk,
             with({{"battles", "integer"},
                   {"seed", "integer"},
                   {"group_battle", "bool"},
                   {"warriors", "array"},
                   {"groups", "null"},
                   {"ties", "object"},
                   {"unended", "object"}}),
             {{"warriors", tournamentWarrior}, {"ties", rated}, {"unended", rated}}},
            {"tournament, groups",
             CmdTournament,
             {log_, "--a", "AAA00001", "--b", "BBB00002,CCC00003", "--battles", "20", "--seed",
              "5"},
             kExitOk,
             with({{"battles", "integer"},
                   {"seed", "integer"},
                   {"group_battle", "bool"},
                   {"warriors", "array"},
                   {"groups", "array"},
                   {"ties", "object"},
                   {"unended", "object"}}),
             {{"warriors", tournamentWarrior},
              {"groups", tournamentGroup},
              {"ties", rated},
              {"unended", rated}}},
        };
    }
    // Declared before log_ and csv_: their initializers call dir_.File, and members are built in
    // declaration order.
    vdtest::TempDir dir_;
    std::string log_ = dir_.File("forum.log");
    std::string csv_ = dir_.File("talk.csv");
};

} // namespace

// Every command that writes JSON, with the keys of its document and of each array's items, in
// their order, and the types of their values.
TEST_F(JsonOutput, EveryCommandHasItsKeys) {
    // SCOPED_TRACE adds the schema's name to every failure in the iteration. An ASSERT failing
    // here still ends the whole test, not just this case.
    for (const Schema& s : Schemas()) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> args = s.args;
        // The same arguments as the schema's, with JSON output requested after them.
        args.insert(args.end(), {"--format", "json"});
        const Result r = Call(s.command, args);
        ASSERT_EQ(r.rc, s.rc) << r.err;
        const Json json(r.out);
        ASSERT_TRUE(json.Ok()) << json.Error() << "\n" << r.out;
        // The conversion throws if schema_version is not an integer, which fails the test as well.
        EXPECT_EQ(int64_t(json["schema_version"]), 1);
        const std::string name = s.name;
        // "battle, groups" gives "battle". A name without a comma, such as "stats", makes find
        // return npos, and substr(0, npos) keeps the whole name.
        EXPECT_EQ(std::string_view(json["command"]), name.substr(0, name.find(',')));
        CheckObject(json.Root(), s.keys, s.inner, name);
    }
}

// The numbers of stats, warriors and targets are those of the TSV tables, key by caption.
TEST_F(JsonOutput, TablesAgreeWithTheirTsv) {
    // A command run twice, once with default output, read as TSV, and once as JSON; `array` names
    // the JSON key holding the rows.
    struct Case {
        const char* name;
        Command command;
        std::vector<std::string> args;
        const char* array;
        std::vector<std::pair<std::string, std::string>> captionKeys;
    };
    const std::vector<Case> cases = {
        {"stats",
         vdtest::Handler("stats"),
         {log_},
         "members",
         {{"ID", "id"},
          {"ハンドル", "handle"},
          {"発言数", "posts"},
          {"発言量", "post_bytes"},
          {"ルート発言数", "root_posts"},
          {"ルート発言量", "root_post_bytes"},
          {"被コメント数", "comments_received"},
          {"被コメント量", "comment_bytes_received"},
          {"コメント先数", "comment_targets"}}},
        {"warriors",
         vdtest::Handler("warriors"),
         {log_},
         "warriors",
         {{"ID", "id"},
          {"ハンドル", "handle"},
          {"生命力", "vitality"},
          {"武装", "armament"},
          {"破壊力", "destructive_power"},
          {"報復攻撃力", "retaliation"},
          {"防御性能", "defence"}}},
        {"targets",
         CmdTargets,
         {log_, "BBB00002"},
         "targets",
         {{"ID", "id"},
          {"ハンドル", "handle"},
          {"係数１", "coefficient_1"},
          {"係数２", "coefficient_2"}}},
    };
    // The cases come from the same log, so the TSV and JSON runs must print the same rows in the
    // same order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result tsv = Call(c.command, c.args);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        const Result json = Call(c.command, args);
        // Both runs must succeed before their outputs are compared.
        ASSERT_EQ(tsv.rc, kExitOk);
        ASSERT_EQ(json.rc, kExitOk);
        const Json doc(json.out);
        ASSERT_TRUE(doc.Ok()) << doc.Error();
        // The array's key also labels the failures, for example "members[2].posts".
        ExpectSameTable(Cells(vdtest::Lines(tsv.out)), doc[c.array], c.captionKeys, c.array);
    }
}

// A comment target that is not a member has no handle: null, where the tables show "--"; a
// member whose handle is "--" keeps it.
TEST_F(JsonOutput, TargetWithoutAMemberHasANullHandle) {
    // Builds a parameter file by hand, so that one comment target, ZZZ99999, is not among the
    // members. The member BBB00002 has the literal handle "--".
    veldramor::MemberList members;
    for (const char* id : {"AAA00001", "BBB00002"}) {
        auto m = std::make_unique<veldramor::Member>();
        m->ID = id;
        m->Handle = m->ID == "AAA00001" ? "a" : "--";
        m->SayCount = m->RootSayCount = m->CommentedCount = 2;
        m->SayVolume = m->RootSayVolume = m->CommentedVolume = 400;
        members.push_back(std::move(m));
    }
    members[0]->SayList = {{"BBB00002", 1, 100, 0, 0}, {"ZZZ99999", 1, 300, 0, 0}};
    const std::string wrp = dir_.File("targets.wrp");
    // The command reads this file instead of a log, so the test controls exactly which members
    // exist.
    ASSERT_TRUE(veldramor::SaveParamFile(wrp, members));

    const Result tsv = Call(CmdTargets, {wrp, "AAA00001"});
    ASSERT_EQ(tsv.rc, kExitOk) << tsv.err;
    // TSV prints "--" for both targets and cannot tell them apart. The JSON below must keep
    // BBB00002's own "--" as text and write null for the non-member.
    EXPECT_EQ(tsv.out, "ID\tハンドル\t係数１\t係数２\n"
                       "BBB00002\t--\t5000.00\t2500.00\n"
                       "ZZZ99999\t--\t5000.00\t7500.00\n");
    const Result r = Call(CmdTargets, {wrp, "AAA00001", "--format", "json"});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    // The exact text also pins the key order, the indentation, one item per line and the two
    // decimals of the coefficients.
    EXPECT_EQ(r.out, "{\n"
                     "  \"schema_version\": 1,\n"
                     "  \"command\": \"targets\",\n"
                     "  \"member\": {\"id\": \"AAA00001\", \"handle\": \"a\"},\n"
                     "  \"targets\": [\n"
                     "    {\"id\": \"BBB00002\", \"handle\": \"--\", \"coefficient_1\": 5000.00, "
                     "\"coefficient_2\": 2500.00},\n"
                     "    {\"id\": \"ZZZ99999\", \"handle\": null, \"coefficient_1\": 5000.00, "
                     "\"coefficient_2\": 7500.00}\n"
                     "  ]\n"
                     "}\n");
    // The exact text must also be a document the parser accepts.
    EXPECT_TRUE(Json(r.out).Ok());
}

// Tables without rows are empty arrays, and the document stays whole.
TEST_F(JsonOutput, EmptyMemberListIsAnEmptyArray) {
    const std::string empty = dir_.File("empty.wrp");
    // Four zero bytes. Both commands must exit with kExitOk on this file and still write a
    // complete JSON document.
    vdtest::WriteFile(empty, std::string(4, '\0'));
    for (const auto& [command, key] :
         {std::pair<Command, const char*>{vdtest::Handler("stats"), "members"},
          std::pair<Command, const char*>{vdtest::Handler("warriors"), "warriors"}}) {
        const Result r = Call(command, {empty, "--format", "json"});
        ASSERT_EQ(r.rc, kExitOk) << r.err;
        const Json json(r.out);
        ASSERT_TRUE(json.Ok()) << r.out;
        // The type is checked first because the conversion below throws for a value that is not an
        // array.
        EXPECT_EQ(json[key].type(), Type::ARRAY);
        EXPECT_EQ(simdjson::dom::array(json[key]).size(), 0u);
    }
}

// Texts from the input come back as they were: quotes, backslashes and control characters are
// escaped, and non-ASCII text is UTF-8.
TEST_F(JsonOutput, TextsReadBackAsWritten) {
    const std::string csv = dir_.File("odd.csv");
    vdtest::WriteFile(csv, "id,author,handle,parent,body\n"
                           "1,\"say \"\"hi\"\"\",\"q\"\"\\\",,hello\n"
                           "2,\"back\\slash\tand tab\",佐藤,1,yes\n");
    const Result r = Call(CmdIds, {csv, "--format", "json"});
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    const Json json(r.out);
    ASSERT_TRUE(json.Ok()) << json.Error() << "\n" << r.out;
    std::map<std::string, std::string> handles;
    // Keyed by identity, so the order of the identities does not matter here.
    for (const Element item : simdjson::dom::array(json["identities"])) {
        handles[std::string(std::string_view(At(item, "identity")))] =
            std::string(std::string_view(At(item, "handle")));
    }
    // The author column comes back as "identity"; the non-ASCII handle must survive unchanged.
    const std::map<std::string, std::string> expected = {{"say \"hi\"", "q\"\\"},
                                                         {"back\\slash\tand tab", "佐藤"}};
    EXPECT_EQ(handles, expected) << r.out;
}

// A battle's document holds the lines and the tables that TSV prints for the same seed; "won" and
// "placing" come from the 判定 cell.
TEST_F(JsonOutput, BattleAgreesWithItsTsv) {
    // A group battle, two warriors against one, with a fixed seed so both runs fight the same
    // battle.
    const std::vector<std::string> args = {log_,     "--a", "AAA00001,CCC00003", "--b", "BBB00002",
                                           "--seed", "42"};
    const Result tsv = Call(CmdBattle, args);
    ASSERT_EQ(tsv.rc, kExitOk) << tsv.err;
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    const Result r = Call(CmdBattle, jsonArgs);
    ASSERT_EQ(r.rc, kExitOk) << r.err;
    const Json json(r.out);
    ASSERT_TRUE(json.Ok()) << json.Error();

    // The TSV is read as message lines, then a "=== A" line and group A's table, then a "=== B"
    // line and group B's table up to the end.
    const std::vector<std::string> lines = vdtest::Lines(tsv.out);
    const auto tableA = std::find(lines.begin(), lines.end(), "=== A");
    const auto tableB = std::find(lines.begin(), lines.end(), "=== B");
    ASSERT_NE(tableB, lines.end());
    std::vector<std::string> messages;
    for (const Element m : simdjson::dom::array(json["messages"])) {
        messages.emplace_back(std::string_view(m));
    }
    // "messages" must hold exactly the lines before "=== A", in order.
    EXPECT_EQ(messages, std::vector<std::string>(lines.begin(), tableA));
    EXPECT_TRUE(bool(json["group_battle"]));
    EXPECT_EQ(uint64_t(json["seed"]), 42u);
    EXPECT_EQ(json["stopped_by"].type(), Type::NULL_VALUE);

    // The battle table names retaliation with a different caption from the warriors table's, so
    // these pairs are not the warriors pairs.
    const std::vector<std::pair<std::string, std::string>> keys = {{"ID", "id"},
                                                                   {"ハンドル", "handle"},
                                                                   {"EnergyLevel", "energy"},
                                                                   {"生命力", "vitality"},
                                                                   {"武装", "armament"},
                                                                   {"破壊力", "destructive_power"},
                                                                   {"迎撃能力", "retaliation"},
                                                                   {"防御性能", "defence"}};
    // The braces build a vector of lines from the iterator range: the rows after each marker line,
    // up to the next marker or the end.
    const auto a = Cells({tableA + 1, tableB});
    const auto b = Cells({tableB + 1, lines.end()});
    ExpectSameTable(a, json["group_a"], keys, "group_a");
    ExpectSameTable(b, json["group_b"], keys, "group_b");
    int winners = 0;
    int placed = 0;
    for (const auto& [table, key] : {std::pair{&a, "group_a"}, std::pair{&b, "group_b"}}) {
        size_t row = 1;
        // The judgement column is taken by position, and the assertion below makes sure its
        // caption sits there.
        const size_t judge = 3; // ID, ハンドル, EnergyLevel, 判定
        ASSERT_EQ((*table)[0][judge], "判定");
        for (const Element w : simdjson::dom::array(json[key])) {
            const std::string& cell = (*table)[row++][judge];
            // "won" is true only for a "WIN" cell. A number such as "2" must come back as the
            // integer placing 2. "WIN" and "-" have no placing, so it must be null.
            EXPECT_EQ(bool(At(w, "won")), cell == "WIN") << cell;
            if (cell == "WIN" || cell == "-") {
                EXPECT_EQ(At(w, "placing").type(), Type::NULL_VALUE) << cell;
            } else {
                EXPECT_EQ(int64_t(At(w, "placing")), std::stoll(cell));
            }
            winners += cell == "WIN";
            placed += cell != "WIN" && cell != "-";
        }
    }
    // A battle of this seed has both: the check above saw a winner and a placing.
    EXPECT_GT(winners, 0);
    EXPECT_GT(placed, 0);
}

// How a battle stopped, when it did not end by itself.
TEST_F(JsonOutput, BattleSaysWhyItStopped) {
    // One number is too few for the battle, so the --randoms case must stop for lack of randoms.
    const std::string randoms = dir_.File("randoms.txt");
    vdtest::WriteFile(randoms, "0.5\n");
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* stoppedBy;
    };
    const std::vector<Case> cases = {
        {{"--max-turns", "2", "--seed", "1"}, kExitTurnLimit, "turn_limit"},
        {{"--randoms", randoms}, kExitRandomsExhausted, "randoms_exhausted"},
    };
    for (const Case& c : cases) {
        // The case's own options follow --format json; the order of options makes no difference to
        // the expected result.
        std::vector<std::string> args = {log_, "--a", "AAA00001,BBB00002", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Call(CmdBattle, args);
        // EXPECT rather than ASSERT, so a wrong exit code still lets the reason in the document be
        // checked.
        EXPECT_EQ(r.rc, c.rc) << r.err;
        const Json json(r.out);
        ASSERT_TRUE(json.Ok()) << json.Error() << "\n" << r.out;
        EXPECT_EQ(std::string_view(json["stopped_by"]), c.stoppedBy);
    }
}

// Ties and unended battles are members of their own, not rows without an ID; where nothing can
// be averaged (no battle ended) the placings are null, as the tables' "-".
TEST_F(JsonOutput, TournamentCountsAreFieldsAndAgreeWithItsTsv) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int rc;
    };
    // The second case stops every battle after one turn, so the run exits with kExitTurnLimit and
    // no battle ends by itself.
    const std::vector<Case> cases = {
        {"groups",
         {"--a", "AAA00001", "--b", "BBB00002,CCC00003", "--battles", "60", "--seed", "3"},
         kExitOk},
        {"every battle unended",
         {"--a", "AAA00001,BBB00002", "--battles", "30", "--seed", "3", "--max-turns", "1"},
         kExitTurnLimit},
    };
    const std::vector<std::pair<std::string, std::string>> warriorKeys = {
        {"ID", "id"},
        {"ハンドル", "handle"},
        {"WIN", "wins"},
        {"勝率%", "win_rate"},
        {"下限%", "win_rate_low"},
        {"上限%", "win_rate_high"},
        {"平均順位", "mean_placing"},
        {"順位中央値", "median_placing"},
        {"平均残Energy", "mean_energy_left"},
        {"平均生存ターン", "mean_turns_survived"}};
    const std::vector<std::pair<std::string, std::string>> groupKeys = {{"WIN", "wins"},
                                                                        {"勝率%", "win_rate"},
                                                                        {"下限%", "win_rate_low"},
                                                                        {"上限%", "win_rate_high"}};
    const std::vector<std::pair<std::string, std::string>> countKeys = {
        {"WIN", "count"}, {"勝率%", "rate"}, {"下限%", "rate_low"}, {"上限%", "rate_high"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), log_);
        const Result tsv = Call(CmdTournament, args);
        // Only the JSON run gets --threads 3. The comparison therefore also requires a seed to
        // give the same numbers with three threads as with the default.
        args.insert(args.end(), {"--format", "json", "--threads", "3"});
        const Result r = Call(CmdTournament, args);
        ASSERT_EQ(tsv.rc, c.rc) << tsv.err;
        ASSERT_EQ(r.rc, c.rc) << r.err;
        const Json json(r.out);
        ASSERT_TRUE(json.Ok()) << json.Error();

        // The TSV rows by their 区分: warriors (A, B), groups, ties, unended battles.
        const auto rows = Cells(vdtest::Lines(tsv.out));
        std::map<std::string, std::vector<std::vector<std::string>>> byKind;
        // The first column is the row's kind: A and B are warriors, and the two group kinds are
        // groups. The tie kind is ties, and every other kind counts as unended.
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::string& kind = rows[i][0];
            const std::string part = kind == "A" || kind == "B"           ? "warriors"
                                     : kind == "団体A" || kind == "団体B" ? "groups"
                                     : kind == "引き分け"                 ? "ties"
                                                                          : "unended";
            byKind[part].push_back(rows[i]);
        }
        // Puts the caption row in front of one kind's rows, so ExpectSameTable can find its
        // columns. operator[] inserts an empty list for a kind that never appeared, and the JSON
        // array must then be empty.
        auto table = [&](const std::string& part) {
            std::vector<std::vector<std::string>> t = {rows[0]};
            t.insert(t.end(), byKind[part].begin(), byKind[part].end());
            return t;
        };
        ExpectSameTable(table("warriors"), json["warriors"], warriorKeys, "warriors");
        size_t i = 0;
        for (const Element w : simdjson::dom::array(json["warriors"])) {
            // Relies on the warriors array following the TSV rows' order: a "B" row must be group
            // "b", and any other warrior row must be group "a".
            EXPECT_EQ(std::string_view(At(w, "group")),
                      byKind["warriors"][i++][0] == "B" ? "b" : "a");
        }
        // count() has to come before table("groups"), whose operator[] would insert the key.
        // Without group rows the document must say null, not an empty array.
        if (byKind.count("groups") != 0) {
            ExpectSameTable(table("groups"), json["groups"], groupKeys, "groups");
        } else {
            EXPECT_EQ(json["groups"].type(), Type::NULL_VALUE);
        }
        for (const char* part : {"ties", "unended"}) {
            // Ties and unended battles each take exactly one TSV row, whose WIN and rate columns
            // become the object's count and rate fields.
            ASSERT_EQ(byKind[part].size(), 1u) << part;
            for (const auto& [caption, key] : countKeys) {
                const size_t column = static_cast<size_t>(
                    std::find(rows[0].begin(), rows[0].end(), caption) - rows[0].begin());
                ExpectSameValue(At(json[part], key), byKind[part][0][column],
                                std::string(part) + "." + key);
            }
        }
    }
    // The unended case: every battle counted there, no placing to average.
    const Result r = Call(CmdTournament, {log_, "--a", "AAA00001,BBB00002", "--battles", "30",
                                          "--max-turns", "1", "--format", "json"});
    const Json json(r.out);
    ASSERT_TRUE(json.Ok());
    EXPECT_EQ(uint64_t(At(json["unended"], "count")), 30u);
    EXPECT_EQ(double(At(json["unended"], "rate")), 100.0);
    // With no battle ended there are no placings to average, so both must be null for every
    // warrior.
    for (const Element w : simdjson::dom::array(json["warriors"])) {
        EXPECT_EQ(At(w, "mean_placing").type(), Type::NULL_VALUE);
        EXPECT_EQ(At(w, "median_placing").type(), Type::NULL_VALUE);
    }
}

// The --help text (and so the man page made from it) and the documentation name every key of the
// schema and every reason a battle can stop for.
TEST_F(JsonOutput, HelpAndDocumentationNameEveryKey) {
    std::string help;
    // Runs the built executable with --help and reads its whole output in 4096-byte chunks until
    // fread returns 0.
    FILE* const pipe = ::popen((std::string(VD_CLI_EXE) + " --help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        help.append(buf, n);
    }
    // pclose returns the command's status; anything but 0 means --help did not exit cleanly.
    ASSERT_EQ(::pclose(pipe), 0);
    // An empty result fails the test, so the documentation file must exist and must not be empty.
    const std::string doc = vdtest::ReadFile(std::string(VD_SOURCE_DIR) + "/docs/json-output.md");
    ASSERT_FALSE(doc.empty());

    // The stop reasons are listed by hand; quiet_turns is produced by none of the schema's runs.
    // All other names come from Schemas(), both top-level and nested keys, and repeats are
    // harmless.
    std::vector<std::string> names = {"turn_limit", "quiet_turns", "randoms_exhausted"};
    for (const Schema& s : Schemas()) {
        for (const Key& k : s.keys) {
            names.push_back(k.Name);
        }
        for (const auto& [key, keys] : s.inner) {
            for (const Key& k : keys) {
                names.push_back(k.Name);
            }
        }
    }
    // A name stands as a word of its own: not a part of a longer key.
    auto named = [](const std::string& text, const std::string& name) {
        // Characters that can continue a key: lowercase letters, '_' and the digits of
        // coefficient_1 and coefficient_2. Any other character, a space, a quote or an uppercase
        // letter, counts as a boundary.
        auto isKeyChar = [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_' || c == '1' || c == '2';
        };
        // Every occurrence is tried, one byte on each time. "rate" inside "win_rate" is rejected
        // for its '_' before it, and it counts only where it stands alone, as in "rate":.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const size_t end = at + name.size();
            if ((at == 0 || !isKeyChar(text[at - 1])) &&
                (end == text.size() || !isKeyChar(text[end]))) {
                return true;
            }
        }
        return false;
    };
    for (const std::string& name : names) {
        // The empty name of the "messages" item type is not a key and is skipped.
        if (name.empty()) {
            continue;
        }
        EXPECT_TRUE(named(help, name)) << name << " is not in --help";
        EXPECT_TRUE(named(doc, name)) << name << " is not in docs/json-output.md";
    }
}
