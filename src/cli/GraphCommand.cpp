// The graph subcommand: the reply graph of the members as DOT, SVG or PNG.
#include "CliCommon.h"

#include "graph/ReplyGraph.h"
#include "graphviz/GraphRender.h"
#include "io/FileSave.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

namespace veldramor::cli {

namespace {

// Printed after every usage error, and also as the first line of GraphUsageText.
const char* const kGraphUsage =
    "veldramor-cli graph FILE [--min-comments N] [--top N] [--format dot|svg|png] [-o OUT]";

// Writes the reason and the usage line to err, then returns kExitUsage. Every parsing failure in
// CmdGraph therefore ends with a single return of this call.
int GraphUsage(std::ostream& err, const std::string& why) {
    err << "veldramor-cli graph: " << why << "\nusage: " << kGraphUsage << "\n";
    return kExitUsage;
}

// Accepts only a whole decimal int32_t that is at least `least`. For example, "12x" stops the
// parse before "x", "3000000000" overflows, and "+5" is not accepted by from_chars. Each of these
// gives nullopt, as does any value below `least`.
std::optional<int32_t> WholeNumber(const std::string& s, int32_t least) {
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || value < least) {
        return std::nullopt;
    }
    return value;
}

// How to keep a picture within the bounds.
constexpr std::string_view kFewer =
    ": keep fewer members with --top N (or fewer edges with --min-comments N), or write DOT";

// While Graphviz works, shows on stderr (a terminal only) what it does and for how long, once a
// second; wipes the line at the end. Ctrl+C ends the program at any moment, as SIGINT does.
class RenderProgress {
public:
    // The ticker thread is started only when stderr is a terminal. Otherwise Stage merely records
    // text and the destructor returns at once.
    RenderProgress(std::ostream& err, size_t nodes, size_t edges)
        : err_(err), nodes_(nodes), edges_(edges) {
        if (::isatty(STDERR_FILENO) == 1) {
            ticker_ = std::thread([this] { Tick(); });
        }
    }
    // Sets done_ under the lock and wakes the ticker, so that it does not sleep out the rest of
    // its second. It then joins the thread before wiping the line, so the thread never writes
    // after the wipe.
    ~RenderProgress() {
        if (!ticker_.joinable()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        ticker_.join();
        // width_ is still 0 if no tick was ever printed, for example when the render finished
        // within a second. In that case nothing is written.
        if (width_ > 0) {
            err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
        }
    }
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;
    // Runs on the rendering thread through the request's Stage callback, while Tick reads stage_
    // under the same lock. For example, "layout" with 40 nodes and 70 edges gives "laying out 40
    // members and 70 edges", and "svg" gives "drawing the svg picture".
    void Stage(std::string_view stage) {
        const std::lock_guard<std::mutex> lock(mutex_);
        stage_ = stage == "layout" ? "laying out " + std::to_string(nodes_) + " members and " +
                                         std::to_string(edges_) + " edges"
                                   : "drawing the " + std::string(stage) + " picture";
    }

private:
    void Tick() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // After each one-second timeout the predicate is still false, so the loop prints one line.
        // Once done_ is set, wait_for returns true and the loop ends. The lock is held while
        // writing, so Stage cannot change stage_ in the middle of a line.
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            std::string line = stage_ + ": " + std::to_string(seconds) + " s (Ctrl+C stops)";
            const size_t width = line.size();
            // Pads the new line to the width of the previous one so that its leftover characters
            // are overwritten. For example, after a 40-character line, a 35-character line gets 5
            // trailing spaces.
            line.resize(std::max(width, width_), ' ');
            width_ = width;
            err_ << "\r" << line << std::flush;
        }
    }

    std::ostream& err_;
    size_t nodes_, edges_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::string stage_ = "starting Graphviz";
    size_t width_ = 0;
    std::thread ticker_;
};

} // namespace

// The limits in this text are read from kGraphBounds when it runs, so the help shows the same
// numbers that the bounds hold.
std::string GraphUsageText() {
    return std::string("\nusage: ") + kGraphUsage +
           "\n"
           "\n"
           "Writes the reply graph of FILE: one node per member, as large as the member's article\n"
           "count (発言数), and one edge from a member to each member they commented on, as wide "
           "as\n"
           "the number of those comments. Graphviz lays it out (dot for small graphs, sfdp for\n"
           "large ones) for SVG and PNG; DOT is written without a layout.\n"
           "SVG and PNG take at most " +
           std::to_string(kGraphBounds.Nodes) + " members and " +
           std::to_string(kGraphBounds.Edges) +
           " edges (after --top and --min-comments),\n"
           "and a PNG at most " +
           std::to_string(kGraphBounds.Pixels) +
           " pixels; a larger graph is refused at once (exit code 1).\n"
           "On a terminal, stderr shows how long the layout has run; Ctrl+C stops it.\n"
           "\n"
           "  --min-comments N  leave out edges of fewer than N comments (default 1)\n"
           "  --top N           keep only the N members with the most articles (default 0: all)\n"
           "  --format F        dot (default), svg or png\n"
           "  -o OUT            write OUT (replaced whole, or left as it was on failure); without\n"
           "                    it DOT and SVG go to stdout, PNG needs it\n";
}

// Parses the options in one pass, checks how they combine, opens the inputs and builds the reply
// graph. It then either keeps the DOT text or has Graphviz render it. The result goes to stdout,
// or to OUT through SaveFile.
int CmdGraph(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    GraphFilter filter;
    std::string format = "dot";
    std::optional<std::string> target;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue =
            a == "--min-comments" || a == "--top" || a == "--format" || a == "-o";
        // An option that needs a value but comes last is refused here, before args[++i] could read
        // past the end of args.
        if (takesValue && i + 1 >= args.size()) {
            return GraphUsage(err, a + " needs a value");
        }
        if (a == "--min-comments") {
            const auto n = WholeNumber(args[++i], 1);
            if (!n) {
                return GraphUsage(err, "--min-comments takes a whole number from 1 to 2147483647");
            }
            filter.MinComments = *n;
        } else if (a == "--top") {
            const auto n = WholeNumber(args[++i], 0);
            if (!n) {
                return GraphUsage(err, "--top takes a whole number from 0 to 2147483647");
            }
            filter.Top = *n;
        } else if (a == "--format") {
            format = args[++i];
            if (format != "dot" && format != "svg" && format != "png") {
                return GraphUsage(err, "--format takes dot, svg or png");
            }
        } else if (a == "-o") {
            target = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return GraphUsage(err, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        return GraphUsage(err, "FILE missing");
    }
    // PNG output is only written to a file; the help text says so as well.
    if (format == "png" && !target) {
        return GraphUsage(err, "PNG output needs -o OUT");
    }
    if (target && target->empty()) {
        return GraphUsage(err, "-o needs a file name (without -o, DOT and SVG go to stdout)");
    }
    if (target) {
        // OutputClash receives -o marked as the output and each FILE marked as an input. Any clash
        // it reports is refused before an input is opened or OUT is touched.
        std::vector<CommandFile> named = {{"-o", *target, true}};
        for (const std::string& file : files) {
            named.push_back({"FILE", file, false});
        }
        if (const std::string clash = OutputClash(named); !clash.empty()) {
            return GraphUsage(err, clash);
        }
    }
    Session session;
    if (const int rc = OpenInput(files, session, "graph", err); rc != kExitOk) {
        return rc;
    }
    const ReplyGraph graph = BuildReplyGraph(session.Members(), filter);
    if (format != "dot") {
        // Refused before the DOT text is made: a layout beyond the bounds would run for minutes.
        if (const std::string refusal = GraphLayoutRefusal(graph.Nodes.size(), graph.Edges.size());
            !refusal.empty()) {
            err << "veldramor-cli graph: " << refusal << kFewer << "\n";
            return kExitError;
        }
    }
    // The DOT text is built for every format. For svg and png it is the renderer's input, and its
    // content is replaced by the rendered picture further down.
    std::string content = WriteDot(graph, SjisToUtf8);
    if (format != "dot") {
        GraphRenderResult rendered;
        {
            // The progress object lives only in this block. Its destructor stops the ticker and
            // wipes its line before any error message below is printed.
            RenderProgress progress(err, graph.Nodes.size(), graph.Edges.size());
            GraphRenderRequest request{content, {format}, false};
            // The callback holds progress by reference. This is valid because RenderGraph returns
            // before the block ends.
            request.Stage = [&progress](std::string_view stage) { progress.Stage(stage); };
            rendered = RenderGraph(request);
        }
        if (!rendered.Ok) {
            err << "veldramor-cli graph: " << rendered.Error
                << (rendered.TooLarge ? std::string(kFewer) : std::string()) << "\n";
            return kExitError;
        }
        // Exactly one format was requested, so the first output is the rendered picture.
        content = std::move(rendered.Outputs.front());
    }
    if (!target) {
        out << content;
        // A stream that failed while writing, such as a closed pipe, gives kExitError.
        return out ? kExitOk : kExitError;
    }
    // A nonzero result from SaveFile is an error code, which SaveErrorText turns into the message.
    if (const int e = SaveFile(*target, content); e != 0) {
        err << "veldramor-cli graph: cannot write " << *target << ": " << SaveErrorText(*target, e)
            << "\n";
        return kExitError;
    }
    return kExitOk;
}

} // namespace veldramor::cli
