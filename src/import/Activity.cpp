/*
 * Counts messages and bytes per period and per member from import records. ActivityTable first
 * gives each identity ID a place in ID order and links record authors to these places through
 * identity sources. It then buckets each timed, in-period message by period start: the day, the
 * Monday-based week or the month. Last, it keeps the top members by message count and folds the
 * rest into one row per period. Rows come out by period start, then member place, with the folded
 * row last in its period. ActivityPeriodOf names the period of a single time with the same names.
 */
#include "import/Activity.h"

#include "log/Member.h"
#include "text/CivilTime.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace veldramor {

namespace {

// Seconds in a day; times are seconds from the epoch.
constexpr int64_t kDay = 86400;

int64_t DayOf(int64_t time) {
    // Rounds down for negative times: -1 gives (-1-86399)/86400 = -1, the day before the epoch,
    // where plain division would give 0.
    return (time >= 0 ? time : time - (kDay - 1)) / kDay;
}

// The first day of the period a day is in: the day, the Monday of its week, the first of its
// month.
int64_t PeriodStart(int64_t day, ActivityBy by) {
    switch (by) {
    case ActivityBy::Day:
        return day;
    case ActivityBy::Week: {
        // 1970-01-01 was a Thursday: Monday is 0 here.
        const int64_t weekday = ((day + 3) % 7 + 7) % 7;
        return day - weekday;
    }
    case ActivityBy::Month: {
        const CivilDate d = CivilFromDays(day);
        return DaysFromCivil(d.Year, d.Month, 1);
    }
    }
    return day;
}

std::string PeriodName(int64_t start, ActivityBy by) {
    char buf[96];
    if (by == ActivityBy::Week) {
        // The ISO year of a week is the year of its Thursday.
        const CivilDate thursday = CivilFromDays(start + 3);
        const int64_t firstDay = DaysFromCivil(thursday.Year, 1, 1);
        // The first Thursday of a year lies 0 to 6 days after its first day, so dividing by 7
        // counts weeks from 0. For start -3, the Thursday is day 0 and firstDay is 0, giving week
        // 1.
        const int64_t week = (start + 3 - firstDay) / 7 + 1;
        std::snprintf(buf, sizeof buf, "%04lld-W%02lld", static_cast<long long>(thursday.Year),
                      static_cast<long long>(week));
        return buf;
    }
    const CivilDate d = CivilFromDays(start);
    if (by == ActivityBy::Month) {
        std::snprintf(buf, sizeof buf, "%04lld-%02u", static_cast<long long>(d.Year), d.Month);
    } else {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(d.Year), d.Month,
                      d.Day);
    }
    return buf;
}

} // namespace

std::optional<ActivityBy> ActivityByFromName(std::string_view name) {
    // Only these exact lowercase names match; any other gives nullopt.
    if (name == "day") {
        return ActivityBy::Day;
    }
    if (name == "week") {
        return ActivityBy::Week;
    }
    if (name == "month") {
        return ActivityBy::Month;
    }
    return std::nullopt;
}

std::string ActivityPeriodOf(int64_t time, ActivityBy by) {
    return PeriodName(PeriodStart(DayOf(time), by), by);
}

std::vector<ActivityRow> ActivityTable(const ImportRecords& records, const Period& period,
                                       const std::vector<ImportIdentity>& identities, ActivityBy by,
                                       size_t top) {
    // Members by their place in ID order, and each identity's member.
    std::vector<const ImportIdentity*> members;
    std::unordered_map<std::string_view, size_t> memberOfId;
    std::unordered_map<std::string_view, size_t> memberOfSource;
    for (const ImportIdentity& i : identities) {
        // The first identity with an ID makes the member; later identities with the same ID map
        // their Source to it. For a repeated Source, emplace keeps its first mapping.
        const auto [at, added] = memberOfId.emplace(i.ID, members.size());
        if (added) {
            members.push_back(&i);
        }
        memberOfSource.emplace(i.Source, at->second);
    }
    std::sort(members.begin(), members.end(), [](const ImportIdentity* a, const ImportIdentity* b) {
        return CompareId(a->ID, b->ID) < 0;
    });
    for (size_t m = 0; m < members.size(); ++m) {
        memberOfId[members[m]->ID] = m;
    }
    // -1 marks authors with no identity; their messages are skipped below.
    std::vector<int64_t> memberOfAuthor(records.Identities.size(), -1);
    for (size_t a = 0; a < records.Identities.size(); ++a) {
        if (const auto at = memberOfSource.find(records.Identities[a]);
            at != memberOfSource.end()) {
            memberOfAuthor[a] = static_cast<int64_t>(memberOfId[members[at->second]->ID]);
        }
    }
    // (period start, member place) -> counts; the day of the last message and its period are
    // remembered, as messages come mostly in time order.
    struct Counts {
        uint64_t messages = 0;
        uint64_t bytes = 0;
    };
    // std::map orders cells by period start, then place; the row loop below relies on that
    // grouping.
    std::map<std::pair<int64_t, int64_t>, Counts> cells;
    std::vector<uint64_t> totals(members.size(), 0);
    // The INT64_MIN sentinel forces the first lookup; the period start is worked out again only
    // when the day changes.
    int64_t lastDay = INT64_MIN;
    int64_t lastStart = 0;
    for (const MessageRecord& r : records.Messages) {
        // A time of INT64_MIN is treated as no time and is skipped.
        if (r.Time == INT64_MIN || !period.Holds(r.Time)) {
            continue;
        }
        // The cast to size_t turns a negative author into a huge index, which fails the bounds
        // check and gives -1.
        const int64_t member = static_cast<size_t>(r.Author) < memberOfAuthor.size()
                                   ? memberOfAuthor[static_cast<size_t>(r.Author)]
                                   : -1;
        if (member < 0) {
            continue;
        }
        const int64_t day = DayOf(r.Time);
        if (day != lastDay) {
            lastDay = day;
            lastStart = PeriodStart(day, by);
        }
        Counts& c = cells[{lastStart, member}];
        ++c.messages;
        c.bytes += r.Size;
        ++totals[static_cast<size_t>(member)];
    }
    std::vector<bool> own(members.size(), true);
    // A top of 0 or at least the member count keeps every member. With 5 members and top 2, the
    // two largest totals are kept and ties go to the lower place.
    if (top > 0 && top < members.size()) {
        std::vector<size_t> order(members.size());
        for (size_t m = 0; m < order.size(); ++m) {
            order[m] = m;
        }
        // Places are in ID order already: a stable sort by messages keeps the lower ID first.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return totals[a] > totals[b]; });
        std::fill(own.begin(), own.end(), false);
        for (size_t k = 0; k < top; ++k) {
            own[order[k]] = true;
        }
    }
    std::vector<ActivityRow> rows;
    // The inner loop moves the iterator through every cell of one period. Each cell holds at least
    // one message, so any folded member yields an others row.
    for (auto at = cells.begin(); at != cells.end();) {
        const int64_t start = at->first.first;
        const std::string name = PeriodName(start, by);
        ActivityRow others{name, std::string(kOthersId), std::string(kOthersHandle), 0, 0};
        for (; at != cells.end() && at->first.first == start; ++at) {
            const auto m = static_cast<size_t>(at->first.second);
            if (own[m]) {
                rows.push_back({name, members[m]->ID, members[m]->Handle, at->second.messages,
                                at->second.bytes});
            } else {
                others.Messages += at->second.messages;
                others.Bytes += at->second.bytes;
            }
        }
        if (others.Messages > 0) {
            rows.push_back(std::move(others));
        }
    }
    return rows;
}

} // namespace veldramor
