/*
 * Generates a Shift-JIS bulletin-board log. It first converts the UTF-8 word and name tables to
 * CP932 once, then builds members whose activity weights fall off with their index. Each article
 * written has a header line and, for some articles, a line answering one of the recent articles. A
 * body of Poisson-many lines and a blank line follow. A closing header ends the file. One
 * mt19937_64 seeded from options drives every choice, so the same options give the same bytes with
 * the same standard library.
 */
#include "ForumGen.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor::tools {

namespace {

// Opens a converter for each call and closes it before checking the result. Any iconv failure,
// including an unencodable character, throws.
std::string ToSjis(std::string_view utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert to CP932");
    }
    // Two bytes per input byte plus slack is enough, because a CP932 character is never longer
    // than its UTF-8 form.
    std::string out(utf8.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) {
        throw std::runtime_error("text not encodable in CP932");
    }
    out.resize(out.size() - dstLeft);
    return out;
}

constexpr std::array<const char*, 32> kNameParts = {
    "たろう", "はなこ", "ゆき",   "さくら", "ひろし", "けんじ", "まこと", "あきら",
    "みどり", "つばさ", "かおる", "しんじ", "なおみ", "りょう", "ゆうこ", "だいすけ",
    "猫",     "山田",   "鈴木",   "月光",   "電脳",   "旅人",   "銀河",   "風来坊",
    "ＰＣ",   "２号",   "見習い", "隠居",   "Ｘ",     "ぱぱ",   "まま",   "星"};

constexpr std::array<const char*, 40> kWords = {"こんにちは。",
                                                "先日の件ですが、",
                                                "私も同じ意見です。",
                                                "それは違うと思います。",
                                                "ところで、",
                                                "新しいモデムを買いました。",
                                                "通信速度が遅くて困っています。",
                                                "ソフトの設定はどうなっていますか？",
                                                "ありがとうございました。",
                                                "なるほど、勉強になります。",
                                                "オフ会の日程を決めましょう。",
                                                "ＲＯＭばかりですみません。",
                                                "以前の発言を参照してください。",
                                                "結論から言うと、",
                                                "ちょっと気になったのですが、",
                                                "ログを見直してみました。",
                                                "詳しい方、教えて下さい。",
                                                "パソコン通信も奥が深いですね。",
                                                "今日は雨でした。",
                                                "会議室の話題から少し外れますが、",
                                                "マニュアルには書いてありません。",
                                                "再起動したら直りました。",
                                                "これで解決です。",
                                                "反論します。",
                                                "全面的に賛成です。",
                                                "ＢＡＳＩＣで書いてみました。",
                                                "メモリが足りません。",
                                                "ディスクがいっぱいです。",
                                                "来週また報告します。",
                                                "みなさんはどう思われますか？",
                                                "個人的には、",
                                                "ＣＰＵの話ですが、",
                                                "それは昔の話です。",
                                                "最新の情報によると、",
                                                "失礼しました。",
                                                "補足です。",
                                                "訂正します。",
                                                "面白いですね（笑）",
                                                "よろしくお願いします。",
                                                "以上です。"};

// Weight is the relative chance of the member writing an article.
struct Member {
    std::string id;
    std::string handle; // Shift-JIS
    double weight;      // activity
};

} // namespace

int64_t GenerateForumLog(const ForumGenOptions& o, std::ostream& out) {
    std::mt19937_64 rng(o.seed);
    auto uniform = [&rng](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };

    std::vector<std::string> words;
    words.reserve(kWords.size());
    for (const char* w : kWords) {
        words.push_back(ToSjis(w));
    }
    std::vector<std::string> parts;
    for (const char* p : kNameParts) {
        parts.push_back(ToSjis(p));
    }

    // Members: IDs in three letters and five digits; activity falls off like a power law.
    const int memberCount = std::max(1, o.members);
    std::vector<Member> members;
    std::vector<double> weights;
    for (int i = 0; i < memberCount; ++i) {
        Member m;
        char id[16];
        std::snprintf(id, sizeof id, "%c%c%c%05d", 'A' + static_cast<int>(pick(26)),
                      'A' + static_cast<int>(pick(26)), 'A' + static_cast<int>(pick(26)),
                      static_cast<int>(pick(100000)));
        m.id = id;
        m.handle = parts[pick(parts.size())];
        if (uniform(0, 1) < 0.6) {
            m.handle += parts[pick(parts.size())];
        }
        // The handle is cut to 16 bytes to fit the header field.
        if (m.handle.size() > 16) {
            m.handle.resize(16);
            // Never end on the lead byte of a double-byte character.
            size_t i2 = 0;
            // Walks from the start because a trail byte can fall in the lead ranges. Only by
            // stepping over whole characters can the loop tell that a lead byte at index 15 has
            // lost its partner, in which case it cuts the handle to 15 bytes.
            while (i2 < m.handle.size()) {
                const auto c = static_cast<unsigned char>(m.handle[i2]);
                const bool lead = (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
                if (lead && i2 + 1 >= m.handle.size()) {
                    m.handle.resize(i2);
                    break;
                }
                i2 += lead ? 2 : 1;
            }
        }
        // Member 0 gets weight 1, and member 1 about 0.54.
        m.weight = 1.0 / std::pow(static_cast<double>(i + 1), 0.9);
        weights.push_back(m.weight);
        members.push_back(std::move(m));
    }
    // discrete_distribution normalises the weights itself.
    std::discrete_distribution<size_t> author(weights.begin(), weights.end());

    if (o.preamble) {
        out << ToSjis("＊＊＊ 会議室ログ ＊＊＊\r\n") << "\r\n";
    }

    struct Recent {
        int number;
        size_t author;
    };
    std::vector<Recent> recent; // the latest articles, which comments answer
    std::string article;
    // Counts only article bytes, not the preamble or the closing line.
    int64_t written = 0;
    int64_t count = 0;
    const std::string marker = ToSjis("へのコメント");
    for (;;) {
        if (o.targetBytes > 0 ? written >= o.targetBytes : count >= o.articles) {
            break;
        }
        // Numbers cycle through 1..99999, so count 99999 starts again at 1.
        const int number = static_cast<int>(count % 99999) + 1;
        const size_t who = author(rng);
        const Member& m = members[who];
        article.clear();
        char head[64];
        std::snprintf(head, sizeof head, "%05d/%05d %s  ", number, static_cast<int>(pick(100000)),
                      m.id.c_str());
        article += head;
        std::string handle = m.handle;
        // Pads the handle to exactly 16 bytes, so the date always starts at the same column.
        handle.resize(16, ' ');
        article += handle;
        char date[48];
        // Years 90 to 97 are written with two digits, and days stop at 28, so every month is
        // valid.
        std::snprintf(date, sizeof date, " %02d/%02d/%02d %02d:%02d\r\n",
                      90 + static_cast<int>(pick(8)), 1 + static_cast<int>(pick(12)),
                      1 + static_cast<int>(pick(28)), static_cast<int>(pick(24)),
                      static_cast<int>(pick(60)));
        article += date;

        // Comments answer a recent article, more often a very recent one; roots open threads.
        if (!recent.empty() && uniform(0, 1) < 0.62) {
            const double u = uniform(0, 1);
            const size_t back = static_cast<size_t>(u * u * static_cast<double>(recent.size()));
            const Recent& target = recent[recent.size() - 1 - std::min(back, recent.size() - 1)];
            char ref[16];
            std::snprintf(ref, sizeof ref, "%05d", target.number);
            article += ref + marker + "\r\n";
        }
        // The mean is at least 1, and a zero draw is raised to one line. Each line then joins one
        // to four phrases.
        const int lines = std::max(1, static_cast<int>(std::poisson_distribution<int>(
                                          std::max(1, o.averageBodyLines))(rng)));
        for (int l = 0; l < lines; ++l) {
            const int n = 1 + static_cast<int>(pick(4));
            for (int w = 0; w < n; ++w) {
                article += words[pick(words.size())];
            }
            article += "\r\n";
        }
        article += "\r\n";
        out.write(article.data(), static_cast<std::streamsize>(article.size()));
        written += static_cast<int64_t>(article.size());
        ++count;
        recent.push_back({number, who});
        // Once past 300 entries, the oldest 100 are dropped, keeping the newest 200.
        if (recent.size() > 300) {
            recent.erase(recent.begin(), recent.begin() + 100);
        }
    }
    // The text after the last header line is never read as an article: close with one.
    out << "99999/99999 SYS00000  " << ToSjis("ログ終了") << "\r\n";
    return count;
}

} // namespace veldramor::tools
