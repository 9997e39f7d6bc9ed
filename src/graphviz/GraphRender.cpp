/*
 * Runs DOT text through Graphviz: it parses the text with agmemread, checks the node and edge
 * counts against the bounds, lays the graph out, renders each requested format from that one
 * layout and, if asked, reads the positions back into a GraphDrawing. RenderGraph holds one
 * process-wide mutex for the whole call. That mutex also guards the shared GVC context and the
 * static error text filled by the Graphviz error callback. Each failure returns a result whose
 * Error text comes from Failure or a bounds message. Once gvLayout has succeeded, each return
 * frees the layout first, and a scope guard puts back the earlier error handler and level.
 */
#include "graphviz/GraphRender.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace veldramor {

namespace {

// A function-local static is built on first use, so the lock exists before the first caller takes
// it.
std::mutex& GraphvizLock() {
    static std::mutex lock;
    return lock;
}

// Graphviz reports its errors through a callback without context; the lock above makes the
// collected text belong to the call in progress.
std::string& CollectedErrors() {
    // RenderGraph clears this text at the start of each call, CollectError appends to it, and
    // Failure reads it.
    static std::string text;
    return text;
}

// Appends each message as Graphviz gives it; no separator is added between messages.
int CollectError(char* message) {
    CollectedErrors() += message;
    return 0;
}

// One context for the life of the process: its text layout keeps the names of the fonts it has
// seen in the context, and caches pointers to them beyond it, so a second context would read
// freed memory. Loading the plugins once also saves every later call the time.
GVC_t* Context() {
    // gvContext runs only once; if it returns null, the null stays cached and every later
    // RenderGraph fails with "Graphviz could not start".
    static GVC_t* const gvc = gvContext();
    return gvc;
}
// Lets unique_ptr close the graph read by agmemread on every return path.
struct GraphDeleter {
    void operator()(Agraph_t* g) const { agclose(g); }
};

// Trailing newlines and spaces are trimmed from the collected text, so "bad\n" turns into "what:
// bad"; with no collected text only what is returned.
std::string Failure(const char* what) {
    std::string text = what;
    std::string detail = CollectedErrors();
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) {
        detail.pop_back();
    }
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

// Returns otherwise when the attribute is missing, empty or has no leading number; strtod reads a
// leading number, so "1.5pt" gives 1.5.
double Number(void* object, const char* name, double otherwise) {
    const char* text = agget(object, const_cast<char*>(name));
    if (text == nullptr || *text == '\0') {
        return otherwise;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text ? value : otherwise;
}

// A missing attribute reads as the empty string.
std::string Text(void* object, const char* name) {
    const char* text = agget(object, const_cast<char*>(name));
    return text != nullptr ? text : "";
}

// Reads the layout back from the graph's records.
GraphDrawing Drawing(Agraph_t* g) {
    GraphDrawing d;
    const boxf bb = GD_bb(g);
    d.Width = bb.UR.x - bb.LL.x;
    d.Height = bb.UR.y - bb.LL.y;
    // Graphviz's y grows upward, so y is flipped and shifted to the box's top left: with
    // LL=(10,20) and UR=(110,220), (10,220) maps to (0,0) and (60,120) to (50,100).
    const auto at = [&](pointf p) { return GraphDrawing::Point{p.x - bb.LL.x, bb.UR.y - p.y}; };
    for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
        GraphDrawing::Node node;
        node.Name = agnameof(n);
        node.Label = Text(n, "label");
        node.Centre = at(ND_coord(n));
        // Graphviz keeps node sizes in inches; times 72 gives points, the unit of the coordinates.
        node.Width = ND_width(n) * 72.0;
        node.Height = ND_height(n) * 72.0;
        node.FontSize = Number(n, "fontsize", 14.0);
        d.Nodes.push_back(std::move(node));
        // Edges are visited as out-edges of their tail, so each edge is listed once, in its tail
        // node's turn.
        for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) {
            GraphDrawing::Edge edge;
            edge.Tail = agnameof(agtail(e));
            edge.Head = agnameof(aghead(e));
            edge.PenWidth = Number(e, "penwidth", 1.0);
            // The reply graph has no compound edges: one Bezier chain per edge.
            if (const splines* spl = ED_spl(e); spl != nullptr && spl->size > 0) {
                const bezier& b = spl->list[0];
                for (int k = 0; k < b.size; ++k) {
                    edge.Points.push_back(at(b.list[k]));
                }
                // eflag marks an arrowhead at the end of the curve, and ep is its tip.
                if (b.eflag) {
                    edge.Arrow = true;
                    edge.ArrowTip = at(b.ep);
                }
            }
            d.Edges.push_back(std::move(edge));
        }
    }
    return d;
}

// The pixels of a PNG picture of the laid-out graph: its box and padding at the graph's dpi
// (96 unless the graph sets one), as the cairo renderer sizes it.
uint64_t PngPixels(Agraph_t* g) {
    const boxf bb = GD_bb(g);
    // The dpi attribute comes first, then resolution, and 96 when neither holds a positive number.
    double dpi = Number(g, "dpi", 0.0);
    if (dpi <= 0) {
        dpi = Number(g, "resolution", 0.0);
    }
    if (dpi <= 0) {
        dpi = 96.0;
    }
    // The pad is in inches (default 4/72) and is turned into points. With a 720x360-point box and
    // pad=0.2, that is 14.4 points: w = 748.8*96/72 = 998.4 → 999, h = 518.4 → 519, giving 518,481
    // pixels.
    const double pad = Number(g, "pad", 4.0 / 72.0) * 72.0;
    const double w = (bb.UR.x - bb.LL.x + 2 * pad) * dpi / 72.0;
    const double h = (bb.UR.y - bb.LL.y + 2 * pad) * dpi / 72.0;
    // The negated tests also catch NaN.
    if (!(w > 0) || !(h > 0)) {
        return 0;
    }
    return static_cast<uint64_t>(std::ceil(w)) * static_cast<uint64_t>(std::ceil(h));
}

std::string Thousands(uint64_t n) {
    std::string digits = std::to_string(n);
    // Commas are inserted from the right, so the earlier positions stay valid: "50000000" →
    // "50000,000" → "50,000,000".
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

} // namespace

std::string GraphLayoutRefusal(size_t nodes, size_t edges, const GraphBounds& bounds) {
    // A count equal to its bound is still allowed.
    if (nodes <= bounds.Nodes && edges <= bounds.Edges) {
        return {};
    }
    return "the graph has " + Thousands(nodes) + " members and " + Thousands(edges) +
           " edges; a drawing takes at most " + Thousands(bounds.Nodes) + " members and " +
           Thousands(bounds.Edges) + " edges";
}

GraphRenderResult RenderGraph(const GraphRenderRequest& request) {
    // The lock is held up to the return, covering the handler swap, the layout, the rendering and
    // the readback.
    const std::lock_guard<std::mutex> guard(GraphvizLock());
    CollectedErrors().clear();
    const agusererrf previousHandler = agseterrf(CollectError);
    const agerrlevel_t previousLevel = agseterr(AGERR);
    struct Restore {
        agusererrf handler;
        agerrlevel_t level;
        ~Restore() {
            agseterrf(handler);
            agseterr(level);
        }
    } restore{previousHandler, previousLevel};
    // Resets the error count, so agerrors() below counts only this parse.
    agreseterrors();

    GraphRenderResult result;
    GVC_t* const gvc = Context();
    if (gvc == nullptr) {
        result.Error = Failure("Graphviz could not start");
        return result;
    }
    // A string_view need not end in NUL, so the text is copied into a std::string first.
    const std::string text(request.Dot); // agmemread reads up to a terminating NUL
    const std::unique_ptr<Agraph_t, GraphDeleter> graph(agmemread(text.c_str()));
    if (!graph || agerrors() > 0) {
        result.Error = Failure("the graph could not be read");
        return result;
    }
    // Negative counts are clamped to 0 before the cast to size_t.
    const auto nodes = static_cast<size_t>(std::max(agnnodes(graph.get()), 0));
    const auto edges = static_cast<size_t>(std::max(agnedges(graph.get()), 0));
    if (std::string refusal = GraphLayoutRefusal(nodes, edges, request.Bounds); !refusal.empty()) {
        result.Error = std::move(refusal);
        result.TooLarge = true;
        return result;
    }
    const auto stage = [&](std::string_view name) {
        if (request.Stage) {
            request.Stage(name);
        }
    };
    stage("layout");
    // nop2 keeps the positions already in the text; otherwise the graph's own layout attribute is
    // used, with dot as the default.
    std::string engine = "nop2";
    if (!request.Positioned) {
        const char* layout = agget(graph.get(), const_cast<char*>("layout"));
        engine = layout != nullptr && *layout != '\0' ? layout : "dot";
    }
    if (gvLayout(gvc, graph.get(), engine.c_str()) != 0) {
        result.Error = Failure(("the layout engine " + engine + " failed").c_str());
        return result;
    }
    // PNG size is checked before each png render. Any failure clears the outputs already made, so
    // a result never carries a partial set.
    for (const std::string& format : request.Formats) {
        if (format == "png") {
            if (const uint64_t pixels = PngPixels(graph.get()); pixels > request.Bounds.Pixels) {
                gvFreeLayout(gvc, graph.get());
                result.Error = "the PNG picture would have " + Thousands(pixels) +
                               " pixels; a picture takes at most " +
                               Thousands(request.Bounds.Pixels);
                result.TooLarge = true;
                result.Outputs.clear();
                return result;
            }
        }
        stage(format);
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gvc, graph.get(), format.c_str(), &data, &length) != 0 ||
            data == nullptr) {
            gvFreeRenderData(data);
            gvFreeLayout(gvc, graph.get());
            result.Error = Failure(("the " + format + " output failed").c_str());
            result.Outputs.clear();
            return result;
        }
        // Exactly length bytes are copied, so binary PNG data with NUL bytes stays whole before
        // the buffer is freed.
        result.Outputs.emplace_back(data, length);
        gvFreeRenderData(data);
    }
    if (request.Drawing) {
        // The drawing is read while the layout data still exists, before gvFreeLayout releases it.
        result.Drawing = Drawing(graph.get());
    }
    gvFreeLayout(gvc, graph.get());
    result.Ok = true;
    return result;
}

} // namespace veldramor
