// Layout and rendering of DOT text by the Graphviz libraries (cgraph and gvc). Graphviz keeps
// global state, so every call here runs under one lock: calls from several threads take turns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// Where the layout put everything, in points, with the origin at the top left of the graph's
// bounding box and y growing downwards.
struct GraphDrawing {
    struct Point {
        double X = 0;
        double Y = 0;
    };
    struct Node {
        std::string Name;
        std::string Label; // UTF-8
        Point Centre;
        // The node's box; with fixedsize=shape the layout widens it to the node's label.
        double Width = 0;
        double Height = 0;
        double FontSize = 14;
    };
    struct Edge {
        std::string Tail; // node names
        std::string Head;
        // Cubic Bezier pieces: a start point, then three points per piece.
        std::vector<Point> Points;
        // An arrowhead from the last point to its tip.
        bool Arrow = false;
        Point ArrowTip;
        double PenWidth = 1;
    };
    double Width = 0;
    double Height = 0;
    std::vector<Node> Nodes;
    std::vector<Edge> Edges;
};

// What one layout and picture may take. Laying out takes about 7 s for 5,000 members with 16,000
// edges and 22 s for 10,000 (sfdp, one core); a PNG takes four bytes a pixel while it is drawn
// (7,607 x 5,445 pixels: 250 MB). Beyond these bounds a layout or picture is refused at once.
struct GraphBounds {
    size_t Nodes = 5000;
    size_t Edges = 50000;
    uint64_t Pixels = 50000000; // of a PNG picture
};
inline constexpr GraphBounds kGraphBounds{};

// Why a graph of this many nodes and edges is refused a layout ("" when it is within the
// bounds): the caller adds how to keep fewer members. The window calls it before it starts a
// layout; RenderGraph checks it again.
std::string GraphLayoutRefusal(size_t nodes, size_t edges,
                               const GraphBounds& bounds = kGraphBounds);

struct GraphRenderRequest {
    std::string_view Dot;
    // The formats to write from one layout, in Graphviz's names: "svg", "png", "dot" (the graph
    // with its positions).
    std::vector<std::string> Formats;
    // The graph already carries positions (a "dot" output of an earlier layout): draw it as it
    // stands instead of laying it out again.
    bool Positioned = false;
    // Also return where the layout put the nodes and edges.
    bool Drawing = false;
    GraphBounds Bounds = kGraphBounds;
    // Told each stage as it begins: "layout", then each format's name.
    std::function<void(std::string_view stage)> Stage = nullptr;
};

struct GraphRenderResult {
    bool Ok = false;
    std::string Error;                // why it failed, in Graphviz's words when it gave some
    bool TooLarge = false;            // failed because the graph or picture passed the bounds
    std::vector<std::string> Outputs; // one per format, in the order asked
    GraphDrawing Drawing;             // when asked for
};

// Lays the graph out with the engine its "layout" attribute names ("dot" when it names none) and
// renders it in every format asked. A graph of more nodes or edges than the bounds, or a PNG of
// more pixels, fails at once with TooLarge set, before the layout or the picture is begun.
GraphRenderResult RenderGraph(const GraphRenderRequest& request);

} // namespace veldramor
