// veldramor-cli graph: the reply graph of the worked example as DOT, SVG and PNG, its files and
// its usage errors.
#include "CliCommon.h"
#include "SjisText.h"
#include "SyntheticMembers.h"
#include "graph/ReplyGraph.h"
#include "graphviz/GraphRender.h"
#include "io/FileSave.h"
#include "warrior/ParamFile.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace veldramor::cli;

namespace {

// Holds the exit code of CmdGraph with the standard output and error text it wrote into string
// streams.
struct Result {
    int rc;
    std::string out, err;
};

// Counts how often part occurs in text; each search starts one byte past the last match, so
// overlapping matches are counted too. For example, " -> " in the DOT text of four edges gives 4.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Runs CmdGraph in this process rather than starting the program, so each test sees the exit code
// and both texts directly.
Result Graph(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = CmdGraph(args, out, err);
    return {rc, out.str(), err.str()};
}

// Each test gets a fresh temporary folder with the worked example written to forum.log before it
// runs.
class GraphCli : public ::testing::Test {
protected:
    void SetUp() override { vdtest::WriteFile(log_, vdtest::WorkedExampleLog()); }
    vdtest::TempDir dir_;
    // dir_ is declared before log_, so it is built first and log_ can take its path from it.
    std::string log_ = dir_.File("forum.log");
};

} // namespace

TEST_F(GraphCli, DotOfTheWorkedExample) {
    const Result r = Graph({log_});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Three members with their handles in UTF-8.
    EXPECT_NE(r.out.find("label=\"あるふぁ\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tooltip=\"CCC00003 ちゃーりー\""), std::string::npos);
    // rfind with position 0 only matches at the start, so this checks that the DOT text begins
    // with the graph header.
    EXPECT_EQ(r.out.rfind("digraph replies {", 0), 0u);
    // The edges are those of the comment-target lists: AAA00001 commented twice on BBB00002,
    // the others once each.
    for (const char* edge : {"n0 -> n1 [penwidth=6.000", "n1 -> n0 [penwidth=4.418",
                             "n1 -> n2 [penwidth=4.418", "n2 -> n0 [penwidth=4.418"}) {
        // The pair with two comments gets the widest edge, 6.000; each pair with one comment gets
        // 4.418.
        EXPECT_NE(r.out.find(edge), std::string::npos) << edge;
    }
    // Exactly four edges, so none besides the four listed above.
    EXPECT_EQ(Count(r.out, " -> "), 4);
    // The filters reach the graph.
    const Result top = Graph({log_, "--top", "1"});
    // With one member left, no edge can remain; the member kept is AAA00001, not BBB00002.
    EXPECT_EQ(top.out.find("->"), std::string::npos);
    EXPECT_NE(top.out.find("AAA00001"), std::string::npos);
    EXPECT_EQ(top.out.find("BBB00002"), std::string::npos);
    // Only the pair with two comments, AAA00001 on BBB00002, passes a minimum of 2.
    const Result busy = Graph({log_, "--min-comments", "2"});
    EXPECT_EQ(Count(busy.out, " -> "), 1);
    EXPECT_NE(busy.out.find("n0 -> n1"), std::string::npos);
}

TEST_F(GraphCli, SvgAndPngFiles) {
    const Result svg = Graph({log_, "--format", "svg"});
    ASSERT_EQ(svg.rc, 0) << svg.err;
    EXPECT_NE(svg.out.find("<svg"), std::string::npos);
    EXPECT_NE(svg.out.find("ぶらぼー"), std::string::npos);

    const std::string png = dir_.File("g.png");
    // PNG has no text form on standard output, so it is written to the file named by -o.
    ASSERT_EQ(Graph({log_, "--format", "png", "-o", png}).rc, 0);
    EXPECT_EQ(vdtest::ReadFile(png).substr(0, 4), "\x89PNG");
    const std::string dot = dir_.File("g.dot");
    // -o may come before FILE; the file it writes holds the same text as the DOT on standard
    // output.
    ASSERT_EQ(Graph({"-o", dot, log_}).rc, 0);
    EXPECT_EQ(vdtest::ReadFile(dot), Graph({log_}).out);
}

TEST_F(GraphCli, EmptyMemberListGivesAnEmptyGraph) {
    // A parameter file of no members: a log without an article is refused.
    const std::string empty = dir_.File("empty.wrp");
    vdtest::WriteFile(empty, std::string(4, '\0'));
    for (const char* format : {"dot", "svg"}) {
        const Result r = Graph({empty, "--format", format});
        EXPECT_EQ(r.rc, 0) << r.err;
        // Neither the SVG id nor the DOT statement of a first node appears, so the graph has no
        // node.
        EXPECT_EQ(r.out.find("id=\"n0\""), std::string::npos);
        EXPECT_EQ(r.out.find("n0 ["), std::string::npos);
    }
}

TEST_F(GraphCli, UnwritableTargetKeepsThePreviousFile) {
    const std::string target = dir_.File("kept.svg");
    vdtest::WriteFile(target, "previous");
    // Every path is refused for writing; the check that was in place is restored right after the
    // call, so later tests keep it.
    const auto previous = veldramor::SetWriteAccessCheck([](const std::string&) { return false; });
    const Result r = Graph({log_, "--format", "svg", "-o", target});
    veldramor::SetWriteAccessCheck(previous);
    EXPECT_EQ(r.rc, kExitError);
    EXPECT_NE(r.err.find("cannot write " + target + ": Permission denied"), std::string::npos)
        << r.err;
    // The refusal comes before anything is written, so the old content stays.
    EXPECT_EQ(vdtest::ReadFile(target), "previous");

    // A folder that does not exist fails with the system's error text.
    const Result missing = Graph({log_, "-o", dir_.File("no/such/folder/g.dot")});
    EXPECT_EQ(missing.rc, kExitError);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

// SVG and PNG of a graph beyond the bounds are refused at once, with the way to keep fewer
// members; DOT has no bound, and --top brings the graph within them. -o naming the input is a
// usage error.
TEST_F(GraphCli, PicturesBeyondTheBoundsAreRefusedAtOnce) {
    // One member more than the node bound allows; the expected message below gives that bound as
    // 5,000 and the count as 5,001.
    const std::string wrp = dir_.File("many.wrp");
    ASSERT_TRUE(veldramor::SaveParamFile(
        wrp, vdtest::SyntheticMembers(static_cast<int>(veldramor::kGraphBounds.Nodes) + 1, 2, 7)));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int rc;
        const char* says;
    };
    const Case cases[] = {
        {"svg",
         {wrp, "--format", "svg"},
         kExitError,
         "the graph has 5,001 members and 10,002 edges; a drawing takes at most 5,000 members and "
         "50,000 edges: keep fewer members with --top N"},
        {"png", {wrp, "--format", "png", "-o", dir_.File("g.png")}, kExitError, "--top N"},
        {"dot", {wrp}, kExitOk, ""},
        {"svg of the top 30", {wrp, "--format", "svg", "--top", "30"}, kExitOk, ""},
        {"over the input", {wrp, "--format", "svg", "-o", wrp}, kExitUsage, "same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Graph(c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err;
        // In the cases with an empty says, find returns 0, so this check always holds there.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.rc == kExitError) {
            EXPECT_TRUE(r.out.empty()); // refused before the layout: not even the DOT text
        }
    }
    // The PNG case was refused, so no file was made at its path.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("g.png")));
}

TEST_F(GraphCli, UsageErrors) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{}, "FILE missing"},
        {{log_, "--format", "gif"}, "--format takes dot, svg or png"},
        {{log_, "--format", "png"}, "PNG output needs -o"},
        {{log_, "--top"}, "--top needs a value"},
        {{log_, "--top", "-1"}, "--top takes"},
        {{log_, "--top", "12x"}, "--top takes"},
        {{log_, "--min-comments", "0"}, "--min-comments takes"},
        {{log_, "--min-comments", "99999999999"}, "--min-comments takes"},
        {{log_, "--sjis"}, "unknown option --sjis"},
    };
    for (const auto& [args, says] : cases) {
        const Result r = Graph(args);
        EXPECT_EQ(r.rc, kExitUsage) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        // Each usage error also prints the usage line of the graph command.
        EXPECT_NE(r.err.find("usage: veldramor-cli graph FILE"), std::string::npos);
    }
    // A file that does not exist is an error of reading, exit kExitError, not a usage error.
    const Result missing = Graph({dir_.File("missing.log")});
    EXPECT_EQ(missing.rc, kExitError);
}
