// Dates and times of the calendar as seconds since 1970-01-01 00:00 UTC, for the dates the
// imports read: no time zone database, only the proleptic Gregorian calendar and fixed offsets.
#pragma once

#include <cstdint>

namespace veldramor {

// The number of days from 1970-01-01 to the given date (negative before it); month 1-12.
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// Whether the fields name a real date and time of day (a leap second, 60, is let through).
constexpr bool IsCivilTime(int64_t year, unsigned month, unsigned day, unsigned hour = 0,
                           unsigned minute = 0, unsigned second = 0) {
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) {
        return false;
    }
    constexpr unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
}

// The seconds since 1970-01-01 00:00 UTC of a date and time given at an offset from UTC in
// seconds (east positive: Japan is +9 hours).
constexpr int64_t EpochSeconds(int64_t year, unsigned month, unsigned day, unsigned hour,
                               unsigned minute, unsigned second, int64_t offset = 0) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

// The calendar date of a day number (as DaysFromCivil gives it).
struct CivilDate {
    int64_t Year;
    unsigned Month;
    unsigned Day;
};
constexpr CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(2000, 3, 1) == 11017);
static_assert(CivilFromDays(11017).Year == 2000 && CivilFromDays(11017).Month == 3);
static_assert(EpochSeconds(2024, 1, 31, 9, 0, 0, 9 * 3600) == 1706659200);
static_assert(!IsCivilTime(2023, 2, 29) && IsCivilTime(2024, 2, 29));

} // namespace veldramor
