// Rosters for battle tests: members and warriors built directly, a recording display, a scripted
// host and clock, and random numbers read from a script.
#pragma once

#include "SjisText.h"
#include "battle/BattleEngine.h"
#include "battle/Roster.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vdtest {

// Parameters of one warrior as the warrior table shows them.
struct WarriorDef {
    int Side = 1;
    std::string Handle; // Shift-JIS bytes (ASCII is the same in UTF-8)
    int LifeForce = 100, Armament = 100, Destructive = 100, Retaliation = 0, Defence = 0;
};

// Members get IDs in the order given (side 1 "AAA0000n", side 2 "BBB0000n"), so the groups keep
// the given order.
struct Roster {
    veldramor::MemberList Members;
    veldramor::BattleGroups Groups;

    explicit Roster(const std::vector<WarriorDef>& defs, bool groupMode = false) {
        Groups.GroupMode = groupMode;
        int n = 0;
        for (const auto& s : defs) {
            auto m = std::make_unique<veldramor::Member>();
            m->ID = std::string(s.Side == 1 ? "AAA" : "BBB") + "0000" + std::to_string(++n);
            m->Handle = s.Handle;
            Members.push_back(std::move(m));
        }
        std::sort(Members.begin(), Members.end(),
                  [](const auto& a, const auto& b) { return a->ID < b->ID; });
        for (size_t i = 0; i < defs.size(); ++i) {
            const auto& s = defs[i];
            veldramor::WarriorRow row;
            row.ID = std::string(s.Side == 1 ? "AAA" : "BBB") + "0000" + std::to_string(i + 1);
            row.Cells = {std::to_string(s.LifeForce), std::to_string(s.Armament),
                         std::to_string(s.Destructive), std::to_string(s.Retaliation),
                         std::to_string(s.Defence)};
            veldramor::GroupAdd(Groups, s.Side, Members, {row});
        }
    }
    veldramor::Member& Member(const std::string& handle) {
        for (auto& m : Members) {
            if (m->Handle == handle) {
                return *m;
            }
        }
        throw std::runtime_error("no member " + handle);
    }
    // The member `from` commented `count` times, `volume` bytes, on `to`.
    void Comment(const std::string& from, const std::string& to, int count, int volume) {
        veldramor::IndividualSay s;
        s.ID = Member(to).ID;
        s.SayCount = count;
        s.SayVolume = volume;
        Member(from).SayList.push_back(s);
    }
};

// A roster of 2 to 12 members with parameters from 0 to 300 (0 now and then), comment targets
// among all members including themselves and members left out of the battle. The warriors'
// handles are the prefix (Shift-JIS bytes) followed by their number.
inline Roster RandomRoster(std::mt19937_64& g, bool groupMode,
                           const std::string& handlePrefix = "w") {
    auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int n = u(2, 12);
    std::vector<WarriorDef> defs;
    for (int i = 0; i < n; ++i) {
        auto p = [&] { return u(0, 9) == 0 ? 0 : u(1, 300); };
        defs.push_back({groupMode && i >= n / 2 ? 2 : 1, handlePrefix + std::to_string(i), p(), p(),
                        p(), p(), p()});
    }
    Roster roster(defs, groupMode);
    // Members that take no part.
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<veldramor::Member>();
        m->ID = "ZZZ0000" + std::to_string(i);
        m->Handle = "out" + std::to_string(i);
        roster.Members.push_back(std::move(m));
    }
    for (auto& m : roster.Members) {
        for (auto& other : roster.Members) {
            if (u(0, 2) == 0) {
                veldramor::IndividualSay s;
                s.ID = other->ID;
                s.SayCount = u(1, 9);
                s.SayVolume = s.SayCount * u(50, 900);
                m->SayList.push_back(s);
            }
        }
        std::sort(m->SayList.begin(), m->SayList.end(),
                  [](const auto& a, const auto& b) { return a.ID < b.ID; });
    }
    return roster;
}

class ScriptedRandom final : public veldramor::IRandomSource {
public:
    explicit ScriptedRandom(std::vector<double> numbers) : numbers_(std::move(numbers)) {}
    double Random() override {
        if (next_ >= numbers_.size()) {
            throw veldramor::RandomsExhausted();
        }
        return numbers_[next_++];
    }
    int32_t RandomInt(int32_t n) override { return veldramor::UniformToInt(Random(), n); }
    size_t Used() const { return next_; }
    size_t Count() const { return numbers_.size(); }

private:
    std::vector<double> numbers_;
    size_t next_ = 0;
};

class ManualClock final : public veldramor::IBattleClock {
public:
    uint32_t Tick = 1000;
    uint32_t TickCount() override { return Tick; }
};

struct RecordingDisplay final : veldramor::QuietDisplay {
    std::vector<std::string> Lines; // UTF-8
    std::vector<int> Kinds;
    std::vector<veldramor::BattleButtons> Buttons;
    int Resorts = 0;
    void MessagesCleared() override {
        Lines.clear();
        Kinds.clear();
    }
    void MessageAdded(std::string_view line, int kind) override {
        Lines.push_back(Utf8(line));
        Kinds.push_back(kind);
    }
    void ResortRequested() override { ++Resorts; }
    void ButtonsChanged(veldramor::BattleButtons state) override { Buttons.push_back(state); }
};

// Lets the clock run 10 ms per turn and stops the battle as if Abort were pressed during the
// given turn (the turn is still taken).
struct ScriptedHost final : veldramor::IBattleHost {
    ManualClock& Clock;
    veldramor::BattleEngine* Engine = nullptr;
    int AbortAtTurn = 0; // 0: never
    int Events = 0;
    int Pauses = 0;
    std::function<void(int)> OnEvents;
    explicit ScriptedHost(ManualClock& clock) : Clock(clock) {}
    void ProcessEvents() override {
        ++Events;
        Clock.Tick += 10;
        if (OnEvents) {
            OnEvents(Events);
        }
        if (AbortAtTurn > 0 && Events == AbortAtTurn) {
            Engine->Abort();
        }
    }
    void SpeedPause() override { ++Pauses; }
};

// A battle window over a roster, shown once.
struct Battle {
    RecordingDisplay Display;
    ManualClock Clock;
    ScriptedHost Host{Clock};
    ScriptedRandom Random;
    veldramor::BattleEngine Engine;

    Battle(Roster& roster, std::vector<double> randoms)
        : Random(std::move(randoms)), Engine(roster.Groups, Display, Random, Clock, Host) {
        Host.Engine = &Engine;
        veldramor::BattlePrepare(roster.Groups);
        Engine.Show();
    }
};

} // namespace vdtest
