#include "log/LogRun.h"

#include "log/ForumLog.h"

#include <cmath>
#include <new>

namespace veldramor {

namespace {

bool Aborted(const LogRunHooks& hooks) {
    return hooks.abortFlag != nullptr && *hooks.abortFlag;
}

void Yield(const LogRunHooks& hooks) {
    if (hooks.yield) {
        hooks.yield();
    }
}

void Progress(const LogRunHooks& hooks, long double done, long double total) {
    if (hooks.progress && total > 0) {
        hooks.progress(static_cast<int>(std::nearbyintl(done / total * 1000.0L)));
    }
}

} // namespace

LogRunResult RunLog(const std::string& path, TMemberList& members, TArticleList& articles,
                    const LogRunHooks& hooks, std::string* error) {
    // The run's lists are built aside: an aborted or failed run leaves the previous ones, and so
    // everything shown and saved from them, as they were.
    TMemberList newMembers;
    TArticleList newArticles;
    try {
        ForumLogReader reader(path);
        const auto size = static_cast<long double>(reader.FileSize());

        TStatisticsBuilder stats(newMembers, newArticles);

        // Pass 1, reading the log article by article.
        ArticleFields fields;
        while (!Aborted(hooks)) {
            Yield(hooks);
            const int32_t next = reader.Next(fields);
            if (next < 1) {
                break;
            }
            stats.Pass1(fields);
            Progress(hooks, next, size);
        }
        if (Aborted(hooks)) {
            return LogRunResult::Aborted;
        }

        stats.Sort();

        // Pass 2, comment targets, together with pass 3, comments received: pass 3 neither
        // yields nor tests the abort flag, and an aborted run is discarded whole, so doing both
        // in one walk gives the same lists.
        const size_t n = newArticles.size();
        for (size_t i = 0; i < n; ++i) {
            stats.Pass2And3(i);
            Progress(hooks, static_cast<long double>(i), static_cast<long double>(n));
            Yield(hooks);
            if (Aborted(hooks)) {
                return LogRunResult::Aborted;
            }
        }
        stats.Finish();
    } catch (const LogIoError& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return LogRunResult::Failed;
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = "out of memory while reading " + path;
        }
        return LogRunResult::Failed;
    }
    members.swap(newMembers);
    articles.swap(newArticles);
    return LogRunResult::Completed;
}

} // namespace veldramor
