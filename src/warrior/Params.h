// Parameter derivation: the five battle parameters of every member, measured against the
// averages of all members, and the two comment-target shares of each comment-target list.
#pragma once

#include "log/Member.h"

#include <string>

namespace veldramor {

// The six stored averages (4-byte floats, as they take part in the results).
struct Averages {
    float P = 0, V = 0, R = 0, RV = 0, C = 0, CV = 0;
};

// Computes the averages of a non-empty list. Returns false when an average is 0 (only possible
// with data that did not come from a log).
bool ComputeAverages(const MemberList& members, Averages& out);

// Computes the five parameters of one member from the stored averages. Returns false when the
// data makes the computation impossible (a divisor of 0, a result that is not a finite number in
// the 32-bit range); the member is then left unchanged.
bool ComputeParameters(Member& member, const Averages& averages);

// Writes Coef1 and Coef2 of every entry. An empty list is left unchanged. Returns false when a
// total is 0 (only possible with data that did not come from a log); the list is then unchanged.
bool SayRateCalc(IndividualSayList& list);

// Derives everything for the whole list, from scratch. Returns false when the data makes the
// derivation impossible; the list may then hold partial results and must not be shown.
bool WarriorPrmCalc(MemberList& members);

// A parameter cell of the warrior table: "#.##" (at most two decimals, no trailing zeros).
std::string FormatParameter(float value);

// Rounds to the nearest integer, halves to the even neighbour.
long double RoundHalfEven(long double x);

} // namespace veldramor
