#include "log/LogRun.h"

#include "log/ForumLog.h"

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

// done / total x 1000 rounded to the nearest integer, halves to even, in exact integer steps.
void Progress(const LogRunHooks& hooks, int64_t done, int64_t total) {
    if (!hooks.progress || total <= 0) {
        return;
    }
    const int64_t scaled = done * 1000;
    int64_t q = scaled / total;
    const int64_t twice = (scaled % total) * 2;
    if (twice > total || (twice == total && (q & 1) != 0)) {
        ++q;
    }
    hooks.progress(static_cast<int>(q));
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
        const int64_t size = reader.FileSize();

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
            Progress(hooks, static_cast<int64_t>(i), static_cast<int64_t>(n));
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
