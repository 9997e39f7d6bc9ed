// The reply graph: members as nodes, the comments of one member on another as directed edges,
// filtered to what a reader can take in, and written as Graphviz DOT text.
#pragma once

#include "log/Member.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

struct GraphFilter {
    // Edges with fewer comments than this are left out.
    int32_t MinComments = 1;
    // Only the members with the most articles (ties by ID), 0 for every member.
    int32_t Top = 0;
};

struct GraphNode {
    const veldramor::Member* Member = nullptr;
};

struct GraphEdge {
    int32_t From = 0; // node indices
    int32_t To = 0;
    int32_t Count = 0; // SayCount of the comment-target entry
};

struct ReplyGraph {
    std::vector<GraphNode> Nodes; // in ascending ID order
    std::vector<GraphEdge> Edges; // by source node, then target node
    int32_t MaxSayCount = 0;      // largest article count among the nodes
    int32_t MaxEdgeCount = 0;     // largest edge count
};

// The graph of the members kept by the filter and the comments among them. The graph refers to
// the members, which must outlive it.
ReplyGraph BuildReplyGraph(const MemberList& members, const GraphFilter& filter);

// The colours of the drawing, shared by the DOT text and the window that draws its layout.
namespace graph_style {
inline constexpr char kNodeFill[] = "#d7e6f5";
inline constexpr char kNodeLine[] = "#3b6ea5";
inline constexpr char kEdgeColour[] = "#5a5a5a";
inline constexpr int kEdgeAlpha = 0x99;
inline constexpr double kArrowSize = 0.6; // times Graphviz's arrow length of 10 points
} // namespace graph_style

enum class GraphLayout { Hierarchical, ForceDirected };

// Layered drawing for graphs small enough to read that way, force-directed otherwise.
GraphLayout LayoutFor(const ReplyGraph& graph);

// Converts a Shift-JIS text of the log (a handle) to UTF-8.
using Utf8Converter = std::function<std::string(std::string_view)>;

// The graph as DOT text in UTF-8 with the layout engine chosen by LayoutFor, node sizes by
// article count and edge widths by comment count. Node k carries the id "n<k>", so that a
// drawing can be mapped back to its members.
std::string WriteDot(const ReplyGraph& graph, const Utf8Converter& toUtf8);

// The node id written for node index.
std::string NodeElementId(size_t index);

} // namespace veldramor
