/*
 * Writes one of five dump formats to a stream and returns the count of rows or messages written.
 * Each writer seeds its own Rng from options.seed with its own multiplier and offset, so the five
 * files differ but repeat exactly for a given seed. Comment and submission IDs count up from fixed
 * base-36 starting points. This lets comment link and parent IDs name the submissions a run with
 * the same posts count writes. Site post, comment and user rows share user IDs 1 to members plus
 * -1. The writers stop after a message count, or once targetBytes is reached when that is
 * positive.
 */
#include "DumpGen.h"

#include "GenRandom.h"

#include <array>
#include <string>
#include <vector>

namespace veldramor::tools {

namespace {

// The last two entries hold JSON escape sequences. Text replaces them with "word" when writing
// XML.
constexpr std::array<std::string_view, 16> kWords{
    "the",  "build", "patch",    "review", "looks", "good",           "but",         "why", "we",
    "test", "again", "なるほど", "了解",   "賛成",  "\\\"quoted\\\"", "line\\nbreak"};
constexpr std::array<std::string_view, 4> kCommunities{"AskScience", "japan", "cpp", "Games"};
// The first IDs of each kind, as a month of a large forum numbers them.
constexpr uint64_t kFirstComment = 36ull * 36 * 36 * 36 * 36 * 36 * 20; // "k000000"
constexpr uint64_t kFirstSubmission = 36ull * 36 * 36 * 36 * 36 * 20;   // "k00000"
constexpr int64_t kFirstTime = 1704067200;                              // 2024-01-01

// The do-while makes 0 come out as "0" instead of an empty string. As an example, 36 gives "10".
std::string Base36(uint64_t n) {
    std::string s;
    do {
        const auto d = static_cast<char>(n % 36);
        s.insert(s.begin(), d < 10 ? static_cast<char>('0' + d) : static_cast<char>('a' + d - 10));
        n /= 36;
    } while (n > 0);
    return s;
}

// Returns "[removed]" for 1 in 100 calls and "[deleted]" for 2 in 100. Otherwise half the picks
// divide the member number by four, which piles activity onto the low user numbers.
std::string Author(Rng& rng, const DumpGenOptions& o) {
    const uint64_t r = rng.Below(100);
    if (r < 3) {
        return r == 0 ? "[removed]" : "[deleted]";
    }
    // A few members say most.
    const uint64_t m = rng.Below(static_cast<uint64_t>(o.members));
    return "user_" + std::to_string(rng.Below(2) == 0 ? m / 4 : m);
}

std::string Text(Rng& rng, size_t words, bool json) {
    std::string s;
    for (size_t i = 0; i < words; ++i) {
        std::string_view w = kWords[rng.Below(kWords.size())];
        // The find check alone already catches every word that contains a backslash.
        if (!json && (w.front() == '\\' || w.find('\\') != std::string_view::npos)) {
            w = "word";
        }
        s += i == 0 ? "" : " ";
        s += w;
    }
    return s;
}

// created_utc as the eras wrote it: an integer, a float, a string.
std::string Created(int64_t t, uint64_t era) {
    // Comments pass n / 1000 here, so each block of 1000 comments shares one form. Submissions
    // pass the post index, so the form rotates every row.
    switch (era % 3) {
    case 0:
        return std::to_string(t);
    case 1:
        return std::to_string(t) + ".0";
    default:
        return "\"" + std::to_string(t) + "\"";
    }
}

int64_t RedditComments(const DumpGenOptions& o, std::ostream& out) {
    Rng rng(o.seed * 7919 + 1);
    // Clamped to at least 1 so that Below never gets zero.
    const auto posts = static_cast<uint64_t>(std::max<int64_t>(1, o.posts));
    int64_t n = 0;
    int64_t bytes = 0;
    std::string line;
    while (o.targetBytes > 0 ? bytes < o.targetBytes : n < o.messages) {
        const uint64_t id = kFirstComment + static_cast<uint64_t>(n);
        const uint64_t post = rng.Below(posts);
        const uint64_t r = rng.Below(100);
        std::string parent;
        // The first comment is always top level, because there is no earlier comment to answer.
        // Overall, 40 percent of comments are top level.
        if (r < 40 || n == 0) {
            parent = "t3_" + Base36(kFirstSubmission + post); // top level
        } else if (r < 95) {
            // Mostly recent comments, now and then an old one.
            const uint64_t back = rng.Below(4) == 0 ? rng.Below(static_cast<uint64_t>(n)) + 1
                                                    : rng.Below(std::min<uint64_t>(n, 1000)) + 1;
            parent = "t1_" + Base36(id - back);
        } else {
            // The remaining 5 percent point below kFirstComment, at IDs this file never writes.
            parent = "t1_" + Base36(kFirstComment - 1 - rng.Below(100000)); // an older month
        }
        // The time rises one second for every eight comments.
        const int64_t t = kFirstTime + n / 8;
        // A post always maps to the same community, and RedditSubmissions uses the same mapping.
        // With communities 3, post 5 gives index 2, which is "cpp".
        const std::string community(
            kCommunities[post % std::min<size_t>(kCommunities.size(),
                                                 static_cast<size_t>(std::max(1, o.communities)))]);
        line = "{\"all_awardings\":[],\"archived\":false,\"author\":\"" + Author(rng, o) +
               "\",\"author_flair_css_class\":null,\"author_flair_text\":null,\"body\":\"" +
               Text(rng, 3 + rng.Below(60), true) + "\",\"controversiality\":0,\"created_utc\":" +
               Created(t, static_cast<uint64_t>(n) / 1000) +
               ",\"distinguished\":null,\"edited\":false,\"gilded\":0,\"id\":\"" + Base36(id) +
               "\",\"is_submitter\":false,\"link_id\":\"t3_" + Base36(kFirstSubmission + post) +
               "\",\"locked\":false,\"no_follow\":true,\"parent_id\":\"" + parent +
               "\",\"permalink\":\"/r/" + community + "/comments/" +
               Base36(kFirstSubmission + post) + "/_/" + Base36(id) +
               "/\",\"retrieved_on\":" + std::to_string(t + 3600) +
               ",\"score\":" + std::to_string(rng.Below(50)) +
               ",\"send_replies\":true,\"stickied\":false,\"subreddit\":\"" + community +
               "\",\"subreddit_id\":\"t5_2qh" + std::to_string(post % 4) + "\"}\n";
        out << line;
        bytes += static_cast<int64_t>(line.size());
        ++n;
    }
    return n;
}

int64_t RedditSubmissions(const DumpGenOptions& o, std::ostream& out) {
    // Starts from one day before the comments' first time, one second per submission, so every
    // submission predates the comments.
    Rng rng(o.seed * 104729 + 2);
    const int64_t count = std::max<int64_t>(1, o.posts);
    for (int64_t n = 0; n < count; ++n) {
        const auto post = static_cast<uint64_t>(n);
        const std::string community(
            kCommunities[post % std::min<size_t>(kCommunities.size(),
                                                 static_cast<size_t>(std::max(1, o.communities)))]);
        out << "{\"author\":\"" << Author(rng, o)
            << "\",\"created_utc\":" << Created(kFirstTime - 86400 + n, post) << ",\"id\":\""
            << Base36(kFirstSubmission + post) << "\",\"num_comments\":0,\"over_18\":false"
            << ",\"selftext\":\"" << (n % 3 == 0 ? "" : Text(rng, 5 + rng.Below(80), true))
            << "\",\"subreddit\":\"" << community << "\",\"title\":\"" << Text(rng, 4, true)
            << "\"}\n";
    }
    return count;
}

// XML text: the site's bodies are HTML, escaped in the attribute.
std::string Html(Rng& rng) {
    // The body is HTML escaped once more for the attribute. "&amp;amp;" therefore reads as the
    // entity &amp; inside the body, and &#xA; is a line feed.
    return "&lt;p&gt;" + Text(rng, 3 + rng.Below(40), false) + " &amp;amp; more&lt;/p&gt;&#xA;";
}

// 2 percent of rows are owned by -1, the Community row SiteUsers writes. Another 2 percent get a
// display name, guest2 or guest3, instead of an ID. The rest name users 1 to members.
std::string User(Rng& rng, const DumpGenOptions& o) {
    const uint64_t r = rng.Below(100);
    if (r < 2) {
        return "OwnerUserId=\"-1\"";
    }
    if (r < 4) {
        return "OwnerDisplayName=\"guest" + std::to_string(r) + "\"";
    }
    return "OwnerUserId=\"" + std::to_string(1 + rng.Below(static_cast<uint64_t>(o.members))) +
           "\"";
}

// Day of month 1 + (n / 86400) % 28 keeps every date valid. For example, n of 90061 gives day 2,
// 01:01:01.061; the milliseconds are just n % 1000.
std::string Date(int64_t n) {
    const int64_t s = n % 86400;
    char buf[40];
    std::snprintf(buf, sizeof buf, "2024-01-%02dT%02d:%02d:%02d.%03d",
                  static_cast<int>(1 + (n / 86400) % 28), static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                  static_cast<int>(n % 1000));
    return buf;
}

int64_t SitePosts(const DumpGenOptions& o, std::ostream& out) {
    Rng rng(o.seed * 15485863 + 3);
    out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<posts>\n";
    int64_t n = 0;
    int64_t bytes = 0;
    int64_t lastQuestion = 0;
    while (o.targetBytes > 0 ? bytes < o.targetBytes : n < std::max<int64_t>(o.messages, 1)) {
        const int64_t id = n + 1;
        const uint64_t r = rng.Below(100);
        std::string row = "  <row Id=\"" + std::to_string(id) + "\" ";
        // The first row is always a question, so every answer has a question to point at.
        if (r < 30 || lastQuestion == 0) {
            row += "PostTypeId=\"1\" ";
            lastQuestion = id;
        } else if (r < 98) {
            // 68 percent are answers. Their ParentId is the latest question's ID minus up to 19,
            // never below 1.
            row += "PostTypeId=\"2\" ParentId=\"" +
                   std::to_string(
                       std::max<int64_t>(1, lastQuestion - static_cast<int64_t>(rng.Below(20)))) +
                   "\" ";
        } else {
            row += "PostTypeId=\"5\" "; // a tag wiki
        }
        row += "CreationDate=\"" + Date(n * 7) + "\" Score=\"" + std::to_string(rng.Below(9)) +
               "\" Body=\"" + Html(rng) + "\" " + User(rng, o) + " CommentCount=\"0\" />\n";
        out << row;
        bytes += static_cast<int64_t>(row.size());
        ++n;
    }
    out << "</posts>\n";
    return n;
}

int64_t SiteComments(const DumpGenOptions& o, std::ostream& out) {
    Rng rng(o.seed * 32452843 + 4);
    out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<comments>\n";
    const auto posts = static_cast<uint64_t>(std::max<int64_t>(1, o.posts));
    int64_t n = 0;
    int64_t bytes = 0;
    while (o.targetBytes > 0 ? bytes < o.targetBytes : n < o.messages) {
        std::string user = User(rng, o);
        // Index 5 is 'D' only in OwnerDisplayName. The text before '=' is replaced with the
        // matching comment attribute name.
        user.replace(0, user.find('='), user[5] == 'D' ? "UserDisplayName" : "UserId");
        const std::string row = "  <row Id=\"" + std::to_string(n + 1) + "\" PostId=\"" +
                                std::to_string(1 + rng.Below(posts)) + "\" Score=\"0\" Text=\"" +
                                Text(rng, 2 + rng.Below(30), false) + " &amp; &lt;code&gt;\" " +
                                "CreationDate=\"" + Date(n * 5 + 100) + "\" " + user + " />\n";
        out << row;
        bytes += static_cast<int64_t>(row.size());
        ++n;
    }
    out << "</comments>\n";
    return n;
}

// Writes the -1 Community row, then users 1 to members, matching the IDs User picks. The count it
// returns includes the Community row.
int64_t SiteUsers(const DumpGenOptions& o, std::ostream& out) {
    out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<users>\n"
        << "  <row Id=\"-1\" Reputation=\"1\" DisplayName=\"Community\" />\n";
    for (int i = 1; i <= o.members; ++i) {
        out << "  <row Id=\"" << i << "\" Reputation=\"" << i * 10 << "\" DisplayName=\""
            << (i % 3 == 0 ? "佐藤 " : "Ann &amp; ") << i << "\" />\n";
    }
    out << "</users>\n";
    return o.members + 1;
}

} // namespace

// Leaves format unchanged when the name is unknown.
bool ParseDumpGenFormat(std::string_view name, DumpGenFormat& format) {
    constexpr std::array<std::pair<std::string_view, DumpGenFormat>, 5> kNames{{
        {"reddit-comments", DumpGenFormat::RedditComments},
        {"reddit-submissions", DumpGenFormat::RedditSubmissions},
        {"se-posts", DumpGenFormat::SitePosts},
        {"se-comments", DumpGenFormat::SiteComments},
        {"se-users", DumpGenFormat::SiteUsers},
    }};
    for (const auto& [n, f] : kNames) {
        if (n == name) {
            format = f;
            return true;
        }
    }
    return false;
}

int64_t GenerateDump(DumpGenFormat format, const DumpGenOptions& options, std::ostream& out) {
    switch (format) {
    case DumpGenFormat::RedditComments:
        return RedditComments(options, out);
    case DumpGenFormat::RedditSubmissions:
        return RedditSubmissions(options, out);
    case DumpGenFormat::SitePosts:
        return SitePosts(options, out);
    case DumpGenFormat::SiteComments:
        return SiteComments(options, out);
    case DumpGenFormat::SiteUsers:
        return SiteUsers(options, out);
    }
    // Reached only for a value outside the enumerators, and writes nothing.
    return 0;
}

} // namespace veldramor::tools
