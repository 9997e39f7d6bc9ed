/*
 * Checks the command line's table and JSON writers by writing into string streams and comparing
 * the exact text. Write drives one TableWriter over one TextOut, the header first and then each
 * row, so TSV and CSV are compared on the same three captions and rows. ParseTableFormat is held
 * to its exact lowercase names. JsonObject is checked value by value, and JsonDocument is checked
 * for its indentation, its separators, and the closing of whatever the caller leaves open,
 * including what its destructor closes.
 */
#include "TableOutput.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace veldramor::cli;

namespace {

// Every expected string uses the same three captions, two of them non-ASCII, and no test sets
// sjis, so the captions must come out as the UTF-8 bytes given.
std::string Write(TableFormat format, const std::vector<std::vector<std::string>>& rows,
                  bool sjis = false) {
    std::ostringstream os;
    const TextOut t(os, sjis);
    TableWriter w(t, format);
    w.Header({"ID", "名前", "発言数"});
    for (const auto& r : rows) {
        w.Row(r);
    }
    // The writer is still alive when the stream is read and no finishing call is made, so the
    // expected text holds only if Header and Row each write their line at once.
    return os.str();
}

// Each row aims at one case of quoting: a comma with quotes, a newline with a tab, and a lone
// control byte. The last cells, with a leading zero and a signed decimal, must stay text exactly
// as written.
const std::vector<std::vector<std::string>> kRows = {
    {"ABC00001", "a,b \"q\"", "12"},
    {"ABC00002", "line\nbreak\ttab", "007"},
    {"ABC00003", "\x01", "-1.50"},
};

} // namespace

TEST(TableOutput, TsvAndCsvWriteTheSameTable) {
    // TSV writes every cell exactly as given, with no quoting or escaping, even the newline and
    // tab inside the second row's cell. Each line ends with LF.
    EXPECT_EQ(Write(TableFormat::Tsv, kRows), "ID\t名前\t発言数\n"
                                              "ABC00001\ta,b \"q\"\t12\n"
                                              "ABC00002\tline\nbreak\ttab\t007\n"
                                              "ABC00003\t\x01\t-1.50\n");
    // CSV ends each line with CRLF and quotes a cell only when it holds a comma, a quote, a
    // newline or a tab, doubling the quotes inside. The control byte, "007" and "-1.50" stay bare.
    EXPECT_EQ(Write(TableFormat::Csv, kRows), "ID,名前,発言数\r\n"
                                              "ABC00001,\"a,b \"\"q\"\"\",12\r\n"
                                              "ABC00002,\"line\nbreak\ttab\",007\r\n"
                                              "ABC00003,\x01,-1.50\r\n");
}

// With no rows only the header line is written, still with each format's own line ending.
TEST(TableOutput, EmptyTables) {
    EXPECT_EQ(Write(TableFormat::Tsv, {}), "ID\t名前\t発言数\n");
    EXPECT_EQ(Write(TableFormat::Csv, {}), "ID,名前,発言数\r\n");
}

TEST(TableOutput, ParsesOnlyTheThreeNames) {
    TableFormat f = TableFormat::Tsv;
    // A successful parse returns true and sets f; f starts at Tsv, so each match is seen to change
    // it.
    EXPECT_TRUE(ParseTableFormat("json", f));
    EXPECT_EQ(f, TableFormat::Json);
    EXPECT_TRUE(ParseTableFormat("csv", f));
    EXPECT_EQ(f, TableFormat::Csv);
    // Matching is exact, so a different case, a trailing space and the empty name all fail.
    for (const char* bad : {"", "JSON", "tsv ", "xml"}) {
        EXPECT_FALSE(ParseTableFormat(bad, f)) << bad;
    }
}

// Each value as JSON writes it: text escaped, a cell that is a number as the number, a cell that
// is not one (the tables' "-", or a number JSON does not allow) as null.
TEST(JsonWriter, ValuesOfAnObject) {
    struct Case {
        const char* name;
        JsonObject object;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"empty", JsonObject(), "{}"},
        {"text", JsonObject().Text("handle", "a\"b\\c"), R"({"handle": "a\"b\\c"})"},
        {"control characters", JsonObject().Text("t", std::string("\n\t\x01\x1f\x7f", 5)),
         R"({"t": "\n\t\u0001\u001f\u007f"})"},
        {"non-ASCII text stays UTF-8", JsonObject().Text("h", "ゆき"), "{\"h\": \"ゆき\"}"},
        {"numbers", JsonObject().Number("a", "12").Number("b", "-1.50").Number("c", "0.000"),
         R"({"a": 12, "b": -1.50, "c": 0.000})"},
        {"no value", JsonObject().Number("dash", "-").Number("empty", "").Number("word", "WIN"),
         R"({"dash": null, "empty": null, "word": null})"},
        {"not JSON's numbers",
         JsonObject().Number("a", "007").Number("b", "1.").Number("c", ".5").Number("d", "1e3"),
         R"({"a": null, "b": null, "c": null, "d": null})"},
        {"whole numbers", JsonObject().Number("max", UINT64_MAX).Number("zero", uint64_t{0}),
         R"({"max": 18446744073709551615, "zero": 0})"},
        {"literals and nesting",
         JsonObject().Bool("t", true).Bool("f", false).Null("n").Json("o", R"({"x": 1})"),
         R"({"t": true, "f": false, "n": null, "o": {"x": 1}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object.Str(), c.json) << c.name;
    }
}

// The document's layout: its version and command first, array items one to a line, every array
// and the document closed, also when the caller leaves them open.
TEST(JsonWriter, DocumentLayout) {
    std::ostringstream os;
    {
        // The constructor writes the brace, schema_version and command at once. The inner block
        // ends doc before os is read, so the closing of the open array and of the document comes
        // from the destructor.
        JsonDocument doc(os, "battle");
        // Member's value is raw JSON text, so "7" is written as the number 7 and "null" as the
        // literal.
        doc.Member("seed", "7");
        doc.BeginArray("messages");
        doc.Item(R"("one")");
        doc.Item(R"("two")");
        // Beginning an array closes the one still open, and an array that got no items is written
        // as [] on one line.
        doc.BeginArray("empty");
        // A member also closes the open array before it is written.
        doc.Member("group_b", "null");
        doc.BeginArray("open");
        doc.Item("{}");
    }
    // Members sit at two spaces and array items at four. Commas go only between siblings, so the
    // last item and the last member have none.
    EXPECT_EQ(os.str(), "{\n"
                        "  \"schema_version\": 1,\n"
                        "  \"command\": \"battle\",\n"
                        "  \"seed\": 7,\n"
                        "  \"messages\": [\n"
                        "    \"one\",\n"
                        "    \"two\"\n"
                        "  ],\n"
                        "  \"empty\": [],\n"
                        "  \"group_b\": null,\n"
                        "  \"open\": [\n"
                        "    {}\n"
                        "  ]\n"
                        "}\n");
    std::ostringstream once;
    {
        JsonDocument doc(once, "stats");
        doc.Finish();
        // Two calls to Finish and then the destructor still give one closing brace, so the
        // document is closed once however many times that is asked for.
        doc.Finish();
    }
    EXPECT_EQ(once.str(), "{\n  \"schema_version\": 1,\n  \"command\": \"stats\"\n}\n");
}
