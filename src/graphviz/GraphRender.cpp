#include "graphviz/GraphRender.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <memory>
#include <mutex>

namespace veldramor {

namespace {

std::mutex& GraphvizLock() {
    static std::mutex lock;
    return lock;
}

// Graphviz reports its errors through a callback without context; the lock above makes the
// collected text belong to the call in progress.
std::string& CollectedErrors() {
    static std::string text;
    return text;
}

int CollectError(char* message) {
    CollectedErrors() += message;
    return 0;
}

struct ContextDeleter {
    void operator()(GVC_t* gvc) const { gvFreeContext(gvc); }
};
struct GraphDeleter {
    void operator()(Agraph_t* g) const { agclose(g); }
};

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

} // namespace

GraphRenderResult RenderGraph(const GraphRenderRequest& request) {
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
    agreseterrors();

    GraphRenderResult result;
    const std::unique_ptr<GVC_t, ContextDeleter> gvc(gvContext());
    if (!gvc) {
        result.Error = Failure("Graphviz could not start");
        return result;
    }
    const std::string text(request.Dot); // agmemread reads up to a terminating NUL
    const std::unique_ptr<Agraph_t, GraphDeleter> graph(agmemread(text.c_str()));
    if (!graph || agerrors() > 0) {
        result.Error = Failure("the graph could not be read");
        return result;
    }
    std::string engine = "nop2";
    if (!request.Positioned) {
        const char* layout = agget(graph.get(), const_cast<char*>("layout"));
        engine = layout != nullptr && *layout != '\0' ? layout : "dot";
    }
    if (gvLayout(gvc.get(), graph.get(), engine.c_str()) != 0) {
        result.Error = Failure(("the layout engine " + engine + " failed").c_str());
        return result;
    }
    for (const std::string& format : request.Formats) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gvc.get(), graph.get(), format.c_str(), &data, &length) != 0 ||
            data == nullptr) {
            gvFreeRenderData(data);
            gvFreeLayout(gvc.get(), graph.get());
            result.Error = Failure(("the " + format + " output failed").c_str());
            result.Outputs.clear();
            return result;
        }
        result.Outputs.emplace_back(data, length);
        gvFreeRenderData(data);
    }
    gvFreeLayout(gvc.get(), graph.get());
    result.Ok = true;
    return result;
}

} // namespace veldramor
