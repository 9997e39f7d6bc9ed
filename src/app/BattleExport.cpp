/*
 * Turns battle data into exported forms: TimelineRows pairs each recorded energy point with its
 * warrior's ID for the table that TimelineColumns describes, and BattleLogHtml writes a
 * self-contained page. Font settings pass through HtmlStyleOf and WinColorRgb into HtmlStyle,
 * StyleRule turns each into one CSS class, and every line names its class by index with its text
 * escaped.
 */
#include "app/BattleExport.h"

#include <cstdio>

namespace veldramor {

// Both caption sets are function-local statics, so the returned reference stays valid for the
// whole run; every language other than English gets the Japanese captions.
const std::array<TableColumn, TimelineCol::Count>& TimelineColumns(MessageLanguage language) {
    constexpr SortKind whole = SortKind::WholeNumber;
    constexpr SortKind decimal = SortKind::Decimal;
    static const std::array<TableColumn, TimelineCol::Count> japanese{
        {{"ターン", whole}, {"ID"}, {"EnergyLevel", decimal}}};
    static const std::array<TableColumn, TimelineCol::Count> english{
        {{"Turn", whole}, {"ID"}, {"EnergyLevel", decimal}}};
    return language == MessageLanguage::English ? english : japanese;
}

std::vector<std::array<std::string, TimelineCol::Count>>
TimelineRows(const EnergyTimeline& timeline, const BattleGroups& groups) {
    std::vector<std::array<std::string, TimelineCol::Count>> rows;
    rows.reserve(timeline.Points().size());
    for (const EnergyPoint& p : timeline.Points()) {
        // A point is skipped, not reported, when its side is not 1 or 2 or its index is past the
        // current group; index 3 of a side holding three warriors is skipped.
        if (p.Side < 1 || p.Side > 2 || p.Index < 0 ||
            static_cast<size_t>(p.Index) >= groups.BattleList[p.Side].size()) {
            continue;
        }
        const Warrior& w = *groups.BattleList[p.Side][static_cast<size_t>(p.Index)];
        rows.push_back({std::to_string(p.Turn), w.Member->ID, FormatEnergy(p.Level)});
    }
    return rows;
}

// Windows keeps colours as 0x00BBGGRR, so the low and high bytes swap: 0x00FF8040 gives 0x4080FF.
// Any bit in the top byte, as in a system colour or a negative value, returns the fallback.
uint32_t WinColorRgb(int32_t value, uint32_t fallback) {
    const auto v = static_cast<uint32_t>(value);
    if ((v & 0xFF000000u) != 0) {
        return fallback;
    }
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

HtmlStyle HtmlStyleOf(const MessageFontStyle& style) {
    // Only the four style bits survive the mask, and a colour with a nonzero top byte becomes
    // black, the default fallback.
    return {style.FontName, style.FontSize, WinColorRgb(style.FontColor), style.FontStyle & 0xF};
}

namespace {

std::string Hex(uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", rgb & 0xFFFFFFu);
    return buffer;
}

// Text as HTML character data; control characters, which HTML does not allow, become U+FFFD.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += c;
            break;
        default:
            // Newlines fall here too, so a line's text stays one paragraph; bytes from 0x80 up
            // pass unchanged, keeping multi-byte UTF-8 whole.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += "\xEF\xBF\xBD";
            } else {
                out += c;
            }
        }
    }
}

// A face name as a quoted CSS string; characters that could end the string or the style sheet
// are written as CSS escapes.
std::string CssString(std::string_view name) {
    std::string out = "'";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>' ||
            c == '&') {
            char buffer[8];
            // A CSS hex escape ends at the trailing space, so a quote becomes \27 plus a space and
            // the next character is never read as another hex digit.
            std::snprintf(buffer, sizeof buffer, "\\%x ", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

// The generic family that stands in when the face is not installed.
std::string_view GenericFamily(std::string_view face) {
    if (face.find("明朝") != std::string_view::npos) {
        return "serif";
    }
    // A gothic face whose name carries the full-width Ｐ is taken as proportional and falls through
    // to sans-serif; without it, as fixed-pitch.
    if (face.find("ゴシック") != std::string_view::npos &&
        face.find("Ｐ") == std::string_view::npos) {
        return "monospace";
    }
    return "sans-serif";
}

std::string StyleRule(const HtmlStyle& s) {
    std::string rule = "font-family: ";
    if (!s.Family.empty()) {
        rule += CssString(s.Family) + ", ";
    }
    rule += GenericFamily(s.Family);
    // A size of zero or less becomes 12pt. Style bits 5 give bold, normal style and underline;
    // bits 12 give underline line-through.
    rule += "; font-size: " + std::to_string(s.PointSize > 0 ? s.PointSize : 12) + "pt";
    rule += "; color: " + Hex(s.Rgb);
    rule += (s.StyleBits & 1) ? "; font-weight: bold" : "; font-weight: normal";
    rule += (s.StyleBits & 2) ? "; font-style: italic" : "; font-style: normal";
    if (s.StyleBits & 0xC) {
        rule += "; text-decoration:";
        rule += (s.StyleBits & 4) ? " underline" : "";
        rule += (s.StyleBits & 8) ? " line-through" : "";
    }
    return rule;
}

} // namespace

std::string BattleLogHtml(const std::vector<HtmlLine>& lines, const std::vector<HtmlStyle>& styles,
                          uint32_t backgroundRgb, std::string_view title,
                          MessageLanguage language) {
    std::string html;
    html.reserve(1024 + lines.size() * 80);
    html += "<!DOCTYPE html>\n<html lang=\"";
    html += MessageLanguageCode(language);
    html += "\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendEscaped(html, title);
    html += "</title>\n<style>\n";
    html += "body { margin: 0; padding: 4px; background-color: " + Hex(backgroundRgb) + "; }\n";
    html += "p { margin: 0; white-space: pre; }\n";
    for (size_t i = 0; i < styles.size(); ++i) {
        // Styles become classes s0, s1 and so on by position, which is what HtmlLine::Style
        // indexes.
        html += ".s" + std::to_string(i) + " { " + StyleRule(styles[i]) + "; }\n";
    }
    html += "</style>\n</head>\n<body>\n";
    for (const HtmlLine& line : lines) {
        // A style of -1, or an index past the last style, falls back to a plain paragraph.
        if (line.Style >= 0 && static_cast<size_t>(line.Style) < styles.size()) {
            html += "<p class=\"s" + std::to_string(line.Style) + "\">";
        } else {
            html += "<p>";
        }
        if (line.Text.empty()) {
            // An empty paragraph with no margin has no height; the break keeps a blank log line
            // visible.
            html += "<br>";
        }
        AppendEscaped(html, line.Text);
        html += "</p>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

} // namespace veldramor
