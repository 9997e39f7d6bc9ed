// The dates of the import formats, each family read by one function into seconds since
// 1970-01-01 00:00 UTC; nullopt for a text that names no date and time this reading accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldramor::import {

// A mail date: "Date:" as RFC 5322 writes it ("Wed, 31 Jan 2024 09:15:02 +0900"), with its
// obsolete forms (zone names UT, GMT, EST ... PDT and a few common others, military letters as
// UTC, two- and three-digit years, comments) and common broken ones (no day of the week or its
// comma, no seconds, "+09:00", no zone, which is taken as UTC), and the asctime style of a
// separator "From " line ("Wed Jan 31 09:15:02 2024", taken as UTC).
std::optional<int64_t> ParseMailDate(std::string_view text);

// An ISO 8601 date or date and time, the whole text: "2024-01-31", "2024-01-31T09:15",
// "2024-01-31 09:15:02.123", each with an optional "Z", "+09:00", "+0900" or "+09". Without an
// offset the time is taken at defaultOffset seconds east of UTC.
std::optional<int64_t> ParseIsoDate(std::string_view text, int64_t defaultOffset = 0);

// The date field of a thread file's post: "2024/01/31(水) 09:15:02.12 ID:abc" (the day of the
// week, the fraction of the second and what follows may be missing; a two-digit year is of
// 1950-2049), in Japan time (+09:00).
std::optional<int64_t> ParseDatDate(std::string_view text);

// A CSV date cell: ISO 8601 (UTC without an offset) or Unix seconds ("1706659200", a fraction
// ignored).
std::optional<int64_t> ParseCsvDate(std::string_view text);

} // namespace veldramor::import
