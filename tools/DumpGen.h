// A seeded generator of the dumps the import reads as a stream: a forum's comments and
// submissions as NDJSON, and a question-and-answer site's Posts.xml, Comments.xml and Users.xml.
// Files made with the same seed, members and posts fit together: the comments answer the
// submissions (or posts) of the other file, and earlier comments.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace veldramor::tools {

enum class DumpGenFormat { RedditComments, RedditSubmissions, SitePosts, SiteComments, SiteUsers };

struct DumpGenOptions {
    uint64_t seed = 1;
    int members = 12;
    int64_t posts = 100;     // submissions, or posts of the site, that comments answer
    int64_t messages = 60;   // comments (or posts) to write, unless targetBytes > 0
    int64_t targetBytes = 0; // when > 0: write until the file reaches this size
    int communities = 3;     // subreddits the messages spread over
};

// "reddit-comments", "reddit-submissions", "se-posts", "se-comments", "se-users".
bool ParseDumpGenFormat(std::string_view name, DumpGenFormat& format);

// Writes the file; returns the number of messages (or users) written.
int64_t GenerateDump(DumpGenFormat format, const DumpGenOptions& options, std::ostream& out);

} // namespace veldramor::tools
