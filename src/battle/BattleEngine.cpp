/*
 * Runs one battle turn by turn over the warriors in groups_.BattleList. Start fixes the run's
 * language and output, then FreeBattle (one list, until at most one warrior is active) or
 * GroupBattle (two lists, until a side has none active) calls SetUp. SetUp's Prepare builds the
 * armament sums, comment caches and bonus lookup that attacker and target selection read. Each
 * turn draws an attacker, a target and the effects, and applies them through HitCheck and
 * EnergyChange, which keep the placings and active counts. Finish marks the survivors; stopped
 * attackers still take their selection draws.
 */
#include "battle/BattleEngine.h"

#include "battle/BattleTexts.h"
#include "battle/MessageKinds.h"
#include "battle/RunningSums.h"
#include "log/PlainNumber.h"

#include <algorithm>
#include <chrono>

namespace veldramor {

namespace {

// Constants of the combat rules.
constexpr long double kDamageFactor = 0.1L;
// TargetSelect uses the warrior's comment list only when a draw is above this; otherwise it picks
// a participant uniformly.
constexpr long double kSayThreshold = 0.3L;
// A hit costs (kHitBase − DefenceRate) × damage, so a defence rate of 0.4 makes it 1.1 × damage.
constexpr long double kHitBase = 1.5L;
// The two scales apply only to the numbers written in messages; the kept energies and damages stay
// unscaled.
constexpr long double kDamageScale = 10000.0L;
constexpr long double kEnergyScale = 1000.0L;
// A same-side pick in a group battle is an accident when a draw falls below this; otherwise a
// second draw below kSupplyThreshold makes it a supply.
constexpr long double kAccidentThreshold = 0.005L;
constexpr long double kSupplyThreshold = 0.01L;
constexpr long double kSideCoin = 0.5L;

// A draw is a double, so comparing it with a threshold in extended precision is the same as
// comparing it with the nearest double on the far side: u > t exactly when u > the greatest double
// not above t, u < t exactly when u < the least double not below t. The next double out proves
// each one the nearest.
constexpr double kSayBelow = 0.3;
static_assert(kSayBelow <= kSayThreshold && 0x1.3333333333334p-2 > kSayThreshold);
constexpr double kAccidentAbove = 0.005;
static_assert(kAccidentAbove >= kAccidentThreshold && 0x1.47ae147ae147ap-8 < kAccidentThreshold);
constexpr double kSupplyAbove = 0.01;
static_assert(kSupplyAbove >= kSupplyThreshold && 0x1.47ae147ae147ap-7 < kSupplyThreshold);
constexpr double kSideCoinAbove = 0.5;
static_assert(kSideCoinAbove == kSideCoin);

// The side fills the high 32 bits and the index the low ones: Key(2, 5) is 2·2^32 + 5, so keys
// order by side, then index.
int64_t Key(int side, int index) {
    return (static_cast<int64_t>(side) << 32) | index;
}

// Rosters up to this size keep their comment bonuses in a table of attacker by target.
constexpr size_t kBonusTableLimit = 256;

std::string Decimal(long long v) {
    return std::to_string(v);
}

} // namespace

SteadyClock::SteadyClock()
    : origin_(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count()) {}

uint32_t SteadyClock::TickCount() {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return static_cast<uint32_t>(now - origin_);
}

// seeded_ is the same object as random when it is a SeededRandom, so Start can run the battle
// templates on the concrete type; both paths draw from one source.
BattleEngine::BattleEngine(BattleGroups& groups, IBattleDisplay& display, IRandomSource& random,
                           IBattleClock& clock, IBattleHost& host)
    : groups_(groups), display_(display), random_(random),
      seeded_(dynamic_cast<SeededRandom*>(&random)), clock_(clock), host_(host) {}

void BattleEngine::Show() {
    BattleTableFill(groups_.BattleList[1]);
    if (groups_.GroupMode) {
        BattleTableFill(groups_.BattleList[2]);
    }
    display_.TablesFilled();
    display_.MessagesCleared();
    RatesCalc(groups_);
    display_.ResortRequested();
}

void BattleEngine::SetButtons(BattleButtons state) {
    display_.ButtonsChanged(state);
}

// While pauseFlag_ is set, the battle loop only calls ProcessEvents and takes no turn or draw.
void BattleEngine::Pause() {
    if (running_) {
        pauseFlag_ = true;
        SetButtons(BattleButtons::Paused);
    }
}

void BattleEngine::Continue() {
    if (running_) {
        pauseFlag_ = false;
        SetButtons(BattleButtons::Running);
    }
}

// A Start while running_ is set returns at once, and the guard clears running_ on every exit from
// this method, including an exception.
void BattleEngine::Start() {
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
    // lines_ and the message language are fixed for the whole run, so a later change of language_
    // or of WantsLines takes effect at the next Start.
    lines_ = display_.WantsLines();
    battleLanguage_ = language_;
    messages_ = &MessagesIn(battleLanguage_);
    if (groups_.GroupMode) {
        if (seeded_ != nullptr) {
            GroupBattle(*seeded_);
        } else {
            GroupBattle(random_);
        }
    } else if (seeded_ != nullptr) {
        FreeBattle(*seeded_);
    } else {
        FreeBattle(random_);
    }
}

// Builds what turn selection reads, in the combined slot order of group A then group B (B only in
// group mode): the armament running sums, one SayCache per warrior, and the comment bonus lookup.
void BattleEngine::Prepare() {
    const WarriorList& a = groups_.BattleList[1];
    const WarriorList& b = groups_.BattleList[2];
    const bool group = groups_.GroupMode;
    const size_t count = a.size() + (group ? b.size() : 0);

    sums_.clear();
    float sum = 0;
    for (size_t j = 0; j < count; ++j) {
        const Warrior& w = j < a.size() ? *a[j] : *b[j - a.size()];
        // Each partial sum is added in long double and rounded once to float; Select compares
        // draws against exactly these floats.
        sum = static_cast<float>(static_cast<long double>(sum) + w.ArmamentRate);
        sums_.push_back(sum);
    }
    armament_.Assign(sums_);

    sayCache_.resize(count);
    // Small rosters look bonuses up in a table of attacker by target; large ones search the
    // sorted entries of the attacker.
    const bool table = count <= kBonusTableLimit;
    bonusSlots_ = count;
    // -1 marks no bonus, and an empty table tells SayBonusCalc to search ByTarget instead.
    bonusEntry_.assign(table ? count * count : 0, -1);
    for (size_t j = 0; j < count; ++j) {
        const Warrior& w = j < a.size() ? *a[j] : *b[j - a.size()];
        SayCache& c = sayCache_[j];
        const size_t k = w.SayList.size();
        c.Sums.clear();
        c.Targets.clear();
        c.ByTarget.clear();
        // NextFound[e] becomes the first entry at or after e that names a warrior in the battle,
        // or k when none does; the k at index k ends the backward walk.
        c.NextFound.assign(k + 1, static_cast<int>(k));
        float s = 0;
        for (size_t e = 0; e < k; ++e) {
            const IndividualSay& entry = w.SayList[e];
            s = static_cast<float>(static_cast<long double>(s) + entry.Coef1);
            c.Sums.push_back(s);
            std::pair<int, int> target{0, -1};
            // The ID is looked for in group A first, then in group B only in group mode; an ID in
            // neither gets {0, -1} and no bonus.
            int found = WarriorFind(a, entry.ID);
            if (found >= 0) {
                target = {1, found};
            } else if (group && (found = WarriorFind(b, entry.ID)) >= 0) {
                target = {2, found};
            }
            c.Targets.push_back(target);
            if (target.first == 0) {
                continue;
            }
            if (table) {
                // The first entry naming the target gives the bonus.
                int& cell = bonusEntry_[j * count + Slot(target.first, target.second)];
                if (cell < 0) {
                    cell = static_cast<int>(e);
                }
            } else {
                c.ByTarget.emplace_back(Key(target.first, target.second), static_cast<int>(e));
            }
        }
        c.LastFound = -1;
        // With targets found only at entry 1 of three, this gives NextFound [1, 1, 3, 3] and
        // LastFound 1.
        for (size_t e = k; e-- > 0;) {
            c.NextFound[e] = c.Targets[e].first != 0 ? static_cast<int>(e) : c.NextFound[e + 1];
            if (c.LastFound < 0 && c.Targets[e].first != 0) {
                c.LastFound = static_cast<int>(e);
            }
        }
        c.Ascending = Ascending(c.Sums, k);
        // ByTarget was built in entry order, so a stable sort keeps the first entry of each key
        // first among its equals.
        std::stable_sort(c.ByTarget.begin(), c.ByTarget.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // unique keeps the first of each run, so the one entry left per target is the earliest,
        // matching the table path's first-entry rule.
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

// Computed in long double and rounded once: a rate of 0.5 at energy 1 gives 0.05 before any bonus.
float BattleEngine::DamageValue(float destructivePowerRate, float energyLevel) {
    return static_cast<float>(kDamageFactor * destructivePowerRate * energyLevel);
}

// armament_ maps one draw to a slot. A slot at or past n, where the sums choose no warrior, costs
// one more draw for a uniform pick.
template <class Source> int BattleEngine::AttackerSelect(Source& random) {
    const size_t n = groups_.BattleList[1].size();
    const size_t j = armament_.Select(random.Random());
    if (j < n) {
        return static_cast<int>(j);
    }
    return random.RandomInt(static_cast<int32_t>(n));
}

template <class Source> std::pair<int, int> BattleEngine::GroupAttackerSelect(Source& random) {
    const size_t na = groups_.BattleList[1].size();
    const size_t nb = groups_.BattleList[2].size();
    const size_t n = na + nb;
    const size_t j = armament_.Select(random.Random());
    if (j < na) {
        return {1, static_cast<int>(j)};
    }
    if (j < n) {
        return {2, static_cast<int>(j - na)};
    }
    // Past both lists, a coin draw picks the side and a further draw picks the warrior in it.
    if (random.Random() < kSideCoinAbove) {
        return {1, random.RandomInt(static_cast<int32_t>(na))};
    }
    return {2, random.RandomInt(static_cast<int32_t>(nb))};
}

template <class Source>
inline std::pair<int, int> BattleEngine::TargetSelect(Source& random, int side, int index,
                                                      bool drawsOnly) {
    // The cache holds a sum for every entry of the warrior's SayList.
    const SayCache& c = Cache(side, index);
    const size_t k = c.Sums.size();
    // An empty SayList takes no draw here, because the short circuit skips the first draw.
    if (k > 0 && random.Random() > kSayBelow) {
        const float r = static_cast<float>(random.Random());
        if (c.Ascending) {
            // The first entry whose sum is not below r has a target at or after it exactly when
            // the last entry with a target has a sum not below r.
            if (c.LastFound >= 0 && !(c.Sums[c.LastFound] < r)) {
                if (drawsOnly) {
                    return {0, -1};
                }
                return c.Targets[c.NextFound[FirstNotBelow(c.Sums, k, true, r)]];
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
    // The uniform pick spans group A, and group B in group mode; drawsOnly still takes this draw.
    const int32_t n = random.RandomInt(participants);
    if (drawsOnly) {
        return {0, -1};
    }
    if (n < countA) {
        return {1, n};
    }
    return {2, n - countA};
}

float BattleEngine::SayBonusCalc(int side, int index, int targetSide, int targetIndex,
                                 float damage) const {
    int entry = -1;
    if (!bonusEntry_.empty()) {
        entry = bonusEntry_[Slot(side, index) * bonusSlots_ + Slot(targetSide, targetIndex)];
    } else {
        const SayCache& c = Cache(side, index);
        const int64_t key = Key(targetSide, targetIndex);
        const auto it = std::lower_bound(c.ByTarget.begin(), c.ByTarget.end(), key,
                                         [](const auto& x, int64_t k) { return x.first < k; });
        if (it != c.ByTarget.end() && it->first == key) {
            entry = it->second;
        }
    }
    if (entry < 0) {
        return damage;
    }
    const Warrior& w = *groups_.BattleList[side][index];
    return static_cast<float>(damage * (1.0L + w.SayList[entry].Coef2));
}

template <class Source>
float BattleEngine::HitCheck(Source& random, int side, int index, float amount) {
    Warrior& t = At(side, index);
    // Doubling a draw is exact, so this is the comparison in extended precision.
    if (random.Random() * 2.0 < t.DefenceRate) {
        return t.EnergyLevel;
    }
    EnergyChange(side, index, static_cast<float>((kHitBase - t.DefenceRate) * amount),
                 messages_->NoteHit);
    return t.EnergyLevel;
}

// Builds the line only when lines_ is set. Only %s, taking s1, s2 and s3 in turn and empty after
// the third, and %.3f, taking number, are replaced; other text, other specifiers included, is
// copied. "%s hits %s for %.3f" with A, B and 12.5 gives "A hits B for 12.500".
void BattleEngine::Write(int kind, std::string_view format, std::string_view s1,
                         std::string_view s2, std::string_view s3, long double number) {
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
    // The Japanese texts hold their kinds' keywords, and a line's kind is the first keyword found
    // in it, as the message pane has always found it; the English texts carry their kind.
    display_.MessageAdded(line_,
                          battleLanguage_ == MessageLanguage::Japanese ? KindOf(line_) : kind);
}

// A positive amount lowers the energy and a negative one raises it, with the result clamped at 0
// before rounding to float. Reaching 0 stops the warrior with the active count of both sides
// before it drops, so with 5 still active it places 5. Rising from 0 restarts it, clears its
// placing and closes the gap with Renumber. Callers lower only warriors above 0, so the stop
// branch runs once per stop.
float BattleEngine::EnergyChange(int side, int index, float amount, std::string_view note) {
    Warrior& w = At(side, index);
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
    Write(amount > 0 ? kKindEnergyFall : kKindEnergyRise, messages_->Energy, w.Member->Handle, note,
          amount > 0 ? messages_->Fall : messages_->Rise,
          static_cast<long double>(w.EnergyLevel) * kEnergyScale);
    if (w.EnergyLevel <= 0) {
        w.Placing = activeCount_[1] + activeCount_[2];
        w.JudgeCell = Decimal(w.Placing);
        w.TimeCell = Decimal(static_cast<uint32_t>(clock_.TickCount() - startTime_));
        display_.CellsChanged(side, index);
        Write(kKindStop, messages_->Stop, w.Member->Handle, {}, {}, 0);
        --activeCount_[side];
    } else if (old <= 0) {
        w.Placing = 0;
        w.JudgeCell = texts::kDash;
        w.TimeCell = texts::kDash;
        display_.CellsChanged(side, index);
        Write(kKindRestart, messages_->Restart, w.Member->Handle, {}, {}, 0);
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
void BattleEngine::Renumber() {
    const int32_t total =
        static_cast<int32_t>(groups_.BattleList[1].size() + groups_.BattleList[2].size());
    for (int side = 1; side <= 2; ++side) {
        auto& buckets = buckets_[side];
        buckets.resize(static_cast<size_t>(total) + 1);
        for (auto& bucket : buckets) {
            bucket.clear();
        }
        const WarriorList& list = groups_.BattleList[side];
        for (size_t i = 0; i < list.size(); ++i) {
            const int32_t p = list[i]->Placing;
            if (p >= 1 && p <= total) {
                buckets[p].push_back(static_cast<int>(i));
            }
        }
    }
    // Suppose there are 4 in all, and group A's stopped warriors hold 4 and 2 after the one
    // holding 3 restarted. n = 4 keeps 4, n = 3 finds nobody and n = 2 gives 3, so the next stop,
    // with two still active, takes 2.
    int32_t next = total;
    for (int32_t n = total; n >= 1; --n) {
        for (int side = 1; side <= 2; ++side) {
            auto& bucket = buckets_[side][n];
            if (bucket.empty()) {
                continue;
            }
            // Buckets stay in ascending list order, so the front is the first warrior in list
            // order holding n.
            const int index = bucket.front();
            bucket.erase(bucket.begin());
            Warrior& w = At(side, index);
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

// Resets and redraws the sides used, builds the caches with Prepare and clears the flags, so a
// pause or abort left from an earlier run is dropped. In a free battle group B counts 0 active, so
// placings come from group A alone.
void BattleEngine::SetUp(int sides) {
    display_.MessagesCleared();
    for (int side = 1; side <= sides; ++side) {
        WarriorList& list = groups_.BattleList[side];
        WarriorReset(list);
        for (size_t i = 0; i < list.size(); ++i) {
            display_.CellsChanged(side, static_cast<int>(i));
            display_.EnergyChanged(side, static_cast<int>(i), 0, list[i]->EnergyLevel);
        }
    }
    Prepare();
    SetButtons(BattleButtons::Running);
    activeCount_[1] = static_cast<int32_t>(groups_.BattleList[1].size());
    activeCount_[2] = sides == 2 ? static_cast<int32_t>(groups_.BattleList[2].size()) : 0;
    abortFlag_ = false;
    pauseFlag_ = false;
}

// Draws come in this order: the hit on the target, then the retaliation draw only if the target
// still has energy, then the hit on the attacker if it retaliates. Twice the draw may equal
// RetaliationPowerRate and still retaliate, unlike HitCheck's strict test. The return damage uses
// the target's energy from the start of the turn, with the target's bonus against the attacker.
template <class Source>
void BattleEngine::AttackWithRetaliation(Source& random, int sa, int ia, int st, int it, float dA,
                                         float eT) {
    const Warrior& wa = At(sa, ia);
    const Warrior& wt = At(st, it);
    Write(kKindAttack, messages_->Attack, wa.Member->Handle, wt.Member->Handle, {},
          dA * kDamageScale);
    if (HitCheck(random, st, it, dA) > 0 && random.Random() * 2.0 <= wt.RetaliationPowerRate) {
        const float dT = SayBonusCalc(st, it, sa, ia, DamageValue(wt.DestructivePowerRate, eT));
        host_.SpeedPause();
        Write(kKindRetaliation, messages_->Retaliation, wt.Member->Handle, wa.Member->Handle, {},
              dT * kDamageScale);
        HitCheck(random, sa, ia, dT);
    }
    display_.ScrollToEnd();
}

// Runs until at most one warrior is active, an abort, or turnLimit_ turns; the limit is checked
// before the increment, so exactly that many turns run. A paused loop spins on ProcessEvents
// without a turn. A warrior that picks itself loses dA with no hit check.
template <class Source> void BattleEngine::FreeBattle(Source& random) {
    SetUp(1);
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
        const int i = AttackerSelect(random);
        const Warrior& wa = At(1, i);
        const float eA = wa.EnergyLevel;
        // A stopped attacker writes nothing and deals nothing: only the draws of its target
        // selection are taken.
        if (!(eA > 0)) {
            TargetSelect(random, 1, i, true);
            continue;
        }
        const int t = TargetSelect(random, 1, i).second;
        const Warrior& wt = At(1, t);
        const float eT = wt.EnergyLevel;
        // The damage values and bonuses involve no draw: each is computed when first needed,
        // the target's from its energy at the start of the turn.
        const float dA = SayBonusCalc(1, i, 1, t, DamageValue(wa.DestructivePowerRate, eA));
        if (t == i) {
            if (dA > 0) {
                host_.SpeedPause();
                Write(kKindSelfDestruct, messages_->SelfDestruct, wa.Member->Handle, {}, {},
                      dA * kDamageScale);
                EnergyChange(1, i, dA, {});
                display_.ScrollToEnd();
            }
        } else if (eT > 0 && dA > 0) {
            // Reached only when the target still has energy; a stopped target ends the turn with
            // its draws already taken.
            host_.SpeedPause();
            AttackWithRetaliation(random, 1, i, 1, t, dA, eT);
        }
    }
    Finish();
}

// Runs while both groups have a warrior active. SpeedPause comes on every turn here, before the
// draws, while the free battle pauses only when something happens.
template <class Source> void BattleEngine::GroupBattle(Source& random) {
    SetUp(2);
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
        const auto [sa, ia] = GroupAttackerSelect(random);
        const auto [st, it] = TargetSelect(random, sa, ia);
        const Warrior& wa = At(sa, ia);
        const Warrior& wt = At(st, it);
        const float eA = wa.EnergyLevel;
        const float eT = wt.EnergyLevel;
        // A stopped attacker's damage value is 0, whatever its bonus; it writes nothing, and
        // what it draws does not depend on the values, so they are computed only when needed,
        // the target's from its energy at the start of the turn.
        float dA = 0;
        if (eA > 0) {
            dA = SayBonusCalc(sa, ia, st, it, DamageValue(wa.DestructivePowerRate, eA));
        }
        if (sa == st) {
            // This draw is taken on every same-side pick, even for a stopped attacker, so the
            // stream does not depend on energy.
            const double r = random.Random();
            if (r < kAccidentAbove) {
                if (eA > 0 && dA > 0) {
                    if (it == ia) {
                        Write(kKindSelfDestruct, messages_->SelfDestruct, wa.Member->Handle, {}, {},
                              dA * kDamageScale);
                    } else {
                        Write(kKindFriendlyFire, messages_->FriendlyFire, wa.Member->Handle,
                              wt.Member->Handle, {}, dA * kDamageScale);
                    }
                    EnergyChange(sa, ia, dA, {});
                    display_.ScrollToEnd();
                }
            } else if (it != ia && random.Random() < kSupplyAbove) {
                float amount = dA;
                const long double shortfall =
                    static_cast<long double>(wa.LifeForceRate) - wa.EnergyLevel;
                if (shortfall < amount) {
                    amount = static_cast<float>(shortfall);
                }
                if (amount > 0) {
                    Write(kKindSupply, messages_->Supply, wa.Member->Handle, wt.Member->Handle, {},
                          amount * kDamageScale);
                    // A negative amount raises the target's energy, and a stopped target brought
                    // above 0 restarts through EnergyChange.
                    EnergyChange(st, it, -amount, {});
                    display_.ScrollToEnd();
                }
            }
        } else if (eA > 0 && eT > 0 && dA > 0) {
            AttackWithRetaliation(random, sa, ia, st, it, dA, eT);
        }
    }
    Finish();
}

// Marks every warrior still above 0 as a winner with the elapsed time; after an abort or the turn
// limit this can be several warriors. The unsigned subtraction stays right across one clock wrap.
void BattleEngine::Finish() {
    const uint32_t elapsed = clock_.TickCount() - startTime_;
    const int sides = groups_.GroupMode ? 2 : 1;
    for (int side = 1; side <= sides; ++side) {
        WarriorList& list = groups_.BattleList[side];
        for (size_t i = 0; i < list.size(); ++i) {
            Warrior& w = *list[i];
            if (w.EnergyLevel > 0) {
                w.Placing = 0;
                w.JudgeCell = texts::kWin;
                w.TimeCell = Decimal(elapsed);
                display_.CellsChanged(side, static_cast<int>(i));
            }
        }
    }
    Write(kKindBattleEnd, messages_->BattleEnd, {}, {}, {}, 0);
    display_.ScrollToEnd();
    SetButtons(BattleButtons::Idle);
}

} // namespace veldramor
