#include "SjisText.h"
#include "log/ForumLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

using namespace veldramor;
using vdtest::Header;
using vdtest::Sjis;

namespace {

// One row of the ExtractFields table: the text, whether it is accepted, and the fields expected
// after the call, also for rejected texts.
struct FieldCase {
    const char* name;
    std::string text;
    bool accepted;
    int32_t number;
    std::string id;
    std::string handle;
    std::string commentRef;
};

std::vector<FieldCase> FieldCases() {
    const std::string h = Header(12, "ABC00001", "taro") + "\n";
    // In a header line, bytes 0 to 4 hold the number, the ID starts at byte 12, and the handle
    // field is the 16 bytes from byte 22. Rejected rows still give what was filled in, such as
    // number -1 with the ID and handle of the negative case.
    std::vector<FieldCase> cases = {
        {"plain", h + "body\n", true, 12, "ABC00001", "taro", ""},
        {"five zeros", Header(0, "ABC00001", "taro") + "\n", true, 0, "ABC00001", "taro", ""},
        {"negative number", "-0001/00000 ABC00001  taro\n", false, -1, "ABC00001", "taro", ""},
        {"trailing space", "0001 /00000 ABC00001  taro\n", false, -1, "ABC00001", "taro", ""},
        {"broken number", "00 01/00000 ABC00001  taro\n", false, -1, "ABC00001", "taro", ""},
        {"leading spaces", "   12/00000 ABC00001  taro\n", true, 12, "ABC00001", "taro", ""},
        {"lower-case ID", "00012/00000 AbC00001  taro\n", false, 12, "", "taro", ""},
        {"two letters", "00012/00000 AB000001  taro\n", false, 12, "", "taro", ""},
        {"letter among digits", "00012/00000 ABC0000X  taro\n", false, 12, "", "taro", ""},
        {"handle trimmed, 16 bytes", "00012/00000 ABC00001    abcdefghijklmnopqrs\n", true, 12,
         "ABC00001", "abcdefghijklmn", ""},
        // The handle field runs over the end of a short header line into line 2.
        {"handle into line 2", "00012/00000 ABC00001  ab\r\nline2\n", true, 12, "ABC00001",
         "ab\r\nline2", ""},
        {"form B handle", "123/56789 ABC00001  handle\n", false, -1, "", "handle", ""},
        {"comment, five digits", h + vdtest::CommentLine(7) + "\n", true, 12, "ABC00001", "taro",
         "00007"},
        {"comment, right-aligned", h + "   12" + Sjis("へのコメント") + "\n", true, 12, "ABC00001",
         "taro", "   12"},
        {"comment, space before marker", h + "00012 " + Sjis("へのコメント") + "\n", true, 12,
         "ABC00001", "taro", ""},
        {"comment, marker before column 6", h + "1" + Sjis("へのコメント") + "\n", true, 12,
         "ABC00001", "taro", ""},
        {"comment, five zeros", h + "00000" + Sjis("へのコメント") + "\n", true, 12, "ABC00001",
         "taro", ""},
        {"comment on line 3", h + "body\n00007" + Sjis("へのコメント") + "\n", true, 12, "ABC00001",
         "taro", ""},
        {"comment, line 2 not ended", h + "00007" + Sjis("へのコメント"), true, 12, "ABC00001",
         "taro", ""},
        // "\x88\x82" is one double-byte character: the marker bytes that follow its trail byte
        // are not a match.
        {"comment, misaligned marker",
         h + "0007\x88\x82\xd6\x82\xcc\x83\x52\x83\x81\x83\x93\x83\x67\n", true, 12, "ABC00001",
         "taro", ""},
        {"short text", "abc\n", false, -1, "", "", ""},
    };
    return cases;
}

} // namespace

// The comment reference as the description defines it: the marker counts only where a walk of
// the characters of line 2 from its start lands on it.
std::string ReferenceCommentRef(const std::string& line2) {
    const std::string marker = Sjis("へのコメント");
    for (size_t pos = 0; pos < line2.size();) {
        if (line2.compare(pos, marker.size(), marker) == 0) {
            if (pos < 5) {
                return "";
            }
            const std::string ref = line2.substr(pos - 5, 5);
            int32_t value = 0;
            return ParseLogInt(ref, value) && value > 0 ? ref : "";
        }
        const auto c = static_cast<unsigned char>(line2[pos]);
        pos += (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc) ? 2 : 1;
    }
    return "";
}

TEST(ExtractFields, MarkerFoundOnlyAtCharacterStarts) {
    // Lines of digits, spaces, lead bytes and marker pieces, so that the marker often follows a
    // run of lead-range bytes of either parity.
    const std::string marker = Sjis("へのコメント");
    const std::vector<std::string> pieces = {"0",    "7",        " ",    "00007",
                                             "\x82", "\x83",     "\xe0", "\x40",
                                             "\xd6", "\x82\xd6", marker, marker.substr(1)};
    std::mt19937 rng(7);
    const std::string h = Header(12, "ABC00001", "taro") + "\n";
    for (int i = 0; i < 3000; ++i) {
        std::string line2;
        const size_t n = 1 + rng() % 12;
        for (size_t k = 0; k < n; ++k) {
            line2 += pieces[rng() % pieces.size()];
        }
        ArticleFields f;
        ExtractFields(h + line2 + "\n", f);
        // ExtractFields must find the same reference as the character walk of ReferenceCommentRef.
        ASSERT_EQ(f.CommentRef, ReferenceCommentRef(line2)) << i;
    }
}

TEST(ExtractFields, HandleTrimmedOfBytesUpTo0x20AtBothEnds) {
    const std::string bytes = {' ',    '\t',   '\r',   '\n',   '\0',   'a',    '!',
                               '\x20', '\x21', '\x7f', '\x80', '\x82', '\xa0', '\xff'};
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        std::string field;
        for (int k = 0; k < 16; ++k) {
            field += bytes[rng() % bytes.size()];
        }
        // A text that ends inside the field now and then.
        const std::string text = "00012/00000 ABC00001  " + field.substr(0, 10 + rng() % 7);
        // The handle field is what lies from byte 22 to the end of the text, at most 16 bytes
        // here. The expected handle drops bytes up to 0x20 from both ends, reading each byte as
        // unsigned, so 0x7f and bytes from 0x80 up stay.
        std::string_view expected = std::string_view(text).substr(22);
        while (!expected.empty() && static_cast<unsigned char>(expected.front()) <= 0x20) {
            expected.remove_prefix(1);
        }
        while (!expected.empty() && static_cast<unsigned char>(expected.back()) <= 0x20) {
            expected.remove_suffix(1);
        }
        ArticleFields f;
        ExtractFields(text, f);
        ASSERT_EQ(f.Handle, expected) << i;
    }
}

TEST(ExtractFields, TableOfCases) {
    for (const auto& c : FieldCases()) {
        SCOPED_TRACE(c.name);
        ArticleFields f;
        EXPECT_EQ(ExtractFields(c.text, f), c.accepted);
        EXPECT_EQ(f.Number, c.number);
        EXPECT_EQ(f.ID, c.id);
        EXPECT_EQ(f.Handle, c.handle);
        EXPECT_EQ(f.CommentRef, c.commentRef);
        // Size is the length of the whole text given, whether it is accepted or not.
        EXPECT_EQ(f.Size, static_cast<int32_t>(c.text.size()));
    }
}

TEST(HeaderLine, LengthAndForms) {
    const std::string a22 = "00001/00000 ABC00001  "; // 22 bytes
    EXPECT_TRUE(IsHeaderLine(a22));
    EXPECT_FALSE(IsHeaderLine(a22.substr(0, header::kMinLength - 1)));
    // The three-digit form still counts as a header line, but a '-' in place of the '/' does not.
    EXPECT_TRUE(IsHeaderLine("001/00000 ABC00001  xx"));
    EXPECT_FALSE(IsHeaderLine("00001-00000 ABC00001  x"));
}

class ReaderFile : public ::testing::Test {
protected:
    // Offsets and texts of the walk of ReadArticleText from offset 0.
    std::vector<std::pair<int32_t, std::string>> Walk(const std::string& bytes) {
        vdtest::WriteFile(path_, bytes);
        std::vector<std::pair<int32_t, std::string>> out;
        int32_t offset = 0;
        for (;;) {
            std::string text;
            // Each pair holds the offset returned and the text read. A return of 0 or less ends
            // the walk, and that last pair is kept too.
            const int32_t next = ReadArticleText(path_, offset, text);
            out.emplace_back(next, text);
            if (next <= 0) {
                return out;
            }
            offset = next;
        }
    }
    vdtest::TempDir dir_;
    std::string path_ = dir_.File("log.txt");
};

TEST_F(ReaderFile, ArticlesEndAtHeaderLines) {
    const std::string h1 = Header(1, "ABC00001", "a"), h2 = Header(2, "ABC00002", "b");
    // A preamble, a 21-byte line that is not a header, the same line with a CR (22 bytes) that
    // is one.
    const std::string pre = "preamble\n";
    // This line is 21 bytes without its line feed, one short of a header line, so it stays inside
    // article 1. The CR of the next line makes it 22 bytes, and that line starts article 2.
    const std::string short21 = "123/56789 ABC00001  x\n";
    const std::string crlf22 = "123/56789 ABC00001  x\r\n";
    const std::string log = pre + h1 + "\n" + short21 + crlf22 + "x\n" + h2 + "\ntail";
    const auto walk = Walk(log);
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].second, pre);
    EXPECT_EQ(walk[0].first, static_cast<int32_t>(pre.size()));
    EXPECT_EQ(walk[1].second, h1 + "\n" + short21);
    EXPECT_EQ(walk[2].second, crlf22 + "x\n");
    // The last article runs to the end of the file, so its text comes back with 0 instead of an
    // offset.
    EXPECT_EQ(walk[3].first, 0);
    EXPECT_EQ(walk[3].second, h2 + "\ntail");

    std::string text;
    // Reading at the file's end gives 0 and no text.
    EXPECT_EQ(ReadArticleText(path_, static_cast<int32_t>(log.size()), text), 0);
    EXPECT_TRUE(text.empty());
}

TEST_F(ReaderFile, FormBEndsAnArticleButIsNeverAccepted) {
    const std::string log = Header(1, "ABC00001", "a") + "\n" + "123/56789 ABC00002  b\n" +
                            Header(3, "ABC00003", "c") + "\n";
    vdtest::WriteFile(path_, log);
    ArticleFields f;
    // next is where article 1 ends, at the form B header line.
    const int32_t next = ReadArticle(path_, 0, f);
    EXPECT_EQ(f.ID, "ABC00001");
    EXPECT_EQ(ReadArticle(path_, next, f),
              0); // the form B article is skipped, the last is never delivered
}

TEST_F(ReaderFile, LastArticleAndEmptyFilesDeliverNothing) {
    ArticleFields f;
    // An empty file has no article. A file of one article has only a last article, which
    // ReadArticle does not deliver.
    for (const std::string& log : {std::string(), Header(1, "ABC00001", "a") + "\nbody\n"}) {
        vdtest::WriteFile(path_, log);
        EXPECT_EQ(ReadArticle(path_, 0, f), 0);
    }
}

TEST_F(ReaderFile, LineAcrossBlockBorder) {
    // The second header line starts at byte 250 and runs across the 256-byte border.
    std::string first = Header(1, "ABC00001", "a") + "\n";
    // Pads article 1 to exactly 250 bytes: the header and its line feed, then x's and a final line
    // feed. The header of article 2 therefore begins at 250 and crosses byte 256.
    first += std::string(250 - first.size() - 1, 'x') + "\n";
    const std::string log =
        first + Header(2, "ABC00002", "b") + "\n" + Header(3, "ABC00003", "c") + "\n";
    vdtest::WriteFile(path_, log);
    ArticleFields f;
    EXPECT_EQ(ReadArticle(path_, 0, f), 250);
    EXPECT_EQ(f.Size, 250);
}

TEST_F(ReaderFile, MissingFileThrows) {
    std::string text;
    // Both the offset reader and the reader's constructor report the missing file as LogIoError.
    EXPECT_THROW(ReadArticleText(dir_.File("absent"), 0, text), LogIoError);
    EXPECT_THROW(ForumLogReader(dir_.File("absent")), LogIoError);
}

// A log cut short or grown after the first article was read fails with that reason instead of
// ending early or reading on past the size it was opened with; an unchanged log reads to its end.
TEST_F(ReaderFile, LogChangedWhileReadFails) {
    std::string log;
    // Forty articles, each a header and a line of 50 x's. The ID digits repeat every ten articles.
    for (int i = 1; i <= 40; ++i) {
        log +=
            Header(i, "ABC0000" + std::to_string(i % 10), "a") + "\n" + std::string(50, 'x') + "\n";
    }
    struct Change {
        const char* name;
        void (*apply)(const std::string& path);
        bool fails;
    };
    const Change changes[] = {
        {"none", [](const std::string&) {}, false},
        {"cut short", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 500), 0); }, true},
        {"grown",
         [](const std::string& p) { std::ofstream(p, std::ios::app) << std::string(100, 'y'); },
         true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        vdtest::WriteFile(path_, log);
        ForumLogReader reader(path_, 64, 256);
        ArticleFieldViews f;
        // The first article is read before the change, so the reader has already opened the log at
        // its first size.
        ASSERT_GT(reader.Next(f), 0);
        // Cuts the file to 500 bytes or appends 100 bytes.
        c.apply(path_);
        int articles = 1;
        try {
            while (reader.Next(f) > 0) {
                ++articles;
            }
            EXPECT_FALSE(c.fails) << articles << " articles";
            // The 40th article is last and never delivered, so an unchanged log gives 39.
            EXPECT_EQ(articles, 39);
        } catch (const LogIoError& e) {
            EXPECT_TRUE(c.fails) << e.what();
            EXPECT_NE(std::string(e.what()).find("changed while it was read"), std::string::npos);
        }
    }
}

// The sequential reader must walk exactly like repeated ReadArticle calls, whatever the lines.
TEST_F(ReaderFile, SequentialReaderMatchesOffsetWalkOnGeneratedLogs) {
    std::mt19937 rng(20261214);
    // The last lines are longer than the smaller buffers below, with a marker after runs of
    // lead-range bytes of either parity.
    const std::vector<std::string> lines = {Header(1, "ABC00001", "a"),
                                            Header(2, "ZZZ00002", Sjis("じろう")),
                                            "00003/00000 abc00003  lower",
                                            "123/56789 ABC00004  formB",
                                            "00005/00000 ABC00005  ",
                                            "00006/00000 ABC00006 ",
                                            vdtest::CommentLine(2),
                                            "   1" + Sjis("へのコメント"),
                                            "",
                                            "\r",
                                            std::string(300, 'y'),
                                            Sjis("本文です"),
                                            std::string(1, '\0') + "nul",
                                            "-0001/00000 ABC00009  neg",
                                            Header(10, "ABC00010", "long") + std::string(700, 'h'),
                                            std::string(900, 'z') + vdtest::CommentLine(3),
                                            std::string(701, '\x88') + Sjis("へのコメント") +
                                                vdtest::CommentLine(4),
                                            std::string(700, '\x88') + vdtest::CommentLine(5)};
    for (int round = 0; round < 60; ++round) {
        // Every third round starts with a preamble before any header.
        std::string log = (round % 3 == 0) ? "preamble\n" : "";
        const int n = std::uniform_int_distribution<int>(0, 120)(rng);
        for (int i = 0; i < n; ++i) {
            log += lines[std::uniform_int_distribution<size_t>(0, lines.size() - 1)(rng)];
            // On odd rounds the last line has no line feed, so the log ends inside a line.
            if (i + 1 < n || round % 2 == 0) {
                log += "\n";
            }
        }
        vdtest::WriteFile(path_, log);
        std::vector<std::pair<int32_t, std::string>> expected;
        ArticleFields f;
        // The expected walk records each delivered article as its next offset and its fields
        // joined into one string.
        for (int32_t off = ReadArticle(path_, 0, f); off > 0; off = ReadArticle(path_, off, f)) {
            expected.emplace_back(off, f.ID + "|" + f.Handle + "|" + f.CommentRef + "|" +
                                           std::to_string(f.Number) + "|" + std::to_string(f.Size));
        }
        // Blocks, and bounds of the buffer that make long articles go through the digest.
        const std::pair<size_t, size_t> buffers[] = {
            {1, 1 << 20}, {7, 0}, {7, 100}, {256, 1 << 20}, {256, 300}, {1 << 20, 1 << 20}};
        for (const auto& [block, held] : buffers) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " block " << block << " held " << held);
            // Every block and held pair must give the same offsets and fields as the offset walk.
            // This includes a bound of 0 and bounds shorter than the longest lines.
            ForumLogReader reader(path_, block, held);
            std::vector<std::pair<int32_t, std::string>> got;
            for (int32_t off = reader.Next(f); off > 0; off = reader.Next(f)) {
                got.emplace_back(off, f.ID + "|" + f.Handle + "|" + f.CommentRef + "|" +
                                          std::to_string(f.Number) + "|" + std::to_string(f.Size));
            }
            EXPECT_EQ(got, expected);
        }
    }
}

namespace {

// The peak resident size of this process since the last ResetPeakKiB, in KiB.
long PeakKiB() {
    // Reads the VmHWM line of the Linux status file. atol skips the spaces after the 6-byte label
    // and stops before the kB unit. The result is -1 when no such line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}
void ResetPeakKiB() {
    // Writing 5 to clear_refs resets the peak resident size that VmHWM reports.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

// An article far larger than the reader's buffer is delivered with all its fields, and its text
// is never held: a hole of 256 MiB in a sparse file stands for the text.
TEST_F(ReaderFile, HugeArticleIsNotHeld) {
    // 256 MiB fits in int32_t, which the offsets and sizes below use.
    constexpr off_t kHole = off_t{256} << 20;
    const std::string head = Header(1, "ABC00001", "a") + "\n";
    const std::string tail = "\n" + Header(2, "ABC00002", "b") + "\n" + Header(3, "ABC00003", "c");
    struct Case {
        const char* name;
        std::string before; // line 2 and what follows it up to the hole
        std::string after;  // from the hole on to the tail
        std::string commentRef;
    };
    const Case cases[] = {
        {"long line 3", vdtest::CommentLine(7) + "\n", "", "00007"},
        {"long line 2, marker at its end", "", vdtest::CommentLine(9), "00009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vdtest::WriteFile(path_, head + c.before);
        std::filesystem::resize_file(path_, head.size() + c.before.size() + kHole);
        {
            std::ofstream out(path_, std::ios::binary | std::ios::app);
            out << c.after << tail;
        }
        ResetPeakKiB();
        const long before = PeakKiB();
        ForumLogReader reader(path_);
        ArticleFields f;
        const int32_t next = reader.Next(f);
        const auto size =
            static_cast<int32_t>(reader.FileSize()) - static_cast<int32_t>(tail.size()) + 1;
        EXPECT_EQ(next, size);
        EXPECT_EQ(f.Size, size);
        EXPECT_EQ(f.ID, "ABC00001");
        EXPECT_EQ(f.Handle, "a");
        EXPECT_EQ(f.CommentRef, c.commentRef);
        // The peak may grow by less than 64 MiB, a quarter of the hole.
        EXPECT_LT(PeakKiB() - before, 64 * 1024) << "the article's text was held";
    }
}
