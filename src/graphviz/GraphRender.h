// Layout and rendering of DOT text by the Graphviz libraries (cgraph and gvc). Graphviz keeps
// global state, so every call here runs under one lock: calls from several threads take turns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

struct GraphRenderRequest {
    std::string_view Dot;
    // The formats to write from one layout, in Graphviz's names: "svg", "png", "dot" (the graph
    // with its positions).
    std::vector<std::string> Formats;
    // The graph already carries positions (a "dot" output of an earlier layout): draw it as it
    // stands instead of laying it out again.
    bool Positioned = false;
};

struct GraphRenderResult {
    bool Ok = false;
    std::string Error;                // why it failed, in Graphviz's words when it gave some
    std::vector<std::string> Outputs; // one per format, in the order asked
};

// Lays the graph out with the engine its "layout" attribute names ("dot" when it names none) and
// renders it in every format asked.
GraphRenderResult RenderGraph(const GraphRenderRequest& request);

} // namespace veldramor
