// Activity over time: how many messages and bytes each member wrote in each day, week or month.
#pragma once

#include "import/Import.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

enum class ActivityBy { Day, Week, Month };
// "day", "week", "month".
std::optional<ActivityBy> ActivityByFromName(std::string_view name);

// One member's messages in one period of the table.
struct ActivityRow {
    // "2024-01-31" (a day), "2024-W05" (an ISO 8601 week, Monday to Sunday), "2024-01" (a
    // month); days, weeks and months of UTC.
    std::string Period;
    // The member ID and handle (Shift-JIS), or for the row that sums the members beyond the top
    // ones, kOthersId and kOthersHandle.
    std::string ID;
    std::string Handle;
    uint64_t Messages = 0;
    uint64_t Bytes = 0;
    friend bool operator==(const ActivityRow&, const ActivityRow&) = default;
};
// The ID and handle of the "others" row: no member ID has them (member IDs are letters and
// digits).
inline constexpr std::string_view kOthersId = "*";
inline constexpr std::string_view kOthersHandle = "(others)";

// The period of a time as the table writes it.
std::string ActivityPeriodOf(int64_t time, ActivityBy by);

// The table from the records of an import: the dated messages within the period, each counted
// for the member its identity became in identities (as the run for that period and those
// aliases gave them; an identity not among them is left out), one row per period and member
// with messages, periods ascending, then member ID. With top > 0 only the top members by
// messages over the whole table (ties: the lower member ID) have rows of their own; the others
// of each period are summed in one row, after the members of its period. Undated messages
// have no period and no row.
std::vector<ActivityRow> ActivityTable(const ImportRecords& records, const Period& period,
                                       const std::vector<ImportIdentity>& identities, ActivityBy by,
                                       size_t top = 0);

} // namespace veldramor
