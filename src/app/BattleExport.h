// What leaves the program after a battle: the energy of every warrior over the turns, the message
// log as a styled HTML page, and the comma-separated text that tables are saved in.
#pragma once

#include "app/Tables.h"
#include "battle/BattleTexts.h"
#include "battle/Roster.h"
#include "settings/MessageFonts.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// One energy level set during a battle (the starting levels at turn 0, then every change).
struct EnergyPoint {
    uint64_t Turn = 0;
    int Side = 1;
    int Index = 0;
    float Level = 0;
};

class EnergyTimeline {
public:
    void Clear() { points_.clear(); }
    void Record(int side, int index, uint64_t turn, float level) {
        points_.push_back({turn, side, index, level});
    }
    const std::vector<EnergyPoint>& Points() const { return points_; }

private:
    std::vector<EnergyPoint> points_;
};

// The timeline as a table: turn, the warrior's ID (Shift-JIS bytes) and its energy level as the
// EnergyLevel cell shows it (x 1000, three decimals). Points of warriors no longer in the groups
// are left out. The captions are Japanese or English.
struct TimelineCol {
    enum : int { Turn, ID, Energy, Count };
};
const std::array<TableColumn, TimelineCol::Count>&
TimelineColumns(MessageLanguage language = MessageLanguage::Japanese);
std::vector<std::array<std::string, TimelineCol::Count>>
TimelineRows(const EnergyTimeline& timeline, const BattleGroups& groups);

// A line style of an HTML log: face, size in points, colour 0xRRGGBB and the style bits of the
// settings (1 bold, 2 italic, 4 underline, 8 strike-out).
struct HtmlStyle {
    std::string Family; // UTF-8
    int PointSize = 12;
    uint32_t Rgb = 0;
    int StyleBits = 0;
    friend bool operator==(const HtmlStyle&, const HtmlStyle&) = default;
};

// A Windows colour value as 0xRRGGBB; a system colour (0x80000000 + n) gives the fallback.
uint32_t WinColorRgb(int32_t value, uint32_t fallback = 0);
HtmlStyle HtmlStyleOf(const MessageFontStyle& style);

struct HtmlLine {
    std::string Text; // UTF-8
    int Style = -1;   // index into the styles; -1 for the page's plain text
};

// A complete UTF-8 HTML page: the lines in order on the background colour, each in its style,
// spaces kept as written; the page's language is the lines' language.
std::string BattleLogHtml(const std::vector<HtmlLine>& lines, const std::vector<HtmlStyle>& styles,
                          uint32_t backgroundRgb, std::string_view title,
                          MessageLanguage language = MessageLanguage::Japanese);

} // namespace veldramor
