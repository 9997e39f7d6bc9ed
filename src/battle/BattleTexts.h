// The battle's fixed texts, as the Shift-JIS (CP932) bytes that the message pane, the battle
// tables and the message-kind search work with: the Japanese texts and keywords, and the English
// message table. The UTF-8 text stands above each one that is not plain ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veldramor::texts {

// clang-format off

// Message lines: "%s" takes a Shift-JIS text, "%.3f" a number with three decimals ('.').
// 【%s】 から 【%s】 への攻撃 [%.3f]
inline constexpr std::string_view kAttackFmt = "\x81\x79%s\x81\x7A \x82\xA9\x82\xE7 \x81\x79%s\x81\x7A \x82\xD6\x82\xCC\x8D\x55\x8C\x82 [%.3f]";
// 【%s】 から 【%s】 への報復攻撃 [%.3f]
inline constexpr std::string_view kRetaliationFmt = "\x81\x79%s\x81\x7A \x82\xA9\x82\xE7 \x81\x79%s\x81\x7A \x82\xD6\x82\xCC\x95\xF1\x95\x9C\x8D\x55\x8C\x82 [%.3f]";
// 【%s】 %s  Energy Level %s:%.3f
inline constexpr std::string_view kEnergyFmt = "\x81\x79%s\x81\x7A %s  Energy Level %s:%.3f";
// 【%s】 活動停止
inline constexpr std::string_view kStopFmt = "\x81\x79%s\x81\x7A \x8A\x88\x93\xAE\x92\xE2\x8E\x7E";
// 【%s】 活動再開
inline constexpr std::string_view kRestartFmt = "\x81\x79%s\x81\x7A \x8A\x88\x93\xAE\x8D\xC4\x8A\x4A";
// 【%s】自爆事故発生 [%.3f]
inline constexpr std::string_view kSelfDestructFmt = "\x81\x79%s\x81\x7A\x8E\xA9\x94\x9A\x8E\x96\x8C\xCC\x94\xAD\x90\xB6 [%.3f]";
// 【%s】から【%s】への誤爆事故発生 [%.3f]
inline constexpr std::string_view kFriendlyFireFmt = "\x81\x79%s\x81\x7A\x82\xA9\x82\xE7\x81\x79%s\x81\x7A\x82\xD6\x82\xCC\x8C\xEB\x94\x9A\x8E\x96\x8C\xCC\x94\xAD\x90\xB6 [%.3f]";
// 【%s】から【%s】へ補給作戦成功 [%.3f]
inline constexpr std::string_view kSupplyFmt = "\x81\x79%s\x81\x7A\x82\xA9\x82\xE7\x81\x79%s\x81\x7A\x82\xD6\x95\xE2\x8B\x8B\x8D\xEC\x90\xED\x90\xAC\x8C\xF7 [%.3f]";
// 戦闘終了
inline constexpr std::string_view kBattleEnd = "\x90\xED\x93\xAC\x8F\x49\x97\xB9";
// 被弾
inline constexpr std::string_view kNoteHit = "\x94\xED\x92\x65";
// 低下
inline constexpr std::string_view kFall = "\x92\xE1\x89\xBA";
// 上昇
inline constexpr std::string_view kRise = "\x8F\xE3\x8F\xB8";

// Keywords of the ten message kinds, in kind order.
// への攻撃
inline constexpr std::string_view kKeyAttack = "\x82\xD6\x82\xCC\x8D\x55\x8C\x82";
// への報復攻撃
inline constexpr std::string_view kKeyRetaliation = "\x82\xD6\x82\xCC\x95\xF1\x95\x9C\x8D\x55\x8C\x82";
// 自爆事故発生
inline constexpr std::string_view kKeySelfDestruct = "\x8E\xA9\x94\x9A\x8E\x96\x8C\xCC\x94\xAD\x90\xB6";
// への誤爆事故発生
inline constexpr std::string_view kKeyFriendlyFire = "\x82\xD6\x82\xCC\x8C\xEB\x94\x9A\x8E\x96\x8C\xCC\x94\xAD\x90\xB6";
// へ補給作戦成功
inline constexpr std::string_view kKeySupply = "\x82\xD6\x95\xE2\x8B\x8B\x8D\xEC\x90\xED\x90\xAC\x8C\xF7";
// Energy Level 低下
inline constexpr std::string_view kKeyEnergyFall = "Energy Level \x92\xE1\x89\xBA";
// Energy Level 上昇
inline constexpr std::string_view kKeyEnergyRise = "Energy Level \x8F\xE3\x8F\xB8";
// 活動停止
inline constexpr std::string_view kKeyStop = "\x8A\x88\x93\xAE\x92\xE2\x8E\x7E";
// 活動再開
inline constexpr std::string_view kKeyRestart = "\x8A\x88\x93\xAE\x8D\xC4\x8A\x4A";
// 戦闘終了
inline constexpr std::string_view kKeyBattleEnd = "\x90\xED\x93\xAC\x8F\x49\x97\xB9";

// Captions of the battle tables, in column order.
// ID
inline constexpr std::string_view kCaptionID = "ID";
// ハンドル
inline constexpr std::string_view kCaptionHandle = "\x83\x6E\x83\x93\x83\x68\x83\x8B";
// EnergyLevel
inline constexpr std::string_view kCaptionEnergy = "EnergyLevel";
// 判定
inline constexpr std::string_view kCaptionJudge = "\x94\xBB\x92\xE8";
// 活動時間
inline constexpr std::string_view kCaptionTime = "\x8A\x88\x93\xAE\x8E\x9E\x8A\xD4";
// 生命力
inline constexpr std::string_view kCaptionLifeForce = "\x90\xB6\x96\xBD\x97\xCD";
// 武装
inline constexpr std::string_view kCaptionArmament = "\x95\x90\x91\x95";
// 破壊力
inline constexpr std::string_view kCaptionDestructive = "\x94\x6A\x89\xF3\x97\xCD";
// 迎撃能力
inline constexpr std::string_view kCaptionRetaliation = "\x8C\x7D\x8C\x82\x94\x5C\x97\xCD";
// 防御性能
inline constexpr std::string_view kCaptionDefence = "\x96\x68\x8C\xE4\x90\xAB\x94\x5C";

// Shown when a battle is started with too few warriors.
// 戦士を選択して下さい。
inline constexpr std::string_view kSelectWarriors = "\x90\xED\x8E\x6D\x82\xF0\x91\x49\x91\xF0\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81\x42";

// The English battle messages, written where the Japanese ones are (same arguments, same numbers).
// 【%s】 attacks 【%s】 [%.3f]
inline constexpr std::string_view kAttackFmtEn = "\x81\x79%s\x81\x7A attacks \x81\x79%s\x81\x7A [%.3f]";
// 【%s】 retaliates against 【%s】 [%.3f]
inline constexpr std::string_view kRetaliationFmtEn = "\x81\x79%s\x81\x7A retaliates against \x81\x79%s\x81\x7A [%.3f]";
// 【%s】%s energy level %s to %.3f (a note brings its own leading space)
inline constexpr std::string_view kEnergyFmtEn = "\x81\x79%s\x81\x7A%s energy level %s to %.3f";
// 【%s】 is out of action
inline constexpr std::string_view kStopFmtEn = "\x81\x79%s\x81\x7A is out of action";
// 【%s】 is back in action
inline constexpr std::string_view kRestartFmtEn = "\x81\x79%s\x81\x7A is back in action";
// 【%s】 self-destructs by accident [%.3f]
inline constexpr std::string_view kSelfDestructFmtEn = "\x81\x79%s\x81\x7A self-destructs by accident [%.3f]";
// 【%s】 accidentally hits ally 【%s】 [%.3f]
inline constexpr std::string_view kFriendlyFireFmtEn = "\x81\x79%s\x81\x7A accidentally hits ally \x81\x79%s\x81\x7A [%.3f]";
// 【%s】 resupplies 【%s】 [%.3f]
inline constexpr std::string_view kSupplyFmtEn = "\x81\x79%s\x81\x7A resupplies \x81\x79%s\x81\x7A [%.3f]";
inline constexpr std::string_view kBattleEndEn = "Battle over";
inline constexpr std::string_view kNoteHitEn = " is hit,";
inline constexpr std::string_view kFallEn = "falls";
inline constexpr std::string_view kRiseEn = "rises";

// The battle tables' captions in English, in column order: the names the windows' English
// translation gives them.
inline constexpr std::array<std::string_view, 10> kCaptionsEn = {
    "ID", "Handle", "EnergyLevel", "Result", "Active time",
    "Vitality", "Armament", "Destructive power", "Retaliation", "Defence"};

// Judgement cells: the winner mark and the empty cell.
// WIN
inline constexpr std::string_view kWin = "WIN";
// -
inline constexpr std::string_view kDash = "-";

// clang-format on

} // namespace veldramor::texts

namespace veldramor {

// The language battle messages are written in.
enum class MessageLanguage : uint8_t { Japanese, English };

// The battle messages of one language. A format takes "%s" (Shift-JIS text: a handle or one of
// the words below) and "%.3f" (a number with three decimals, '.'), in the order given.
struct MessageTexts {
    std::string_view Attack;       // attacker, target, damage
    std::string_view Retaliation;  // retaliating warrior, attacker, damage
    std::string_view Energy;       // warrior, note, Fall or Rise, energy level x 1000
    std::string_view Stop;         // warrior
    std::string_view Restart;      // warrior
    std::string_view SelfDestruct; // warrior, damage
    std::string_view FriendlyFire; // attacker, the ally hit, damage
    std::string_view Supply;       // supplier, warrior supplied, amount
    std::string_view BattleEnd;
    std::string_view NoteHit; // the note of an energy line after a hit that landed
    std::string_view Fall;
    std::string_view Rise;
};

inline constexpr MessageTexts kJapaneseMessages{
    texts::kAttackFmt,       texts::kRetaliationFmt, texts::kEnergyFmt,
    texts::kStopFmt,         texts::kRestartFmt,     texts::kSelfDestructFmt,
    texts::kFriendlyFireFmt, texts::kSupplyFmt,      texts::kBattleEnd,
    texts::kNoteHit,         texts::kFall,           texts::kRise};

inline constexpr MessageTexts kEnglishMessages{
    texts::kAttackFmtEn,       texts::kRetaliationFmtEn, texts::kEnergyFmtEn,
    texts::kStopFmtEn,         texts::kRestartFmtEn,     texts::kSelfDestructFmtEn,
    texts::kFriendlyFireFmtEn, texts::kSupplyFmtEn,      texts::kBattleEndEn,
    texts::kNoteHitEn,         texts::kFallEn,           texts::kRiseEn};

constexpr const MessageTexts& MessagesIn(MessageLanguage language) {
    return language == MessageLanguage::English ? kEnglishMessages : kJapaneseMessages;
}

// The language a code names ("ja" or "en", as the command line takes them), or none.
constexpr std::optional<MessageLanguage> MessageLanguageNamed(std::string_view code) {
    if (code == "ja") {
        return MessageLanguage::Japanese;
    }
    if (code == "en") {
        return MessageLanguage::English;
    }
    return std::nullopt;
}

// The code of a language, as an HTML page's lang attribute takes it.
constexpr std::string_view MessageLanguageCode(MessageLanguage language) {
    return language == MessageLanguage::English ? "en" : "ja";
}

} // namespace veldramor
