/*
 * Converts between QString and Shift-JIS bytes or local file-name bytes, between Windows-style
 * colour integers and QColor, and between font style flags and QFont. A colour integer whose high
 * byte is 0x80 names a system colour, which is looked up in a Qt palette; any other holds red,
 * green and blue in its low three bytes. The Japanese MS face names get IPA fonts as substitutes,
 * and small helpers clamp sizes and split paths at forward slashes.
 */
#include "UiText.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QScreen>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace veldramor::ui {

namespace {
// The one name under which the windows decode and encode Shift-JIS.
constexpr const char* kSjisCodec = "windows-31j";
} // namespace

QString FromSjis(std::string_view bytes) {
    // Stateless makes each call decode on its own, with no partial byte sequence carried over
    // between calls.
    QStringDecoder decoder(kSjisCodec, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToSjis(const QString& text) {
    QStringEncoder encoder(kSjisCodec);
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string ToLocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString FromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

namespace {

// index is the low byte of a system-colour value; indices without a case here, such as 25 or
// anything above 30, give black.
QColor SystemColor(int index, const QPalette& p) {
    switch (index) {
    case 0: // scroll bar
        return p.color(QPalette::Button);
    case 1:  // desktop
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 2:  // active caption
    case 13: // highlight
    case 26: // hot light
    case 27: // gradient active caption
    case 29: // menu highlight
        return p.color(QPalette::Highlight);
    case 3: // inactive caption
    case 28:
        return p.color(QPalette::Inactive, QPalette::Highlight);
    case 4:  // menu
    case 30: // menu bar
        return p.color(QPalette::Window);
    case 5: // window
        return p.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return p.color(QPalette::Shadow);
    case 7:  // menu text
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 8: // window text
        return p.color(QPalette::Text);
    case 9:  // caption text
    case 14: // highlight text
        return p.color(QPalette::HighlightedText);
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return p.color(QPalette::Button);
    case 16: // button shadow
        return p.color(QPalette::Mid);
    case 17: // grey text
    case 19: // inactive caption text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 22: // 3D light
        return p.color(QPalette::Midlight);
    case 23: // tooltip text
        return p.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return p.color(QPalette::ToolTipBase);
    default:
        return QColor(Qt::black);
    }
}

} // namespace

QColor WinColorToQColor(int32_t value) {
    return WinColorToQColor(value, QApplication::palette());
}

QColor WinColorToQColor(int32_t value, const QPalette& palette) {
    // The unsigned copy keeps the masks and shifts well defined for negative inputs, since
    // 0x80000000 and above are negative as int32_t.
    const auto v = static_cast<uint32_t>(value);
    // For example 0x80000005 has high byte 0x80, so index 5 gives the palette's Base colour;
    // 0x00FF8040 gives red 64, green 128, blue 255. A high byte other than 0x80 is ignored.
    if ((v & 0xFF000000u) == 0x80000000u)
        return SystemColor(static_cast<int>(v & 0xFFu), palette);
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu),
                  static_cast<int>((v >> 16) & 0xFFu));
}

int32_t QColorToWinColor(const QColor& color) {
    // toRgb turns HSV or other specs into RGB first. Alpha is dropped and the top byte stays zero,
    // so the result is never negative and never reads back as a system colour.
    const QColor rgb = color.toRgb();
    const uint32_t v = static_cast<uint32_t>(rgb.red()) |
                       (static_cast<uint32_t>(rgb.green()) << 8) |
                       (static_cast<uint32_t>(rgb.blue()) << 16);
    return static_cast<int32_t>(v);
}

// Bold, italic, underline and strike-out map to 1, 2, 4 and 8; bold with underline gives 5.
// ApplyFontStyleBits reverses this, setting or clearing each flag and ignoring higher bits.
int FontStyleBits(const QFont& font) {
    int bits = 0;
    if (font.bold())
        bits |= 1;
    if (font.italic())
        bits |= 2;
    if (font.underline())
        bits |= 4;
    if (font.strikeOut())
        bits |= 8;
    return bits;
}

void ApplyFontStyleBits(QFont& font, int bits) {
    font.setBold((bits & 1) != 0);
    font.setItalic((bits & 2) != 0);
    font.setUnderline((bits & 4) != 0);
    font.setStrikeOut((bits & 8) != 0);
}

QString FaceGothic() {
    return QStringLiteral("ＭＳ ゴシック");
}
QString FaceMincho() {
    return QStringLiteral("ＭＳ 明朝");
}
QString FacePGothic() {
    return QStringLiteral("ＭＳ Ｐゴシック");
}
QString FacePMincho() {
    return QStringLiteral("ＭＳ Ｐ明朝");
}

// When a requested MS face is not installed, Qt falls back to the matching IPA face; the
// substitutions are registered for the whole process.
void InstallFontSubstitutions() {
    QFont::insertSubstitution(FaceGothic(), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(FaceMincho(), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(FacePGothic(), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(FacePMincho(), QStringLiteral("IPAPMincho"));
}

// A pixel size keeps the text height independent of the screen's DPI.
QFont PixelFont(const QString& face, int pixelHeight) {
    QFont font(face);
    font.setPixelSize(pixelHeight);
    return font;
}

QSize WithinDesktop(int width, int height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The 4096 square stands in when there is no primary screen. max(1, …) keeps the upper bound
    // no smaller than 1, as std::clamp needs; on a 1920×1080 desktop, 5000×0 becomes 1920×1.
    const QSize desktop = screen ? screen->virtualSize() : QSize(4096, 4096);
    return QSize(std::clamp(width, 1, std::max(1, desktop.width())),
                 std::clamp(height, 1, std::max(1, desktop.height())));
}

int ColumnWidthWithin(int width) {
    // For example -5 becomes 0 and 20000 becomes 10000.
    return std::clamp(width, 0, 10000);
}

int FontPointsWithin(int points) {
    return std::clamp(points, 1, 1000);
}

QString FileNameOnly(const QString& path) {
    // Only '/' separates; "C:/a/b.txt" gives "b.txt", and FolderWithSeparator gives "C:/a/" with
    // its trailing slash, or an empty string when there is no slash.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString FolderWithSeparator(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileExtension(const QString& path) {
    // Searching only the name keeps a dot in a folder from counting, so "d.x/file" has no
    // extension; "b.tar.gz" gives ".gz", dot included.
    const QString name = FileNameOnly(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
    const QString ext0 = FileExtension(path);
    // "a/b.txt" with ".csv" becomes "a/b.csv"; a path without an extension has ext appended.
    return path.left(path.size() - ext0.size()) + ext;
}

} // namespace veldramor::ui
