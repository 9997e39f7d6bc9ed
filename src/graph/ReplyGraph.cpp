#include "graph/ReplyGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veldramor {

namespace {

// A layered drawing reads well only for few members with few comments among them; above these
// sizes it grows wide, its edges tangle and it takes long.
constexpr size_t kLayeredMaxNodes = 60;
constexpr size_t kLayeredMaxEdges = 100;

// Node widths (inches) and edge pen widths (points) grow with the square root of the count, so
// that the area follows the count.
constexpr double kMinWidth = 0.3;
constexpr double kWidthRange = 1.2;
constexpr double kMinPen = 0.6;
constexpr double kPenRange = 5.4;

double Scaled(int32_t value, int32_t max) {
    if (max <= 0 || value <= 0) {
        return 0.0;
    }
    return std::sqrt(static_cast<double>(value) / static_cast<double>(max));
}

// A DOT quoted string: quotes and backslashes escaped, control characters as spaces.
void Quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += ' ';
        } else {
            out += c;
        }
    }
    out += '"';
}

void Number(std::string& out, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    out += buf;
}

} // namespace

ReplyGraph BuildReplyGraph(const MemberList& members, const GraphFilter& filter) {
    ReplyGraph graph;
    std::vector<const Member*> kept;
    kept.reserve(members.size());
    for (const auto& m : members) {
        kept.push_back(m.get());
    }
    if (filter.Top > 0 && kept.size() > static_cast<size_t>(filter.Top)) {
        // The list is in ID order, so a stable sort breaks ties by ID.
        std::stable_sort(kept.begin(), kept.end(), [](const Member* a, const Member* b) {
            return a->SayCount > b->SayCount;
        });
        kept.resize(static_cast<size_t>(filter.Top));
        std::sort(kept.begin(), kept.end(),
                  [](const Member* a, const Member* b) { return CompareId(a->ID, b->ID) < 0; });
    }
    graph.Nodes.reserve(kept.size());
    for (const Member* m : kept) {
        graph.Nodes.push_back({m});
        graph.MaxSayCount = std::max(graph.MaxSayCount, m->SayCount);
    }
    // Both lists are in ID order: each target is found by bisection among the kept members.
    const auto nodeOf = [&](std::string_view id) -> int32_t {
        const auto it = std::lower_bound(
            kept.begin(), kept.end(), id,
            [](const Member* m, std::string_view key) { return CompareId(m->ID, key) < 0; });
        if (it == kept.end() || (*it)->ID != id) {
            return -1;
        }
        return static_cast<int32_t>(it - kept.begin());
    };
    const int32_t minComments = std::max<int32_t>(filter.MinComments, 1);
    for (size_t from = 0; from < kept.size(); ++from) {
        for (const IndividualSay& s : kept[from]->SayList) {
            if (s.SayCount < minComments) {
                continue;
            }
            const int32_t to = nodeOf(s.ID);
            if (to < 0) {
                continue;
            }
            graph.Edges.push_back({static_cast<int32_t>(from), to, s.SayCount});
            graph.MaxEdgeCount = std::max(graph.MaxEdgeCount, s.SayCount);
        }
    }
    return graph;
}

GraphLayout LayoutFor(const ReplyGraph& graph) {
    return graph.Nodes.size() <= kLayeredMaxNodes && graph.Edges.size() <= kLayeredMaxEdges
               ? GraphLayout::Hierarchical
               : GraphLayout::ForceDirected;
}

std::string NodeElementId(size_t index) {
    return "n" + std::to_string(index);
}

std::string WriteDot(const ReplyGraph& graph, const Utf8Converter& toUtf8) {
    std::string out;
    out.reserve(256 + graph.Nodes.size() * 160 + graph.Edges.size() * 48);
    out += "digraph replies {\n";
    if (LayoutFor(graph) == GraphLayout::Hierarchical) {
        out += "  graph [layout=dot, rankdir=LR, nodesep=0.3, ranksep=0.6";
    } else {
        // Straight edges and prism overlap removal keep a large drawing within seconds.
        out += "  graph [layout=sfdp, overlap=prism, splines=false, K=1.2";
    }
    char styles[320];
    std::snprintf(styles, sizeof styles,
                  ", outputorder=edgesfirst, bgcolor=white, pad=0.2];\n"
                  "  node [shape=circle, fixedsize=shape, style=filled, fillcolor=\"%s\", "
                  "color=\"%s\", fontname=\"IPAGothic\", fontsize=9];\n"
                  "  edge [color=\"%s%02x\", arrowsize=%.1f];\n",
                  graph_style::kNodeFill, graph_style::kNodeLine, graph_style::kEdgeColour,
                  graph_style::kEdgeAlpha, graph_style::kArrowSize);
    out += styles;
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const Member& m = *graph.Nodes[i].Member;
        const std::string handle = toUtf8(m.Handle);
        out += "  ";
        out += NodeElementId(i);
        out += " [id=";
        out += NodeElementId(i);
        out += ", label=";
        Quoted(out, handle);
        out += ", tooltip=";
        Quoted(out, toUtf8(m.ID) + " " + handle);
        out += ", width=";
        Number(out, kMinWidth + kWidthRange * Scaled(m.SayCount, graph.MaxSayCount));
        out += "];\n";
    }
    for (const GraphEdge& e : graph.Edges) {
        out += "  n";
        out += std::to_string(e.From);
        out += " -> n";
        out += std::to_string(e.To);
        out += " [penwidth=";
        Number(out, kMinPen + kPenRange * Scaled(e.Count, graph.MaxEdgeCount));
        out += ", tooltip=\"";
        out += std::to_string(e.Count);
        out += "\"];\n";
    }
    out += "}\n";
    return out;
}

} // namespace veldramor
