#include "battle/BattleEngine.h"

#include "battle/BattleTexts.h"
#include "battle/MessageKinds.h"
#include "log/PlainNumber.h"

#include <algorithm>
#include <chrono>

namespace veldramor {

namespace {

// Constants of the combat rules.
constexpr long double kDamageFactor = 0.1L;
constexpr long double kSayThreshold = 0.3L;
constexpr long double kHitBase = 1.5L;
constexpr long double kDamageScale = 10000.0L;
constexpr long double kEnergyScale = 1000.0L;
constexpr long double kAccidentThreshold = 0.005L;
constexpr long double kSupplyThreshold = 0.01L;
constexpr long double kSideCoin = 0.5L;

int64_t Key(int side, int index) {
    return (static_cast<int64_t>(side) << 32) | index;
}

// Whether running sums never decrease (and hold no NaN), so that the first sum not below a draw
// can be found by bisection.
bool Ascending(const std::vector<float>& sums, size_t count) {
    for (size_t j = 0; j < count; ++j) {
        if (!(sums[j] == sums[j]) || (j > 0 && !(sums[j] >= sums[j - 1]))) {
            return false;
        }
    }
    return true;
}

// The first of the first `count` running sums that r is not greater than; count when none is.
size_t FirstNotBelow(const std::vector<float>& sums, size_t count, bool ascending, float r) {
    if (ascending) {
        // Bisection without branches on the data: the draws are random, so a branch on each
        // comparison would be mispredicted half of the time.
        if (count == 0) {
            return 0;
        }
        const float* base = sums.data();
        size_t n = count;
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half] < r ? base + half : base;
            n -= half;
        }
        return static_cast<size_t>(base - sums.data()) + (*base < r ? 1 : 0);
    }
    for (size_t j = 0; j < count; ++j) {
        if (!(r > sums[j])) {
            return j;
        }
    }
    return count;
}

std::string Decimal(long long v) {
    return std::to_string(v);
}

} // namespace

TSteadyClock::TSteadyClock()
    : origin_(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count()) {}

uint32_t TSteadyClock::TickCount() {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return static_cast<uint32_t>(now - origin_);
}

TBattleEngine::TBattleEngine(TGroups& groups, IBattleDisplay& display, IRandomSource& random,
                             IBattleClock& clock, IBattleHost& host)
    : groups_(groups), display_(display), random_(random), clock_(clock), host_(host) {}

void TBattleEngine::Show() {
    BattleTableFill(groups_.BattleList[1]);
    if (groups_.GroupMode) {
        BattleTableFill(groups_.BattleList[2]);
    }
    display_.TablesFilled();
    display_.MessagesCleared();
    RatesCalc(groups_);
    display_.ResortRequested();
}

void TBattleEngine::SetButtons(TBattleButtons state) {
    display_.ButtonsChanged(state);
}

void TBattleEngine::Pause() {
    if (running_) {
        pauseFlag_ = true;
        SetButtons(TBattleButtons::Paused);
    }
}

void TBattleEngine::Continue() {
    if (running_) {
        pauseFlag_ = false;
        SetButtons(TBattleButtons::Running);
    }
}

void TBattleEngine::Start() {
    if (running_) {
        return;
    }
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{running_};
    running_ = true;
    startTime_ = clock_.TickCount();
    turns_ = 0;
    turnLimitReached_ = false;
    lines_ = display_.WantsLines();
    if (groups_.GroupMode) {
        GroupBattle();
    } else {
        FreeBattle();
    }
}

void TBattleEngine::Prepare() {
    const TBattleList& a = groups_.BattleList[1];
    const TBattleList& b = groups_.BattleList[2];
    const bool group = groups_.GroupMode;
    const size_t count = a.size() + (group ? b.size() : 0);

    armamentSums_.clear();
    float sum = 0;
    for (size_t j = 0; j < count; ++j) {
        const TWarrior& w = j < a.size() ? *a[j] : *b[j - a.size()];
        sum = static_cast<float>(static_cast<long double>(sum) + w.ArmamentRate);
        armamentSums_.push_back(sum);
    }
    armamentAscending_ = Ascending(armamentSums_, count);

    sayCache_.resize(count);
    for (size_t j = 0; j < count; ++j) {
        const TWarrior& w = j < a.size() ? *a[j] : *b[j - a.size()];
        TSayCache& c = sayCache_[j];
        const size_t k = w.SayList.size();
        c.Sums.clear();
        c.Targets.clear();
        c.ByTarget.clear();
        c.NextFound.assign(k + 1, static_cast<int>(k));
        float s = 0;
        for (size_t e = 0; e < k; ++e) {
            const TIndividualSay& entry = w.SayList[e];
            s = static_cast<float>(static_cast<long double>(s) + entry.Coef1);
            c.Sums.push_back(s);
            std::pair<int, int> target{0, -1};
            int found = WarriorFind(a, entry.ID);
            if (found >= 0) {
                target = {1, found};
            } else if (group && (found = WarriorFind(b, entry.ID)) >= 0) {
                target = {2, found};
            }
            c.Targets.push_back(target);
            if (target.first != 0) {
                c.ByTarget.emplace_back(Key(target.first, target.second), static_cast<int>(e));
            }
        }
        for (size_t e = k; e-- > 0;) {
            c.NextFound[e] = c.Targets[e].first != 0 ? static_cast<int>(e) : c.NextFound[e + 1];
        }
        c.Ascending = Ascending(c.Sums, k);
        // ByTarget was built in entry order, so a stable sort keeps the first entry of each key
        // first among its equals.
        std::stable_sort(c.ByTarget.begin(), c.ByTarget.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        c.ByTarget.erase(
            std::unique(c.ByTarget.begin(), c.ByTarget.end(),
                        [](const auto& x, const auto& y) { return x.first == y.first; }),
            c.ByTarget.end());
    }

    const int32_t total = static_cast<int32_t>(a.size() + b.size());
    for (int side = 1; side <= 2; ++side) {
        buckets_[side].resize(static_cast<size_t>(total) + 1);
    }
}

float TBattleEngine::DamageValue(const TWarrior& w) {
    return static_cast<float>(kDamageFactor * w.DestructivePowerRate * w.EnergyLevel);
}

int TBattleEngine::AttackerSelect() {
    const size_t n = groups_.BattleList[1].size();
    const float total = n > 0 ? armamentSums_[n - 1] : 0.0f;
    const float r = static_cast<float>(static_cast<long double>(random_.Random()) * total);
    const size_t j = FirstNotBelow(armamentSums_, n, armamentAscending_, r);
    if (j < n) {
        return static_cast<int>(j);
    }
    return random_.RandomInt(static_cast<int32_t>(n));
}

std::pair<int, int> TBattleEngine::GroupAttackerSelect() {
    const size_t na = groups_.BattleList[1].size();
    const size_t nb = groups_.BattleList[2].size();
    const size_t n = na + nb;
    const float total = n > 0 ? armamentSums_[n - 1] : 0.0f;
    const float r = static_cast<float>(static_cast<long double>(random_.Random()) * total);
    const size_t j = FirstNotBelow(armamentSums_, n, armamentAscending_, r);
    if (j < na) {
        return {1, static_cast<int>(j)};
    }
    if (j < n) {
        return {2, static_cast<int>(j - na)};
    }
    if (random_.Random() < kSideCoin) {
        return {1, random_.RandomInt(static_cast<int32_t>(na))};
    }
    return {2, random_.RandomInt(static_cast<int32_t>(nb))};
}

std::pair<int, int> TBattleEngine::TargetSelect(int side, int index) {
    const TWarrior& w = At(side, index);
    if (!w.SayList.empty() && random_.Random() > kSayThreshold) {
        const float r = static_cast<float>(random_.Random());
        const TSayCache& c = Cache(side, index);
        const size_t k = c.Sums.size();
        if (c.Ascending) {
            const size_t j = FirstNotBelow(c.Sums, k, true, r);
            if (j < k && static_cast<size_t>(c.NextFound[j]) < k) {
                return c.Targets[c.NextFound[j]];
            }
        } else {
            for (size_t j = 0; j < k; ++j) {
                if (!(r > c.Sums[j]) && c.Targets[j].first != 0) {
                    return c.Targets[j];
                }
            }
        }
    }
    const int32_t countA = static_cast<int32_t>(groups_.BattleList[1].size());
    const int32_t participants =
        countA + (groups_.GroupMode ? static_cast<int32_t>(groups_.BattleList[2].size()) : 0);
    const int32_t n = random_.RandomInt(participants);
    if (n < countA) {
        return {1, n};
    }
    return {2, n - countA};
}

float TBattleEngine::SayBonusCalc(int side, int index, int targetSide, int targetIndex,
                                  float damage) const {
    const TSayCache& c = Cache(side, index);
    const int64_t key = Key(targetSide, targetIndex);
    const auto it = std::lower_bound(c.ByTarget.begin(), c.ByTarget.end(), key,
                                     [](const auto& x, int64_t k) { return x.first < k; });
    if (it == c.ByTarget.end() || it->first != key) {
        return damage;
    }
    const TWarrior& w = *groups_.BattleList[side][index];
    return static_cast<float>(damage * (1.0L + w.SayList[it->second].Coef2));
}

float TBattleEngine::HitCheck(int side, int index, float amount) {
    TWarrior& t = At(side, index);
    if (static_cast<long double>(random_.Random()) * 2.0L < t.DefenceRate) {
        return t.EnergyLevel;
    }
    EnergyChange(side, index, static_cast<float>((kHitBase - t.DefenceRate) * amount),
                 texts::kNoteHit);
    return t.EnergyLevel;
}

void TBattleEngine::Write(std::string_view format, std::string_view s1, std::string_view s2,
                          std::string_view s3, long double number) {
    if (!lines_) {
        return;
    }
    line_.clear();
    const std::string_view args[3] = {s1, s2, s3};
    int next = 0;
    for (size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, "%s") == 0) {
            line_ += next < 3 ? args[next++] : std::string_view();
            i += 2;
        } else if (format.compare(i, 4, "%.3f") == 0) {
            line_ += FixedDecimal(number, 3);
            i += 4;
        } else {
            line_ += format[i++];
        }
    }
    display_.MessageAdded(line_, KindOf(line_));
}

float TBattleEngine::EnergyChange(int side, int index, float amount, std::string_view note) {
    TWarrior& w = At(side, index);
    const float old = w.EnergyLevel;
    long double level = static_cast<long double>(old) - amount;
    if (level < 0) {
        level = 0;
    }
    w.EnergyLevel = static_cast<float>(level);
    if (lines_) {
        w.EnergyCell = FormatEnergy(w.EnergyLevel);
    }
    display_.CellsChanged(side, index);
    display_.EnergyChanged(side, index, turns_, w.EnergyLevel);
    Write(texts::kEnergyFmt, w.Member->Handle, note, amount > 0 ? texts::kFall : texts::kRise,
          static_cast<long double>(w.EnergyLevel) * kEnergyScale);
    if (w.EnergyLevel <= 0) {
        w.Placing = activeCount_[1] + activeCount_[2];
        w.JudgeCell = Decimal(w.Placing);
        w.TimeCell = Decimal(static_cast<uint32_t>(clock_.TickCount() - startTime_));
        display_.CellsChanged(side, index);
        Write(texts::kStopFmt, w.Member->Handle, {}, {}, 0);
        --activeCount_[side];
    } else if (old <= 0) {
        w.Placing = 0;
        w.JudgeCell = texts::kDash;
        w.TimeCell = texts::kDash;
        display_.CellsChanged(side, index);
        Write(texts::kRestartFmt, w.Member->Handle, {}, {}, 0);
        ++activeCount_[side];
        Renumber();
    }
    display_.ResortRequested();
    return w.EnergyLevel;
}

// The stopped warriors keep their order and take the placings total, total - 1, ...: for n from
// total down to 1, for group A then group B, the first warrior in list order whose 判定 holds n
// gets the next placing. The warriors holding each number are gathered first, so the walk costs
// O(total) instead of a scan of both lists per number.
void TBattleEngine::Renumber() {
    const int32_t total =
        static_cast<int32_t>(groups_.BattleList[1].size() + groups_.BattleList[2].size());
    for (int side = 1; side <= 2; ++side) {
        auto& buckets = buckets_[side];
        buckets.resize(static_cast<size_t>(total) + 1);
        for (auto& bucket : buckets) {
            bucket.clear();
        }
        const TBattleList& list = groups_.BattleList[side];
        for (size_t i = 0; i < list.size(); ++i) {
            const int32_t p = list[i]->Placing;
            if (p >= 1 && p <= total) {
                buckets[p].push_back(static_cast<int>(i));
            }
        }
    }
    int32_t next = total;
    for (int32_t n = total; n >= 1; --n) {
        for (int side = 1; side <= 2; ++side) {
            auto& bucket = buckets_[side][n];
            if (bucket.empty()) {
                continue;
            }
            const int index = bucket.front();
            bucket.erase(bucket.begin());
            TWarrior& w = At(side, index);
            if (w.Placing != next) {
                w.Placing = next;
                w.JudgeCell = Decimal(next);
                display_.CellsChanged(side, index);
            }
            // A placing moved below n is met again when the walk reaches it.
            if (next >= 1 && next < n) {
                auto& lower = buckets_[side][next];
                lower.insert(std::lower_bound(lower.begin(), lower.end(), index), index);
            }
            --next;
        }
    }
}

void TBattleEngine::FreeBattle() {
    TBattleList& a = groups_.BattleList[1];
    display_.MessagesCleared();
    WarriorReset(a);
    for (size_t i = 0; i < a.size(); ++i) {
        display_.CellsChanged(1, static_cast<int>(i));
        display_.EnergyChanged(1, static_cast<int>(i), 0, a[i]->EnergyLevel);
    }
    Prepare();
    SetButtons(TBattleButtons::Running);
    activeCount_[1] = static_cast<int32_t>(a.size());
    activeCount_[2] = 0;
    abortFlag_ = false;
    pauseFlag_ = false;

    while (!abortFlag_ && activeCount_[1] > 1) {
        host_.ProcessEvents();
        if (pauseFlag_) {
            continue;
        }
        if (turns_ == turnLimit_) {
            turnLimitReached_ = true;
            break;
        }
        ++turns_;
        const int i = AttackerSelect();
        const int t = TargetSelect(1, i).second;
        const TWarrior& wa = At(1, i);
        const TWarrior& wt = At(1, t);
        const float eA = wa.EnergyLevel;
        const float eT = wt.EnergyLevel;
        // Nothing is written or drawn unless the attacker is active, and the damage values and
        // bonuses involve no draw, so a turn of a stopped attacker skips them.
        if (!(eA > 0)) {
            continue;
        }
        float dA = DamageValue(wa);
        float dT = DamageValue(wt);
        dA = SayBonusCalc(1, i, 1, t, dA);
        dT = SayBonusCalc(1, t, 1, i, dT);
        if (t == i) {
            if (eA > 0 && dA > 0) {
                host_.SpeedPause();
                Write(texts::kSelfDestructFmt, wa.Member->Handle, {}, {}, dA * kDamageScale);
                EnergyChange(1, i, dA, {});
                display_.ScrollToEnd();
            }
        } else if (eA > 0 && eT > 0 && dA > 0) {
            host_.SpeedPause();
            Write(texts::kAttackFmt, wa.Member->Handle, wt.Member->Handle, {}, dA * kDamageScale);
            if (HitCheck(1, t, dA) > 0 &&
                static_cast<long double>(random_.Random()) * 2.0L <= wt.RetaliationPowerRate) {
                host_.SpeedPause();
                Write(texts::kRetaliationFmt, wt.Member->Handle, wa.Member->Handle, {},
                      dT * kDamageScale);
                HitCheck(1, i, dT);
            }
            display_.ScrollToEnd();
        }
    }
    Finish();
}

void TBattleEngine::GroupBattle() {
    display_.MessagesCleared();
    for (int side = 1; side <= 2; ++side) {
        WarriorReset(groups_.BattleList[side]);
        for (size_t i = 0; i < groups_.BattleList[side].size(); ++i) {
            display_.CellsChanged(side, static_cast<int>(i));
            display_.EnergyChanged(side, static_cast<int>(i), 0,
                                   groups_.BattleList[side][i]->EnergyLevel);
        }
    }
    Prepare();
    SetButtons(TBattleButtons::Running);
    activeCount_[1] = static_cast<int32_t>(groups_.BattleList[1].size());
    activeCount_[2] = static_cast<int32_t>(groups_.BattleList[2].size());
    abortFlag_ = false;
    pauseFlag_ = false;

    while (!abortFlag_ && activeCount_[1] > 0 && activeCount_[2] > 0) {
        host_.ProcessEvents();
        if (pauseFlag_) {
            continue;
        }
        if (turns_ == turnLimit_) {
            turnLimitReached_ = true;
            break;
        }
        ++turns_;
        host_.SpeedPause();
        const auto [sa, ia] = GroupAttackerSelect();
        const auto [st, it] = TargetSelect(sa, ia);
        const TWarrior& wa = At(sa, ia);
        const TWarrior& wt = At(st, it);
        const float eA = wa.EnergyLevel;
        const float eT = wt.EnergyLevel;
        // A stopped attacker's damage value is 0, whatever its bonus; it writes nothing, and
        // what it draws does not depend on the values, so they are computed only when needed.
        float dA = 0;
        float dT = 0;
        if (eA > 0) {
            dA = SayBonusCalc(sa, ia, st, it, DamageValue(wa));
            dT = SayBonusCalc(st, it, sa, ia, DamageValue(wt));
        }
        if (sa == st) {
            const double r = random_.Random();
            if (r < kAccidentThreshold) {
                if (eA > 0 && dA > 0) {
                    if (it == ia) {
                        Write(texts::kSelfDestructFmt, wa.Member->Handle, {}, {},
                              dA * kDamageScale);
                    } else {
                        Write(texts::kFriendlyFireFmt, wa.Member->Handle, wt.Member->Handle, {},
                              dA * kDamageScale);
                    }
                    EnergyChange(sa, ia, dA, {});
                    display_.ScrollToEnd();
                }
            } else if (it != ia && random_.Random() < kSupplyThreshold) {
                float amount = dA;
                const long double shortfall =
                    static_cast<long double>(wa.LifeForceRate) - wa.EnergyLevel;
                if (shortfall < amount) {
                    amount = static_cast<float>(shortfall);
                }
                if (amount > 0) {
                    Write(texts::kSupplyFmt, wa.Member->Handle, wt.Member->Handle, {},
                          amount * kDamageScale);
                    EnergyChange(st, it, -amount, {});
                    display_.ScrollToEnd();
                }
            }
        } else if (eA > 0 && eT > 0 && dA > 0) {
            Write(texts::kAttackFmt, wa.Member->Handle, wt.Member->Handle, {}, dA * kDamageScale);
            if (HitCheck(st, it, dA) > 0 &&
                static_cast<long double>(random_.Random()) * 2.0L <= wt.RetaliationPowerRate) {
                host_.SpeedPause();
                Write(texts::kRetaliationFmt, wt.Member->Handle, wa.Member->Handle, {},
                      dT * kDamageScale);
                HitCheck(sa, ia, dT);
            }
            display_.ScrollToEnd();
        }
    }
    Finish();
}

void TBattleEngine::Finish() {
    const uint32_t elapsed = clock_.TickCount() - startTime_;
    const int sides = groups_.GroupMode ? 2 : 1;
    for (int side = 1; side <= sides; ++side) {
        TBattleList& list = groups_.BattleList[side];
        for (size_t i = 0; i < list.size(); ++i) {
            TWarrior& w = *list[i];
            if (w.EnergyLevel > 0) {
                w.Placing = 0;
                w.JudgeCell = texts::kWin;
                w.TimeCell = Decimal(elapsed);
                display_.CellsChanged(side, static_cast<int>(i));
            }
        }
    }
    Write(texts::kBattleEnd, {}, {}, {}, 0);
    display_.ScrollToEnd();
    SetButtons(TBattleButtons::Idle);
}

} // namespace veldramor
