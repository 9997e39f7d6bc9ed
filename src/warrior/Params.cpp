#include "warrior/Params.h"

#include "log/PlainNumber.h"

#include <cmath>

namespace veldramor {

long double RoundHalfEven(long double x) {
    // The default rounding mode is to nearest, halves to even. rintl gives the same values as
    // nearbyintl (it may only raise the inexact flag) and compiles to one instruction.
    return std::rintl(x);
}

namespace {

// Sum of one statistic in a 32-bit signed integer (wrapping, as the counters of the format do).
template <typename Field> int32_t Sum(const MemberList& members, Field field) {
    int32_t s = 0;
    for (const auto& m : members) {
        s = WrapAdd(s, (*m).*field);
    }
    return s;
}

float Average(int32_t sum, size_t count) {
    const long double q = static_cast<long double>(sum) / static_cast<long double>(count);
    return static_cast<float>(q + 1.0L);
}

// Round(x) + 1 as a 32-bit integer, or false when x is not finite or out of range.
bool RoundPlusOne(long double x, int32_t& out) {
    if (!std::isfinite(x)) {
        return false;
    }
    const long double r = RoundHalfEven(x) + 1.0L;
    if (r < -2147483648.0L || r > 2147483647.0L) {
        return false;
    }
    out = static_cast<int32_t>(r);
    return true;
}

} // namespace

bool ComputeAverages(const MemberList& members, Averages& a) {
    if (members.empty()) {
        return false;
    }
    const size_t n = members.size();
    a.P = Average(Sum(members, &Member::SayCount), n);
    a.V = Average(Sum(members, &Member::SayVolume), n);
    a.R = Average(Sum(members, &Member::RootSayCount), n);
    a.RV = Average(Sum(members, &Member::RootSayVolume), n);
    a.C = Average(Sum(members, &Member::CommentedCount), n);
    a.CV = Average(Sum(members, &Member::CommentedVolume), n);
    return a.P != 0 && a.V != 0 && a.R != 0 && a.RV != 0 && a.C != 0 && a.CV != 0;
}

bool ComputeParameters(Member& m, const Averages& a) {
    if (m.SayCount <= 0) {
        return false; // P^0.3 and V / P need a positive post count
    }
    const long double P = m.SayCount;
    const long double V = m.SayVolume;
    const long double R = m.RootSayCount;
    const long double RV = m.RootSayVolume;
    const long double C = m.CommentedCount;
    const long double CV = m.CommentedVolume;
    const long double AP = a.P, AV = a.V, AR = a.R, ARV = a.RV, AC = a.C, ACV = a.CV;

    // Life force.
    long double t = V / P;
    t = t * 100.0L;
    long double u = AV / AP;
    u = u + 1.0L;
    if (u == 0.0L) {
        return false;
    }
    t = t / u;
    const long double powP = std::exp(0.3L * std::log(P));
    int32_t lifeForce = 0;
    if (!RoundPlusOne(powP * t, lifeForce)) {
        return false;
    }

    // Armament and destructive power.
    int32_t armament = 0;
    if (!RoundPlusOne((P / AP + R / AR) * 100.0L, armament)) {
        return false;
    }
    int32_t destructive = 0;
    if (!RoundPlusOne((RV / ARV + V / AV) * 100.0L, destructive)) {
        return false;
    }

    // Retaliation power.
    long double rt = P / AP * 1000.0L;
    long double ru = C / AC + 1.0L;
    if (ru == 0.0L) {
        return false;
    }
    int32_t retaliation = 0;
    if (!RoundPlusOne(rt / ru, retaliation)) {
        return false;
    }

    // Defence. CV x 100 is formed without overflow (a 32-bit product wraps for large volumes).
    int32_t defence = 0;
    if (!RoundPlusOne((CV * 100.0L) / ACV, defence)) {
        return false;
    }

    m.LifeForce = lifeForce;
    m.Armament = static_cast<float>(armament);
    m.DestructivePower = static_cast<float>(destructive);
    m.RetaliationPower = static_cast<float>(retaliation);
    m.Defence = static_cast<float>(defence);
    return true;
}

bool SayRateCalc(IndividualSayList& list) {
    if (list.empty()) {
        return true;
    }
    int32_t count = 0;
    int32_t volume = 0;
    for (const auto& s : list) {
        count = WrapAdd(count, s.SayCount);
        volume = WrapAdd(volume, s.SayVolume);
    }
    if (count == 0 || volume == 0) {
        return false;
    }
    for (auto& s : list) {
        s.Coef1 = static_cast<float>(static_cast<long double>(s.SayCount) /
                                     static_cast<long double>(count));
        s.Coef2 = static_cast<float>(static_cast<long double>(s.SayVolume) /
                                     static_cast<long double>(volume));
    }
    return true;
}

bool WarriorPrmCalc(MemberList& members) {
    if (members.empty()) {
        return true;
    }
    Averages a;
    if (!ComputeAverages(members, a)) {
        return false;
    }
    for (auto& m : members) {
        if (!ComputeParameters(*m, a) || !SayRateCalc(m->SayList)) {
            return false;
        }
    }
    return true;
}

std::string FormatParameter(float value) {
    std::string s = FixedDecimal(value, 2);
    const size_t dot = s.find('.');
    if (dot != std::string::npos) {
        while (!s.empty() && s.back() == '0') {
            s.pop_back();
        }
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
    }
    if (s == "-0") {
        s = "0";
    }
    return s;
}

} // namespace veldramor
