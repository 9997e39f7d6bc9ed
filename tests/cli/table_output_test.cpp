#include "TableOutput.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace veldramor::cli;

namespace {

std::string Write(TableFormat format, const std::vector<std::vector<std::string>>& rows,
                  bool sjis = false) {
    std::ostringstream os;
    const TextOut t(os, sjis);
    {
        TableWriter w(t, format);
        w.Header({{"ID", false}, {"名前", false}, {"発言数", true}});
        for (const auto& r : rows) {
            w.Row(r);
        }
    }
    return os.str();
}

const std::vector<std::vector<std::string>> kRows = {
    {"ABC00001", "a,b \"q\"", "12"},
    {"ABC00002", "line\nbreak\ttab", "007"},
    {"ABC00003", "\x01", "-1.50"},
};

} // namespace

TEST(TableOutput, EachFormatWritesTheSameTable) {
    EXPECT_EQ(Write(TableFormat::Tsv, kRows), "ID\t名前\t発言数\n"
                                              "ABC00001\ta,b \"q\"\t12\n"
                                              "ABC00002\tline\nbreak\ttab\t007\n"
                                              "ABC00003\t\x01\t-1.50\n");
    EXPECT_EQ(Write(TableFormat::Csv, kRows), "ID,名前,発言数\r\n"
                                              "ABC00001,\"a,b \"\"q\"\"\",12\r\n"
                                              "ABC00002,\"line\nbreak\ttab\",007\r\n"
                                              "ABC00003,\x01,-1.50\r\n");
    // Number columns are JSON numbers only where the cell is one ("007" is not).
    EXPECT_EQ(Write(TableFormat::Json, kRows),
              "[\n"
              "  {\"ID\": \"ABC00001\", \"名前\": \"a,b \\\"q\\\"\", \"発言数\": 12},\n"
              "  {\"ID\": \"ABC00002\", \"名前\": \"line\\nbreak\\ttab\", \"発言数\": \"007\"},\n"
              "  {\"ID\": \"ABC00003\", \"名前\": \"\\u0001\", \"発言数\": -1.50}\n"
              "]\n");
}

TEST(TableOutput, EmptyTables) {
    EXPECT_EQ(Write(TableFormat::Tsv, {}), "ID\t名前\t発言数\n");
    EXPECT_EQ(Write(TableFormat::Csv, {}), "ID,名前,発言数\r\n");
    EXPECT_EQ(Write(TableFormat::Json, {}), "[]\n");
}

TEST(TableOutput, ParsesOnlyTheThreeNames) {
    TableFormat f = TableFormat::Tsv;
    EXPECT_TRUE(ParseTableFormat("json", f));
    EXPECT_EQ(f, TableFormat::Json);
    EXPECT_TRUE(ParseTableFormat("csv", f));
    EXPECT_EQ(f, TableFormat::Csv);
    for (const char* bad : {"", "JSON", "tsv ", "xml"}) {
        EXPECT_FALSE(ParseTableFormat(bad, f)) << bad;
    }
}
