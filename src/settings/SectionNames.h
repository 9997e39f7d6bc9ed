// The sections of the settings file, named by their role. The texts are the ones stored files
// have: they never change, or a stored file would lose its values.
#pragma once

namespace veldramor {

inline constexpr const char kMainWindowSection[] = "TVeldramorMainFm";
inline constexpr const char kBattleWindowSection[] = "TBattleFieldFm";
// The battle window's section under its earlier, misspelt name: read once, then erased.
inline constexpr const char kBattleWindowLegacySection[] = "TBallleFieldFm";
inline constexpr const char kCoefficientsDialogSection[] = "TIndividualPrmDspDlg";
inline constexpr const char kTournamentDialogSection[] = "TTournamentDlg";
inline constexpr const char kLanguageSection[] = "Language";
inline constexpr const char kRecentFilesSection[] = "RecentFiles";
inline constexpr const char kCsvColumnsSection[] = "CsvColumns";
inline constexpr const char kImportSection[] = "Import";

} // namespace veldramor
