// The reply graph of a busy forum: 3,000 members and 30,000 comment-target entries, activity and
// attention both heavy-tailed (or the members of a forum log or parameter file named on the line).
//
// 1. The command line's DOT of the whole graph, `veldramor-cli graph FILE`, on a parameter file of
//    those members, reading included. Yardstick in the same run: `veldramor-cli warriors FILE` on
//    the same file, which reads it the same way and prints one row per member.
// 2. The reply graph window (offscreen) drawing the top 300 members, from the press of 表示 to
//    the drawing painted. Yardsticks in the same run: the bare Graphviz layout and rendering of
//    the same DOT text without a window, and the longest time the window's event loop waited
//    while the layout ran (how long the window could have seemed frozen).
//
//   bench_graph [FILE [TOP]]   (default: the synthetic members; TOP 300)
#include "CliCommon.h"
#include "ReplyGraphWindow.h"
#include "SyntheticMembers.h"
#include "UiText.h"
#include "graph/ReplyGraph.h"
#include "graphviz/GraphRender.h"
#include "warrior/ParamFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QSpinBox>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace veldramor;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename F> double Best(int runs, F&& f) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const Clock::time_point start = Clock::now();
        f();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int top = argc > 2 ? std::atoi(argv[2]) : 300;
    QApplication app(argc, argv);
    ui::InstallFontSubstitutions();

    std::string input;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("bench_graph." + std::to_string(getpid()));
    if (argc > 1) {
        input = argv[1];
    } else {
        std::filesystem::create_directories(scratch);
        input = (scratch / "members.wrp").string();
        std::string why;
        // Handles メンバ + number, in Shift-JIS.
        const MemberList made = vdtest::SyntheticMembers(3000, 10, 7, "\x83\x81\x83\x93\x83\x6f");
        if (!SaveParamFile(input, made, &why)) {
            std::fprintf(stderr, "cannot write %s: %s\n", input.c_str(), why.c_str());
            return 1;
        }
    }
    Session session;
    std::ostringstream quiet;
    if (!cli::LoadInput({input}, session, quiet)) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    const MemberList& members = session.Members();
    const ReplyGraph whole = BuildReplyGraph(members, {});
    std::printf("members %zu, comment edges %zu\n", whole.Nodes.size(), whole.Edges.size());

    // 1. The command line.
    size_t dotBytes = 0;
    const double dotSeconds = Best(3, [&] {
        std::ostringstream out, err;
        cli::CmdGraph({input}, out, err);
        dotBytes = out.str().size();
    });
    const double warriorsSeconds = Best(3, [&] {
        std::ostringstream out, err;
        cli::CmdWarriors({input}, out, err);
    });
    std::printf("cli graph (DOT, whole graph, %zu bytes): %.3f s = %.2f x cli warriors (%.3f s)\n",
                dotBytes, dotSeconds, dotSeconds / warriorsSeconds, warriorsSeconds);

    // 2. The window, against the bare layout of the same graph.
    const ReplyGraph topGraph = BuildReplyGraph(members, {1, top});
    const std::string dot = WriteDot(topGraph, cli::SjisToUtf8);
    const double bareSeconds = Best(1, [&] {
        const GraphRenderResult r = RenderGraph({dot, {"dot"}, false, true});
        if (!r.Ok)
            std::fprintf(stderr, "layout failed: %s\n", r.Error.c_str());
    });

    ui::QtDialogs dialogs;
    ui::ReplyGraphWindow window(dialogs, [&members] { return &members; });
    window.topBox()->setValue(top);
    window.show();
    qint64 longestWait = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestWait = std::max(longestWait, sinceTick.restart()); });
    const Clock::time_point start = Clock::now();
    window.draw();
    sinceTick.start();
    ticker.start();
    while (window.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    const double laidOutSeconds = Seconds(Clock::now() - start);
    window.view()->viewport()->grab(); // the first painting of the drawing
    const double windowSeconds = Seconds(Clock::now() - start);
    std::printf("window, top %d (%zu edges, %s): %.3f s = %.2f x the bare layout (%.3f s); "
                "longest event-loop wait %lld ms = %.3f of the window's time\n",
                top, topGraph.Edges.size(),
                LayoutFor(topGraph) == GraphLayout::Hierarchical ? "dot" : "sfdp", windowSeconds,
                windowSeconds / bareSeconds, bareSeconds, static_cast<long long>(longestWait),
                static_cast<double>(longestWait) / 1000.0 / windowSeconds);
    std::printf("  of which the layout until shown %.3f s, the first painting %.3f s\n",
                laidOutSeconds, windowSeconds - laidOutSeconds);
    if (window.nodeCount() != static_cast<int>(topGraph.Nodes.size()))
        std::fprintf(stderr, "the window drew %d members, not %zu\n", window.nodeCount(),
                     topGraph.Nodes.size());

    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
