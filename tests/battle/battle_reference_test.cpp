// The engine against a plain reading of the battle rules: linear walks, a lookup by ID for every
// comment target, damage values computed every turn, placings renumbered by scanning the judgement
// cells. Both run on rosters drawn at random with the same seeded numbers and must write the same
// lines and leave the same cells.
#include "BattleTestSupport.h"
#include "SjisText.h"

#include "battle/BattleTexts.h"
#include "battle/CellValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace veldramor;
using vdtest::RandomRoster;
using vdtest::Roster;

namespace {

// Replays a battle by the rules on the engine's groups, taking draws from R in the order the
// engine must, so an extra or missing draw shows as different lines. Active[1] and Active[2] count
// warriors above zero energy, and index 0 is unused.
struct Reference {
    BattleGroups& G;
    IRandomSource& R;
    std::vector<std::string> Lines;
    int32_t Active[3] = {0, 0, 0};
    int Turns = 0;
    int MaxTurns;

    Warrior& W(int side, int index) { return *G.BattleList[side][index]; }
    int Count(int side) { return static_cast<int>(G.BattleList[side].size()); }

    // Picks the argument list from the format's shape, since snprintf takes arguments in
    // placeholder order. Without %.3f it passes the three strings. With one %s it passes a handle
    // and the number, with three percent signs two handles and the number, and otherwise three
    // strings and the number.
    void Line(std::string_view fmt, std::string_view a = {}, std::string_view b = {},
              std::string_view c = {}, long double x = 0) {
        std::string f(fmt);
        char buf[512];
        // Handles in these rosters are short ASCII texts without '%'.
        const std::string sa(a), sb(b), sc(c);
        int n = 0;
        if (f.find("%.3f") == std::string::npos) {
            n = std::snprintf(buf, sizeof buf, f.c_str(), sa.c_str(), sb.c_str(), sc.c_str());
        } else if (f.find("%s") == f.rfind("%s")) {
            n = std::snprintf(buf, sizeof buf, f.c_str(), sa.c_str(), static_cast<double>(x));
        } else if (std::count(f.begin(), f.end(), '%') == 3) {
            n = std::snprintf(buf, sizeof buf, f.c_str(), sa.c_str(), sb.c_str(),
                              static_cast<double>(x));
        } else {
            n = std::snprintf(buf, sizeof buf, f.c_str(), sa.c_str(), sb.c_str(), sc.c_str(),
                              static_cast<double>(x));
        }
        Lines.emplace_back(buf, static_cast<size_t>(n));
    }

    // A tenth of the destructive power rate times the current energy, worked in long double and
    // then rounded to float: rate 0.5 and energy 0.8 give 0.04.
    float Damage(const Warrior& w) {
        return static_cast<float>(0.1L * w.DestructivePowerRate * w.EnergyLevel);
    }

    // A negative amount raises the energy. The level is floored at zero and EnergyCell is
    // rewritten, and the line shows the level times 1000. Falling to zero stops the warrior, and
    // rising from zero restarts it.
    float EnergyChange(int side, int index, float amount, std::string_view note) {
        Warrior& w = W(side, index);
        const float old = w.EnergyLevel;
        long double v = static_cast<long double>(old) - amount;
        w.EnergyLevel = v < 0 ? 0.0f : static_cast<float>(v);
        w.EnergyCell = FormatEnergy(w.EnergyLevel);
        Line(texts::kEnergyFmt, w.Member->Handle, note, amount > 0 ? texts::kFall : texts::kRise,
             static_cast<long double>(w.EnergyLevel) * 1000);
        if (w.EnergyLevel <= 0) {
            // Active is lowered only afterwards, so the placing counts this warrior too: the first
            // of five to stop is placed 5.
            w.JudgeCell = std::to_string(Active[1] + Active[2]);
            Line(texts::kStopFmt, w.Member->Handle);
            --Active[side];
        } else if (old <= 0) {
            w.JudgeCell = "-";
            Line(texts::kRestartFmt, w.Member->Handle);
            ++Active[side];
            // Packs the placings upward: for n from total down to 1, the first warrior on each
            // side whose cell reads n takes the next highest number. Cells of "-" and "WIN" read 0
            // and stay as they are. With four warriors placed "4" and "3", if the "4" restarts,
            // the "3" becomes "4".
            const int total = Count(1) + Count(2);
            int next = total;
            for (int n = total; n >= 1; --n) {
                for (int s = 1; s <= 2; ++s) {
                    for (int i = 0; i < Count(s); ++i) {
                        if (CellValue(W(s, i).JudgeCell) == n) {
                            W(s, i).JudgeCell = std::to_string(next--);
                            break;
                        }
                    }
                }
            }
        }
        return w.EnergyLevel;
    }

    // A draw times two below DefenceRate is a miss, so a rate of 1 turns away every draw under
    // 0.5. A hit costs (1.5 − DefenceRate) × amount, which is 1.1 times the damage at rate 0.4.
    float HitCheck(int side, int index, float amount) {
        Warrior& t = W(side, index);
        if (static_cast<long double>(R.Random()) * 2 < t.DefenceRate) {
            return t.EnergyLevel;
        }
        EnergyChange(side, index, static_cast<float>((1.5L - t.DefenceRate) * amount),
                     texts::kNoteHit);
        return t.EnergyLevel;
    }

    // Side 2 is searched only in group mode, and {0, -1} means the ID was not found.
    std::pair<int, int> Find(const std::string& id) {
        int i = WarriorFind(G.BattleList[1], id);
        if (i >= 0) {
            return {1, i};
        }
        if (G.GroupMode && (i = WarriorFind(G.BattleList[2], id)) >= 0) {
            return {2, i};
        }
        return {0, -1};
    }

    // An empty comment list takes no draw here. Otherwise a first draw above 0.3 leads to a second
    // draw r, and the first entry whose running Coef1 sum reaches r and whose ID is found wins;
    // entries with absent IDs fall through. Failing that, one uniform index covers side 1, then
    // side 2 in group mode, and it may land on the attacker itself.
    std::pair<int, int> TargetSelect(int side, int index) {
        Warrior& w = W(side, index);
        if (!w.SayList.empty() && R.Random() > 0.3L) {
            const float r = static_cast<float>(R.Random());
            float sum = 0;
            for (const auto& e : w.SayList) {
                sum = static_cast<float>(static_cast<long double>(sum) + e.Coef1);
                if (r > sum) {
                    continue;
                }
                const auto found = Find(e.ID);
                if (found.first != 0) {
                    return found;
                }
            }
        }
        const int n = R.RandomInt(Count(1) + (G.GroupMode ? Count(2) : 0));
        return n < Count(1) ? std::pair{1, n} : std::pair{2, n - Count(1)};
    }

    // The first entry naming the warrior at ti on side ts multiplies the damage by 1 + Coef2.
    // WarriorFind's -1 for an absent ID never matches.
    float Bonus(int side, int index, int ts, int ti, float damage) {
        for (const auto& e : W(side, index).SayList) {
            if (WarriorFind(G.BattleList[ts], e.ID) == ti) {
                return static_cast<float>(damage * (1.0L + e.Coef2));
            }
        }
        return damage;
    }

    // Weighted by ArmamentRate: r is a draw times the total, and the first warrior whose running
    // sum reaches r attacks. If float rounding leaves r above the last sum, a uniform pick
    // follows, which in group mode comes after a coin draw for the side.
    std::pair<int, int> AttackerSelect() {
        const int sides = G.GroupMode ? 2 : 1;
        float total = 0;
        for (int s = 1; s <= sides; ++s) {
            for (int i = 0; i < Count(s); ++i) {
                total = static_cast<float>(static_cast<long double>(total) + W(s, i).ArmamentRate);
            }
        }
        const float r = static_cast<float>(static_cast<long double>(R.Random()) * total);
        float sum = 0;
        for (int s = 1; s <= sides; ++s) {
            for (int i = 0; i < Count(s); ++i) {
                sum = static_cast<float>(static_cast<long double>(sum) + W(s, i).ArmamentRate);
                if (!(r > sum)) {
                    return {s, i};
                }
            }
        }
        if (!G.GroupMode) {
            return {1, R.RandomInt(Count(1))};
        }
        if (R.Random() < 0.5L) {
            return {1, R.RandomInt(Count(1))};
        }
        return {2, R.RandomInt(Count(2))};
    }

    void Run() {
        const int sides = G.GroupMode ? 2 : 1;
        for (int s = 1; s <= sides; ++s) {
            WarriorReset(G.BattleList[s]);
            Active[s] = Count(s);
        }
        // Group mode runs while both sides have someone active, and free-for-all runs while at
        // least two are active.
        while (Turns < MaxTurns && (G.GroupMode ? Active[1] > 0 && Active[2] > 0 : Active[1] > 1)) {
            ++Turns;
            // Plain variables: clang 14 cannot capture structured bindings in the lambda below.
            const auto attacker = AttackerSelect();
            const int sa = attacker.first, ia = attacker.second;
            const auto target = TargetSelect(sa, ia);
            const int st = target.first, it = target.second;
            Warrior& a = W(sa, ia);
            Warrior& t = W(st, it);
            // These are taken before any change this turn, so a retaliation uses the target's
            // damage from the start of the turn. dT is worked out even when no retaliation comes.
            const float eA = a.EnergyLevel, eT = t.EnergyLevel;
            const float dA = Bonus(sa, ia, st, it, Damage(a));
            const float dT = Bonus(st, it, sa, ia, Damage(t));
            const auto attack = [&] {
                Line(texts::kAttackFmt, a.Member->Handle, t.Member->Handle, {}, dA * 10000.0L);
                // A target stopped by the hit neither retaliates nor takes the retaliation draw.
                if (HitCheck(st, it, dA) > 0 &&
                    static_cast<long double>(R.Random()) * 2 <= t.RetaliationPowerRate) {
                    Line(texts::kRetaliationFmt, t.Member->Handle, a.Member->Handle, {},
                         dT * 10000.0L);
                    HitCheck(sa, ia, dT);
                }
            };
            if (!G.GroupMode) {
                if (ia == it) {
                    if (eA > 0 && dA > 0) {
                        Line(texts::kSelfDestructFmt, a.Member->Handle, {}, {}, dA * 10000.0L);
                        EnergyChange(sa, ia, dA, {});
                    }
                } else if (eA > 0 && eT > 0 && dA > 0) {
                    attack();
                }
            } else if (sa == st) {
                // On the same side, a 0.5% accident costs the attacker itself even when an ally is
                // named. Otherwise a 1% supply goes to another ally.
                if (R.Random() < 0.005L) {
                    if (eA > 0 && dA > 0) {
                        if (ia == it) {
                            Line(texts::kSelfDestructFmt, a.Member->Handle, {}, {}, dA * 10000.0L);
                        } else {
                            Line(texts::kFriendlyFireFmt, a.Member->Handle, t.Member->Handle, {},
                                 dA * 10000.0L);
                        }
                        EnergyChange(sa, ia, dA, {});
                    }
                } else if (it != ia && R.Random() < 0.01L) {
                    float amount = dA;
                    // The supply is capped at the attacker's LifeForceRate less its own energy.
                    if (static_cast<long double>(a.LifeForceRate) - a.EnergyLevel < amount) {
                        amount = static_cast<float>(static_cast<long double>(a.LifeForceRate) -
                                                    a.EnergyLevel);
                    }
                    if (amount > 0) {
                        Line(texts::kSupplyFmt, a.Member->Handle, t.Member->Handle, {},
                             amount * 10000.0L);
                        EnergyChange(st, it, -amount, {});
                    }
                }
            } else if (eA > 0 && eT > 0 && dA > 0) {
                attack();
            }
        }
        for (int s = 1; s <= sides; ++s) {
            for (auto& w : G.BattleList[s]) {
                if (w->EnergyLevel > 0) {
                    w->JudgeCell = "WIN";
                }
            }
        }
        Line(texts::kBattleEnd);
    }
};

// Gives the judgement and energy cells for each warrior, so both the placings and the shown
// energies must agree.
std::vector<std::string> Judges(BattleGroups& groups) {
    std::vector<std::string> cells;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            cells.push_back(w->JudgeCell + " " + w->EnergyCell);
        }
    }
    return cells;
}

// The judgement cells and energy levels without the energy texts, which a display without lines
// does not get.
std::vector<std::pair<std::string, float>> Outcome(BattleGroups& groups) {
    std::vector<std::pair<std::string, float>> cells;
    for (int side = 1; side <= 2; ++side) {
        for (const auto& w : groups.BattleList[side]) {
            cells.emplace_back(w->JudgeCell, w->EnergyLevel);
        }
    }
    return cells;
}

// One battle of the engine on the groups, seeded and bounded as the reference's.
struct EngineRun {
    vdtest::ScriptedHost Host;
    SeededRandom Random;
    // Built after Host and Random, which it is given, as the declaration order ensures.
    BattleEngine Engine;
    EngineRun(BattleGroups& groups, IBattleDisplay& display, vdtest::ManualClock& clock,
              uint64_t seed, int maxTurns)
        : Host(clock), Random(seed), Engine(groups, display, Random, clock, Host) {
        Host.Engine = &Engine;
        Host.AbortAtTurn = maxTurns;
        // The test reads the results right after construction, so the battle is over when Start
        // returns.
        Engine.Show();
        Engine.Start();
    }
};

// Counts any line that still arrives, and the test expects none.
struct LinelessDisplay final : QuietDisplay {
    bool WantsLines() const override { return false; }
    void MessageAdded(std::string_view, int) override { ++Lines; }
    int Lines = 0;
};

TEST(BattleReference, EngineWritesWhatThePlainRulesWrite) {
    // Seeds the rosters. Each round's battle seed is the round number, shared by both engines and
    // the reference.
    std::mt19937_64 g(2026);
    int restarts = 0;
    for (int round = 0; round < 400; ++round) {
        const bool groupMode = round % 2 == 1;
        const int maxTurns = groupMode ? 30000 : 5000;
        Roster roster = RandomRoster(g, groupMode);
        BattlePrepare(roster.Groups);

        vdtest::RecordingDisplay display;
        vdtest::ManualClock clock;
        EngineRun engine(roster.Groups, display, clock, static_cast<uint64_t>(round), maxTurns);
        std::vector<std::string> lines;
        for (const auto& l : display.Lines) {
            lines.push_back(vdtest::Sjis(l));
        }
        // Taken now, because the next run on the same groups rewrites the cells.
        const std::vector<std::string> cells = Judges(roster.Groups);

        // Without lines: the same battle on a fresh engine.
        LinelessDisplay lineless;
        EngineRun quiet(roster.Groups, lineless, clock, static_cast<uint64_t>(round), maxTurns);
        const auto quietOutcome = Outcome(roster.Groups);

        SeededRandom again(static_cast<uint64_t>(round));
        Reference ref{roster.Groups, again, {}, {}, 0, maxTurns};
        // Runs last on the same groups, and the WarriorReset inside Run brings them back to full
        // energy and "-".
        ref.Run();
        ASSERT_EQ(lines, ref.Lines) << "round " << round;
        ASSERT_EQ(cells, Judges(roster.Groups)) << "round " << round;
        ASSERT_EQ(engine.Engine.ActiveCount(1), ref.Active[1]);
        ASSERT_EQ(engine.Engine.ActiveCount(2), ref.Active[2]);
        ASSERT_EQ(lineless.Lines, 0);
        ASSERT_EQ(quietOutcome, Outcome(roster.Groups)) << "round " << round;
        ASSERT_EQ(quiet.Engine.ActiveCount(1), ref.Active[1]);
        ASSERT_EQ(quiet.Engine.ActiveCount(2), ref.Active[2]);
        // All three took the same draws.
        const uint64_t next = again.Next();
        ASSERT_EQ(engine.Random.Next(), next) << "round " << round;
        ASSERT_EQ(quiet.Random.Next(), next) << "round " << round;
        // Kind 9 is the restart line.
        restarts += static_cast<int>(std::count(display.Kinds.begin(), display.Kinds.end(), 9));
    }
    EXPECT_GT(restarts, 10); // the rosters did bring stopped warriors back
}

} // namespace
