// The battle's fixed Japanese texts, as the Shift-JIS (CP932) bytes that the message pane, the
// battle tables and the message-kind search work with. The UTF-8 text stands above each one.
#pragma once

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

// Default face of every message kind.
// ＭＳ ゴシック
inline constexpr std::string_view kMsgFontName = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";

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

// Judgement cells: the winner mark and the empty cell.
// WIN
inline constexpr std::string_view kWin = "WIN";
// -
inline constexpr std::string_view kDash = "-";

// clang-format on

} // namespace veldramor::texts
