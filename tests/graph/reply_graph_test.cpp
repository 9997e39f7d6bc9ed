// The reply graph: which members and comments the filters keep, its DOT text, and what Graphviz
// makes of it.
#include "graph/ReplyGraph.h"
#include "graphviz/GraphRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace veldramor;

namespace {

// One member's comments for the fixture: says is its own comment count, and targets holds its
// number of comments on each member named.
struct MemberShape {
    const char* id;
    int32_t says;
    std::vector<std::pair<const char*, int32_t>> targets; // in ID order
};

// Five members: CCC writes most; AAA and EEE tie, so ID order decides between them.
MemberList Fixture() {
    // Comment counts are CCC 9, AAA 5, EEE 5, BBB 2 and DDD 1. AAA comments once on itself, which
    // makes a loop, and DDD comments on no one. Edge counts run from 1 to 4.
    const std::vector<MemberShape> shapes = {
        {"AAA00001", 5, {{"AAA00001", 1}, {"BBB00002", 3}, {"CCC00003", 1}}},
        {"BBB00002", 2, {{"AAA00001", 2}}},
        {"CCC00003", 9, {{"DDD00004", 4}}},
        {"DDD00004", 1, {}},
        {"EEE00005", 5, {{"AAA00001", 1}}},
    };
    MemberList members;
    for (const MemberShape& s : shapes) {
        auto m = std::make_unique<Member>();
        m->ID = s.id;
        // The handle is "h" plus the ID, so a label can be traced back to its member in the DOT
        // text and in drawings.
        m->Handle = std::string("h") + s.id;
        m->SayCount = s.says;
        for (const auto& [id, count] : s.targets) {
            IndividualSay say;
            say.ID = id;
            say.SayCount = count;
            m->SayList.push_back(say);
        }
        members.push_back(std::move(m));
    }
    return members;
}

// Passes text through unchanged, for the WriteDot calls that do not test the conversion.
std::string Identity(std::string_view s) {
    return std::string(s);
}

// "AAA>BBB:3" per edge, by the first three letters of the IDs.
std::vector<std::string> EdgeNames(const ReplyGraph& g) {
    std::vector<std::string> out;
    // An edge names its ends by index into Nodes, so each index is cast to size_t to reach the
    // node and its member.
    for (const GraphEdge& e : g.Edges) {
        out.push_back(g.Nodes[static_cast<size_t>(e.From)].Member->ID.substr(0, 3) + ">" +
                      g.Nodes[static_cast<size_t>(e.To)].Member->ID.substr(0, 3) + ":" +
                      std::to_string(e.Count));
    }
    return out;
}

std::vector<std::string> NodeNames(const ReplyGraph& g) {
    std::vector<std::string> out;
    // Nodes come in the graph's own order, which every case here shows to be ID order rather than
    // the order of comment counts.
    for (const GraphNode& n : g.Nodes) {
        out.push_back(n.Member->ID.substr(0, 3));
    }
    return out;
}

struct FilterCase {
    const char* name;
    GraphFilter filter;
    std::vector<std::string> nodes;
    std::vector<std::string> edges;
};

class ReplyGraphFilters : public ::testing::TestWithParam<FilterCase> {};

} // namespace

TEST_P(ReplyGraphFilters, KeepTheRightMembersAndComments) {
    const MemberList members = Fixture();
    // Each case gives the filter as two values: the least count an edge must have, and how many of
    // the members with the most comments to keep, where 0 keeps all.
    const ReplyGraph g = BuildReplyGraph(members, GetParam().filter);
    EXPECT_EQ(NodeNames(g), GetParam().nodes);
    EXPECT_EQ(EdgeNames(g), GetParam().edges);
}

// Top2 keeps CCC and AAA, because EEE ties AAA at 5 and the lower ID wins. Only edges between kept
// members stay, and the two values combine. Top2MinComments2 drops AAA's two edges of count 1.
// TopAboveCount keeps all five members for 99 and only the two edges of 3 or more. The last
// argument names each test after its case's name, which must stay letters and digits for gtest.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyGraphFilters,
    ::testing::Values(
        FilterCase{"Everything",
                   {1, 0},
                   {"AAA", "BBB", "CCC", "DDD", "EEE"},
                   {"AAA>AAA:1", "AAA>BBB:3", "AAA>CCC:1", "BBB>AAA:2", "CCC>DDD:4", "EEE>AAA:1"}},
        // Members left without any comment stay: the member filter is the top N alone.
        FilterCase{"MinComments2",
                   {2, 0},
                   {"AAA", "BBB", "CCC", "DDD", "EEE"},
                   {"AAA>BBB:3", "BBB>AAA:2", "CCC>DDD:4"}},
        FilterCase{"MinCommentsAboveAll", {5, 0}, {"AAA", "BBB", "CCC", "DDD", "EEE"}, {}},
        // CCC (9), then AAA and EEE (5 each): the tie goes to the lower ID, the others go.
        FilterCase{"Top3", {1, 3}, {"AAA", "CCC", "EEE"}, {"AAA>AAA:1", "AAA>CCC:1", "EEE>AAA:1"}},
        FilterCase{"Top2", {1, 2}, {"AAA", "CCC"}, {"AAA>AAA:1", "AAA>CCC:1"}},
        FilterCase{"Top2MinComments2", {2, 2}, {"AAA", "CCC"}, {}},
        FilterCase{"TopAboveCount",
                   {3, 99},
                   {"AAA", "BBB", "CCC", "DDD", "EEE"},
                   {"AAA>BBB:3", "CCC>DDD:4"}},
        // Values below the least meaningful ones mean no filter.
        FilterCase{"NonPositive",
                   {-7, -1},
                   {"AAA", "BBB", "CCC", "DDD", "EEE"},
                   {"AAA>AAA:1", "AAA>BBB:3", "AAA>CCC:1", "BBB>AAA:2", "CCC>DDD:4", "EEE>AAA:1"}}),
    [](const ::testing::TestParamInfo<FilterCase>& c) { return c.param.name; });

TEST(ReplyGraph, TargetsOutsideTheListAndEmptyList) {
    MemberList members = Fixture();
    // A comment target that is no member (a parameter file may hold one) gives no edge.
    members[3]->SayList.push_back({"ZZZ99999", 7, 0, 0.0f, 0.0f});
    // Under a default filter all six fixture edges stay and the edge to ZZZ99999 is dropped, so
    // its count of 7 does not reach MaxEdgeCount. The maxima stay CCC's 9 comments and its 4 on
    // DDD.
    const ReplyGraph g = BuildReplyGraph(members, {});
    EXPECT_EQ(g.Edges.size(), 6u);
    EXPECT_EQ(g.MaxSayCount, 9);
    EXPECT_EQ(g.MaxEdgeCount, 4);

    // An empty list gives no nodes or edges even with a top-10 filter, and WriteDot still returns
    // a graph, one with no edge in it.
    const ReplyGraph empty = BuildReplyGraph(MemberList{}, {1, 10});
    EXPECT_TRUE(empty.Nodes.empty());
    EXPECT_TRUE(empty.Edges.empty());
    EXPECT_EQ(WriteDot(empty, Identity).find("->"), std::string::npos);
}

TEST(ReplyGraph, DotText) {
    MemberList members = Fixture();
    members[0]->Handle = "a\"b\\c\td"; // quote, backslash and a control character
    // Top 2 keeps AAA as n0 and CCC as n1, joined by AAA's loop and by AAA's comment on CCC.
    const ReplyGraph g = BuildReplyGraph(members, {1, 2});
    // The converter sees every text taken from the log.
    std::vector<std::string> converted;
    // The converter wraps its input in angle brackets, so the DOT text shows which parts went
    // through it. The quote and backslash of the handle come out escaped, and the tab as a space.
    const std::string dot = WriteDot(g, [&](std::string_view s) {
        converted.emplace_back(s);
        return "<" + std::string(s) + ">";
    });
    EXPECT_EQ(dot.rfind("digraph replies {\n  graph [layout=dot,", 0), 0u) << dot;
    // The largest node is the widest, a self comment is a loop, the widest edge is the busiest.
    EXPECT_NE(dot.find("  n0 [id=n0, label=\"<a\\\"b\\\\c d>\", "
                       "tooltip=\"<AAA00001> <a\\\"b\\\\c d>\", width=1.194];\n"),
              std::string::npos)
        << dot;
    EXPECT_NE(dot.find("  n1 [id=n1, label=\"<hCCC00003>\", tooltip=\"<CCC00003> <hCCC00003>\", "
                       "width=1.500];\n"),
              std::string::npos)
        << dot;
    // Both kept edges count 1, which is also the busiest edge of this filtered graph, so both get
    // the full pen width of 6.000.
    EXPECT_NE(dot.find("  n0 -> n0 [penwidth=6.000, tooltip=\"1\"];\n"), std::string::npos);
    EXPECT_NE(dot.find("  n0 -> n1 [penwidth=6.000, tooltip=\"1\"];\n"), std::string::npos);
    EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
    // The IDs and handles of two nodes make four texts. Each is converted once, even though the
    // handle is used in both the label and the tooltip.
    EXPECT_EQ(converted.size(), 4u);
}

TEST(ReplyGraph, LayoutEngineBySize) {
    MemberList members;
    // There are 200 members with one comment each and no comments between them, so a top-N filter
    // keeps the N lowest IDs by the tie rule.
    for (int i = 0; i < 200; ++i) {
        auto m = std::make_unique<Member>();
        char id[16];
        std::snprintf(id, sizeof id, "AAA%05d", i);
        m->ID = id;
        m->SayCount = 1;
        members.push_back(std::move(m));
    }
    // Up to 60 nodes get the hierarchical layout and 61 get force-directed, even with no edges at
    // all.
    EXPECT_EQ(LayoutFor(BuildReplyGraph(members, {1, 60})), GraphLayout::Hierarchical);
    EXPECT_EQ(LayoutFor(BuildReplyGraph(members, {1, 61})), GraphLayout::ForceDirected);
    // Few members with many comments among them: force-directed as well.
    for (int i = 0; i < 10; ++i) {
        // Members 0 to 9 each comment once on members 0 to 10, themselves included, which adds 110
        // edges without changing SayCount. A top-11 filter therefore keeps exactly these eleven
        // members and every edge.
        for (int j = 0; j < 11; ++j) {
            members[static_cast<size_t>(i)]->SayList.push_back(
                {members[static_cast<size_t>(j)]->ID, 1, 0, 0, 0});
        }
    }
    const ReplyGraph dense = BuildReplyGraph(members, {1, 11});
    EXPECT_EQ(dense.Edges.size(), 110u);
    EXPECT_EQ(LayoutFor(dense), GraphLayout::ForceDirected);
    // The force-directed layout is written into the DOT text as the sfdp engine.
    EXPECT_NE(WriteDot(dense, Identity).find("layout=sfdp"), std::string::npos);
}

TEST(GraphRender, LayoutThenDrawAgainFromPositions) {
    const MemberList members = Fixture();
    const std::string dot = WriteDot(BuildReplyGraph(members, {}), Identity);
    // Outputs come in the order of the formats asked for, and the "dot" output is the graph with
    // its laid-out positions.
    const GraphRenderResult r = RenderGraph({dot, {"svg", "dot"}, false});
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Outputs.size(), 2u);
    // The SVG carries each node's id attribute and the handle as its label.
    for (const char* id : {"id=\"n0\"", "id=\"n4\"", "hAAA00001"}) {
        EXPECT_NE(r.Outputs[0].find(id), std::string::npos) << id;
    }
    EXPECT_NE(r.Outputs[1].find("pos="), std::string::npos);

    // The positioned DOT text is drawn again with the flag set, and the first eight bytes must be
    // the PNG signature.
    const GraphRenderResult png = RenderGraph({r.Outputs[1], {"png"}, true});
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Outputs[0].substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // An empty graph draws as an empty picture.
    const GraphRenderResult empty =
        RenderGraph({WriteDot(BuildReplyGraph(MemberList{}, {}), Identity), {"svg"}, false});
    // An empty graph still renders, to an SVG document with nothing drawn in it.
    ASSERT_TRUE(empty.Ok) << empty.Error;
    EXPECT_NE(empty.Outputs[0].find("<svg"), std::string::npos);
}

TEST(GraphRender, DrawingOfTheLayout) {
    const MemberList members = Fixture();
    for (const char* layout : {"dot", "sfdp"}) {
        std::string dot = WriteDot(BuildReplyGraph(members, {}), Identity);
        // 7 is the length of "layout=", so at points to the engine's name, which runs up to the
        // next comma and is replaced in place.
        const size_t at = dot.find("layout=") + 7;
        dot.replace(at, dot.find(',', at) - at, layout);
        // The fourth field asks for Drawing, the layout read back as shapes, with no output
        // formats at all.
        const GraphRenderResult r = RenderGraph({dot, {}, false, true});
        ASSERT_TRUE(r.Ok) << r.Error;
        const GraphDrawing& d = r.Drawing;
        ASSERT_EQ(d.Nodes.size(), 5u) << layout;
        ASSERT_EQ(d.Edges.size(), 6u) << layout;
        EXPECT_GT(d.Width, 0);
        EXPECT_GT(d.Height, 0);
        const auto inside = [&](const GraphDrawing::Point& p) {
            // A point counts as inside with one unit of slack on each side of the drawing's width
            // and height.
            return p.X >= -1 && p.X <= d.Width + 1 && p.Y >= -1 && p.Y <= d.Height + 1;
        };
        for (const GraphDrawing::Node& n : d.Nodes) {
            EXPECT_TRUE(inside(n.Centre)) << n.Name;
            // Heights are in points, 72 to the inch, so 0.3 inch is 21.6 points and passes the
            // bound of 20.
            EXPECT_GT(n.Height, 20) << n.Name; // at least 0.3 inch
            EXPECT_EQ(n.FontSize, 9);
        }
        // Node 2 is CCC in ID order, labelled with its handle.
        EXPECT_EQ(d.Nodes[2].Label, "hCCC00003");
        for (const GraphDrawing::Edge& e : d.Edges) {
            // Each edge is a cubic Bézier spline: a start point plus three more per segment. So
            // there are at least four points, and one more than a multiple of three.
            EXPECT_GE(e.Points.size(), 4u) << e.Tail << e.Head;
            EXPECT_EQ(e.Points.size() % 3, 1u);
            EXPECT_TRUE(e.Arrow) << layout << " " << e.Tail << "->" << e.Head;
            EXPECT_TRUE(inside(e.ArrowTip));
        }
        // The widest edge is the busiest comment (CCC00003 on DDD00004, 4 times).
        const auto widest =
            std::max_element(d.Edges.begin(), d.Edges.end(),
                             [](const auto& a, const auto& b) { return a.PenWidth < b.PenWidth; });
        // Node names are n plus the index, so n2 is CCC and n3 is DDD, the edge of 4 comments,
        // drawn at the full 6.0.
        EXPECT_EQ(widest->Tail + widest->Head, "n2n3");
        EXPECT_DOUBLE_EQ(widest->PenWidth, 6.0);
    }
}

TEST(GraphRender, FailuresAreReportedNotThrown) {
    struct Case {
        std::string dot;
        std::vector<std::string> formats;
        const char* says;
    };
    // Text that does not parse, an empty text, an unknown layout engine and an unknown format each
    // fail. For the last two, the error names what was not found.
    const std::vector<Case> cases = {
        {"digraph { a -> ", {"svg"}, "could not be read"},
        {"", {"svg"}, "could not be read"},
        {"digraph { graph [layout=nosuchengine]; a -> b }", {"svg"}, "nosuchengine"},
        {"digraph { a -> b }", {"nosuchformat"}, "nosuchformat"},
    };
    for (const Case& c : cases) {
        // A failure sets Ok to false, fills Error and returns no outputs.
        const GraphRenderResult r = RenderGraph({c.dot, c.formats, false});
        EXPECT_FALSE(r.Ok) << c.dot;
        EXPECT_NE(r.Error.find(c.says), std::string::npos) << r.Error;
        EXPECT_TRUE(r.Outputs.empty());
    }
    // Graphviz is usable again afterwards.
    EXPECT_TRUE(RenderGraph({"digraph { a -> b }", {"svg"}, false}).Ok);
}

// A layout or picture beyond the bounds fails at once with TooLarge and says
// how large it is; within them the stages are told in order; the bound of the picture is its
// pixels at the graph's resolution.
TEST(GraphRender, BoundsOfTheLayoutAndThePicture) {
    // The bounds are inclusive: exactly kGraphBounds.Nodes members and kGraphBounds.Edges edges
    // are not refused, and an empty string means no refusal.
    EXPECT_EQ(GraphLayoutRefusal(kGraphBounds.Nodes, kGraphBounds.Edges), "");
    // The message writes counts with thousands separators, and at most 5,000 members and 50,000
    // edges are allowed.
    EXPECT_EQ(GraphLayoutRefusal(kGraphBounds.Nodes + 1, 0),
              "the graph has 5,001 members and 0 edges; a drawing takes at most 5,000 members "
              "and 50,000 edges");
    EXPECT_NE(GraphLayoutRefusal(10, kGraphBounds.Edges + 1), "");

    const MemberList members = Fixture(); // 5 nodes, 6 edges
    const std::string dot = WriteDot(BuildReplyGraph(members, {}), Identity);
    struct Case {
        const char* name;
        GraphBounds bounds;
        std::vector<std::string> formats;
        bool ok;
        const char* says;
    };
    // Each GraphBounds gives members, edges and pixels. The fixture has 5 members and 6 edges, so
    // bounds of 4 members or 5 edges fail. 1,000 pixels is below the PNG's size, but it does not
    // bound SVG and DOT output.
    const Case cases[] = {
        {"within", {5, 6, 10000000}, {"svg", "png"}, true, ""},
        {"a node too many", {4, 6, 10000000}, {"svg"}, false, "5 members and 6 edges"},
        {"an edge too many", {5, 5, 10000000}, {"svg"}, false, "at most 5 members and 5 edges"},
        {"too many pixels",
         {5, 6, 1000},
         {"svg", "png"},
         false,
         "pixels; a picture takes at most 1,000"},
        {"pixels do not bound SVG", {5, 6, 1000}, {"svg", "dot"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> stages;
        GraphRenderRequest request{dot, c.formats};
        request.Bounds = c.bounds;
        // When the graph is within bounds, Stage is called with "layout" and then with each
        // format's name in the order asked.
        request.Stage = [&](std::string_view s) { stages.emplace_back(s); };
        const GraphRenderResult r = RenderGraph(request);
        EXPECT_EQ(r.Ok, c.ok) << r.Error;
        EXPECT_EQ(r.TooLarge, !c.ok);
        EXPECT_NE(r.Error.find(c.says), std::string::npos) << r.Error;
        if (c.ok) {
            std::vector<std::string> expected{"layout"};
            expected.insert(expected.end(), c.formats.begin(), c.formats.end());
            EXPECT_EQ(stages, expected);
        } else {
            EXPECT_TRUE(r.Outputs.empty());
        }
    }
    // The pixels counted are those of the picture drawn.
    GraphRenderRequest request{dot, {"png"}};
    const GraphRenderResult png = RenderGraph(request);
    ASSERT_TRUE(png.Ok);
    // Reads the four bytes at an offset as one big-endian number.
    const auto be32 = [&](size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 4; ++i) {
            v = v << 8 | static_cast<unsigned char>(png.Outputs[0][at + i]);
        }
        return v;
    };
    // A PNG begins with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the width is at 16 and the height at 20.
    const uint64_t pixels = be32(16) * be32(20); // IHDR width and height
    // A bound equal to the picture's pixels passes and one fewer is refused. So the count checked
    // is the drawn picture's width times height, and the bound is inclusive.
    request.Bounds.Pixels = pixels;
    EXPECT_TRUE(RenderGraph(request).Ok);
    request.Bounds.Pixels = pixels - 1;
    EXPECT_TRUE(RenderGraph(request).TooLarge) << pixels;
}
