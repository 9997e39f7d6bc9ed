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

// The progress bar's value, done / total x 1000 rounded to the nearest integer with halves to
// even, for a count that only grows. The exact division is made only when the value can have
// changed, that is once done reaches a bound at or below the next rounding threshold.
class ProgressScale {
public:
    explicit ProgressScale(int64_t total) : total_(total) {}
    int Value(int64_t done) {
        if (done >= nextCheck_) {
            const int64_t scaled = done * 1000;
            int64_t q = scaled / total_;
            const int64_t twice = (scaled % total_) * 2;
            if (twice > total_ || (twice == total_ && (q & 1) != 0)) {
                ++q;
            }
            value_ = static_cast<int>(q);
            // The value stays below value_ + 1 while done x 2000 < (2 value_ + 1) x total.
            nextCheck_ = (2 * q + 1) * total_ / 2000;
        }
        return value_;
    }

private:
    int64_t total_;
    int64_t nextCheck_ = 0;
    int value_ = 0;
};

// Tells the hook the value when it has changed: setting a bar to the value it shows does nothing.
void Progress(const LogRunHooks& hooks, ProgressScale& scale, int64_t done, int& shown) {
    if (hooks.progress) {
        const int value = scale.Value(done);
        if (value != shown) {
            shown = value;
            hooks.progress(value);
        }
    }
}

} // namespace

LogRunResult RunLog(const std::string& path, MemberList& members, ArticleList& articles,
                    const LogRunHooks& hooks, std::string* error) {
    // The run's lists are built aside: an aborted or failed run leaves the previous ones, and so
    // everything shown and saved from them, as they were.
    MemberList newMembers;
    ArticleList newArticles;
    try {
        ForumLogReader reader(path);
        const int64_t size = reader.FileSize();

        StatisticsBuilder stats(newMembers, newArticles);
        ProgressScale fileScale(size > 0 ? size : 1);
        int shown = -1;

        // Pass 1, reading the log article by article.
        ArticleFieldViews fields;
        while (!Aborted(hooks)) {
            Yield(hooks);
            const int32_t next = reader.Next(fields);
            if (next < 1) {
                break;
            }
            stats.Pass1(fields);
            Progress(hooks, fileScale, next, shown);
        }
        if (Aborted(hooks)) {
            return LogRunResult::Aborted;
        }

        stats.Sort();

        // Pass 2, comment targets, together with pass 3, comments received: pass 3 neither
        // yields nor tests the abort flag, and an aborted run is discarded whole, so doing both
        // in one walk gives the same lists.
        const size_t n = newArticles.size();
        ProgressScale articleScale(n > 0 ? static_cast<int64_t>(n) : 1);
        for (size_t i = 0; i < n; ++i) {
            stats.Pass2And3(i);
            Progress(hooks, articleScale, static_cast<int64_t>(i), shown);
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
