// The battle engine: runs free-for-all and group battles over the roster, owns the battle state
// (energy levels, the 判定 and 活動時間 cells, the active counts, the start time, the abort and
// pause flags) and tells its display what changed.
#pragma once

#include "battle/BattleRandom.h"
#include "battle/BattleTexts.h"
#include "battle/Roster.h"
#include "battle/RunningSums.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldramor {

// The states of the battle window's buttons (戦闘開始, Pause, Continue, Abort).
enum class BattleButtons { Idle, Running, Paused };

// What the engine reports. Every line is Shift-JIS bytes in the language of the battle. Its kind
// is, for a Japanese line, KindOf(line) (the first kind whose keyword it holds, 0 when none), and
// for an English line the kind of the event that wrote it.
class IBattleDisplay {
public:
    virtual ~IBattleDisplay() = default;
    // The tables were filled afresh from the groups (rows = warriors in list order).
    virtual void TablesFilled() = 0;
    virtual void MessagesCleared() = 0;
    virtual void MessageAdded(std::string_view line, int kind) = 0;
    virtual void ScrollToEnd() = 0;
    // One or more of the warrior's state cells (EnergyLevel, 判定, 活動時間) changed.
    virtual void CellsChanged(int side, int index) = 0;
    // Re-sort the visible tables by their current sort column and direction.
    virtual void ResortRequested() = 0;
    virtual void ButtonsChanged(BattleButtons state) = 0;
    // Whether the display shows message lines. A display that says no (one that only reads the
    // outcome) gets no MessageAdded() calls, and the engine skips composing them and the
    // warriors' EnergyCell texts during the battle (EnergyLevel, Placing and the 判定 and 活動時間
    // cells are kept); the draws and the outcome stay the same. Asked at the start of a battle.
    virtual bool WantsLines() const { return true; }
    // A warrior's energy level was set: at every energy change, at the turn it happened in, and
    // at the start of a battle, turn 0, for every warrior of the battle. Unheard by default.
    virtual void EnergyChanged(int side, int index, uint64_t turn, float level) {
        (void)side, (void)index, (void)turn, (void)level;
    }
};

// A display that shows nothing; derive from it to hear only some of the reports.
class QuietDisplay : public IBattleDisplay {
public:
    void TablesFilled() override {}
    void MessagesCleared() override {}
    void MessageAdded(std::string_view, int) override {}
    void ScrollToEnd() override {}
    void CellsChanged(int, int) override {}
    void ResortRequested() override {}
    void ButtonsChanged(BattleButtons) override {}
};

// The system tick count in milliseconds (wraps at 2^32).
class IBattleClock {
public:
    virtual ~IBattleClock() = default;
    virtual uint32_t TickCount() = 0;
};

// A monotonic clock counted from its creation.
class SteadyClock final : public IBattleClock {
public:
    SteadyClock();
    uint32_t TickCount() override;

private:
    int64_t origin_;
};

// The window around the battle.
class IBattleHost {
public:
    virtual ~IBattleHost() = default;
    // Let pending window events run (once per turn, and over and over while paused). Pause(),
    // Continue() and Abort() of the engine may be called from here.
    virtual void ProcessEvents() = 0;
    // The pause before a message: as many milliseconds as the speed bar shows at this moment.
    virtual void SpeedPause() = 0;
};

class BattleEngine {
public:
    BattleEngine(BattleGroups& groups, IBattleDisplay& display, IRandomSource& random,
                 IBattleClock& clock, IBattleHost& host);

    // The battle window's showing: fresh tables ("-" cells), an empty message pane, the rates of
    // the five parameters against the roster's maxima, then a re-sort.
    void Show();
    // 戦闘開始: records the start time and runs one battle, free-for-all or group battle as the
    // groups' GroupMode says, written in the language set last; returns when it has ended.
    // Ignored while a battle runs.
    // An exception of the random source (RandomsExhausted) leaves the battle where it stood.
    void Start();
    // The language of the messages of the battles started from now on (Japanese at first). The
    // events, their draws and the outcome are the same in every language.
    void SetLanguage(MessageLanguage language) { language_ = language; }
    MessageLanguage Language() const { return language_; }
    // The Pause, Continue and Abort buttons.
    void Pause();
    void Continue();
    void Abort() { abortFlag_ = true; }

    // A bound on the turns of a battle, for runs without a window (the window has Abort and sets
    // none): a battle that has taken this many turns without ending stops there, as if Abort had
    // been pressed, and TurnLimitReached() tells so until the next Start().
    static constexpr uint64_t kNoTurnLimit = UINT64_MAX;
    void SetTurnLimit(uint64_t turns) { turnLimit_ = turns; }
    bool TurnLimitReached() const { return turnLimitReached_; }

    bool Running() const { return running_; }
    bool AbortFlag() const { return abortFlag_; }
    // The restyling of message lines shares the abort flag with the battle.
    void SetAbortFlag(bool value) { abortFlag_ = value; }
    bool PauseFlag() const { return pauseFlag_; }
    int32_t ActiveCount(int side) const { return activeCount_[side]; }
    uint32_t StartTime() const { return startTime_; }
    // Turns taken in the last (or current) battle, paused spins not counted.
    uint64_t Turns() const { return turns_; }
    BattleGroups& Groups() { return groups_; }

private:
    struct SayCache {
        std::vector<float> Sums;                  // running sums of Coef1, in list order
        std::vector<std::pair<int, int>> Targets; // (side, index) of each entry, side 0 if none
        std::vector<int> NextFound;               // first entry from here on with a target
        int LastFound = -1;                       // the last entry with a target, -1 if none
        std::vector<std::pair<int64_t, int>> ByTarget; // (side, index) key -> first entry
        bool Ascending = true;                         // Sums never decrease: bisection is exact
    };

    void Prepare();
    // The start of a battle of the sides 1 to sides: every warrior's energy full and its cells
    // reset, the buttons of a running battle, the active counts.
    void SetUp(int sides);
    // The battle loops and the rules that draw are written once for any random source, and made
    // twice: for the seeded generator, whose draws are then inline, and for any other source.
    template <class Source> void FreeBattle(Source& random);
    template <class Source> void GroupBattle(Source& random);
    void Finish();
    Warrior& At(int side, int index) { return *groups_.BattleList[side][index]; }
    static float DamageValue(float destructivePowerRate, float energyLevel);
    template <class Source> int AttackerSelect(Source& random);
    template <class Source> std::pair<int, int> GroupAttackerSelect(Source& random);
    // With drawsOnly, takes the draws of the selection but finds no target ({0, -1}): for an
    // attacker that is stopped and will do nothing with it.
    template <class Source>
    std::pair<int, int> TargetSelect(Source& random, int side, int index, bool drawsOnly = false);
    float SayBonusCalc(int side, int index, int targetSide, int targetIndex, float damage) const;
    template <class Source> float HitCheck(Source& random, int side, int index, float amount);
    // (sa, ia) attacks (st, it) with the damage dA: written, then hit-checked; a hit may draw the
    // target's retaliation, from its energy eT at the start of the turn.
    template <class Source>
    void AttackWithRetaliation(Source& random, int sa, int ia, int st, int it, float dA, float eT);
    float EnergyChange(int side, int index, float amount, std::string_view note);
    void Renumber();
    // Composes a line of the given kind from a format of the battle's language.
    void Write(int kind, std::string_view format, std::string_view s1, std::string_view s2,
               std::string_view s3, long double number);
    void SetButtons(BattleButtons state);
    // Group A's warriors, then group B's.
    size_t Slot(int side, int index) const {
        return side == 1 ? index : groups_.BattleList[1].size() + index;
    }
    const SayCache& Cache(int side, int index) const { return sayCache_[Slot(side, index)]; }

    BattleGroups& groups_;
    IBattleDisplay& display_;
    IRandomSource& random_;
    SeededRandom* seeded_; // random_ when it is the seeded generator, else null
    IBattleClock& clock_;
    IBattleHost& host_;

    bool running_ = false;
    bool abortFlag_ = false;
    bool pauseFlag_ = false;
    int32_t activeCount_[3] = {0, 0, 0};
    uint32_t startTime_ = 0;
    uint64_t turns_ = 0;
    uint64_t turnLimit_ = kNoTurnLimit;
    bool turnLimitReached_ = false;
    bool lines_ = true; // the display's WantsLines() for the current battle
    MessageLanguage language_ = MessageLanguage::Japanese;
    // The texts of the current battle's language, chosen at its start.
    const MessageTexts* messages_ = &kJapaneseMessages;
    MessageLanguage battleLanguage_ = MessageLanguage::Japanese;

    // Built at the start of every battle from the groups, which do not change during it.
    ArmamentScale armament_;  // over group A, then group B
    std::vector<float> sums_; // the armament sums of the next battle, before the scale takes them
    std::vector<SayCache> sayCache_; // by slot
    // For small rosters: the SayList entry of the bonus of the warrior in slot a against the one
    // in slot t at [a x bonusSlots_ + t], -1 for none; empty for large ones.
    std::vector<int> bonusEntry_;
    size_t bonusSlots_ = 0;
    std::vector<std::vector<int>> buckets_[3];
    std::string line_;
};

} // namespace veldramor
