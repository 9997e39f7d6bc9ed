// The edge between the core's bytes and the widgets: Shift-JIS (CP932) text, file paths,
// Windows colour values, the Japanese font faces the system stores, and the fixed texts of the
// windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QPalette;

namespace veldramor::ui {

// Shift-JIS bytes (as the forum log holds them) decoded as CP932 for display. Bytes that do not
// decode become U+FFFD; a lead byte cut off at the end (a handle cut at 16 bytes) is dropped.
QString FromSjis(std::string_view bytes);
// A displayed text back to CP932 bytes (characters without a CP932 form become '?').
std::string ToSjis(const QString& text);

// File paths between Qt and the core (the local 8-bit encoding of file names).
std::string ToLocalPath(const QString& path);
QString FromLocalPath(const std::string& path);

// Windows colour values: 0x00BBGGRR, or 0x80000000 + n for system colour n. System colours are
// taken from the palette given (the application's when none).
QColor WinColorToQColor(int32_t value);
QColor WinColorToQColor(int32_t value, const QPalette& palette);
int32_t QColorToWinColor(const QColor& color);
// The window-text system colour, as stored for the list font by default.
inline constexpr int32_t kWinColorWindowText = static_cast<int32_t>(0x80000008u);

// Font style bits of the settings: 1 bold, 2 italic, 4 underline, 8 strike-out.
int FontStyleBits(const QFont& font);
void ApplyFontStyleBits(QFont& font, int bits);

// Maps the Japanese faces that the system stores ("ＭＳ ゴシック" and its kin) to installed fonts.
// Safe to call more than once.
void InstallFontSubstitutions();
// A font of the given face and pixel height (as the window designs give them).
QFont PixelFont(const QString& face, int pixelHeight);

// A window size from the settings file kept within the desktop (at least 1 × 1): an edited file
// could ask for billions of pixels, which would only cost memory.
QSize WithinDesktop(int width, int height);
// A column width (0 to 10000) and a font size in points (1 to 1000) from the settings file, kept
// within what the widgets can lay out.
int ColumnWidthWithin(int width);
int FontPointsWithin(int points);

// The stored face names.
QString FaceGothic();  // ＭＳ ゴシック
QString FaceMincho();  // ＭＳ 明朝
QString FacePGothic(); // ＭＳ Ｐゴシック
QString FacePMincho(); // ＭＳ Ｐ明朝

// Extension handling of file names the way the system does it: the extension is everything from
// the last '.' of the file name (not of the folder) on, the dot included.
QString FileExtension(const QString& path);
QString ChangeFileExt(const QString& path, const QString& ext);
// The folder part with its trailing separator ("" for a bare name).
QString FolderWithSeparator(const QString& path);
QString FileNameOnly(const QString& path);

} // namespace veldramor::ui
