// Question-and-answer site dumps: Posts.xml, Comments.xml and Users.xml, each a root element
// of <row> elements whose attributes are the columns. Read with expat as a stream, a row at a
// time: questions (PostTypeId 1) are roots, answers (2) answer their ParentId, comments answer
// their PostId; post and comment numbers are separate numberings, kept apart. Users.xml gives
// the handles of user IDs, whether it comes before the posts or after them. Other post types
// (tag wikis, nominations) and other files of a dump are passed over.
#include "import/ByteSource.h"
#include "import/DumpFields.h"
#include "import/ImportSink.h"
#include "text/CivilTime.h"

#include <cstring>
#include <expat.h>
#include <memory>

namespace veldramor::import {

namespace {

// Bytes handed to expat per call; XML_Parse takes an int length, which a mebibyte stays well
// inside.
constexpr size_t kBlock = size_t{1} << 20;
// A row longer than this is no row of a dump: the reading stops there rather than hold it.
constexpr uint64_t kMaxRow = uint64_t{64} << 20;
constexpr std::string_view kNoAuthor = "(no author)";

// Unknown until the root element is seen; Other for any other root, whose rows are passed over.
enum class Table { Unknown, Posts, Comments, Users, Other };

struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// Expat calls the static handlers with this object as user data, and the depth, table and row
// count they keep carry across Feed calls. An exception in a handler is kept in error_ and the
// parser stopped, and Feed rethrows it once XML_Parse has returned, so it never unwinds through
// expat.
class SiteReader {
public:
    // Only the low eight bits of the site are kept; Key puts them above bit 44.
    SiteReader(MessageSink& sink, uint64_t site) : sink_(sink), site_(site & 0xFF) {
        parser_.reset(XML_ParserCreate("UTF-8"));
        if (!parser_) {
            throw std::bad_alloc();
        }
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), &SiteReader::Start, &SiteReader::End);
        XML_SetStartDoctypeDeclHandler(parser_.get(), &SiteReader::Doctype);
    }

    // Parses the next bytes; last at the end of the input. False once the reading stopped
    // (damage kept in a lenient import, or an abort).
    bool Feed(const char* data, size_t n, bool last) {
        fed_ += n;
        if (XML_Parse(parser_.get(), data, static_cast<int>(n), last ? 1 : 0) == XML_STATUS_ERROR) {
            // An exception from a handler comes first, then a stop the sink asked for, which is no
            // damage; only then is the error expat's own or the reason Doctype left in why_.
            if (error_) {
                std::rethrow_exception(error_);
            }
            if (stopped_) {
                return false;
            }
            Damage(why_.empty() ? std::string("not well-formed XML: ") +
                                      XML_ErrorString(XML_GetErrorCode(parser_.get()))
                                : why_);
            return false;
        }
        // Expat calls Start only once a row's start tag is whole, so while it buffers a long tag
        // fed_ grows past the last row start it delivered; over kMaxRow bytes since then ends the
        // reading.
        if (rowStart_ >= 0 && fed_ - static_cast<uint64_t>(rowStart_) > kMaxRow) {
            Damage("a row over 64 MiB");
            return false;
        }
        return true;
    }

private:
    // The row being read is not yet counted, hence rows_ + 1; a sink that does not take the stop
    // turns the damage into an ImportError.
    void Damage(const std::string& why) {
        const Place where{"row", rows_ + 1};
        const auto offset = static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_.get()));
        if (!sink_.Stop(where, offset, why)) {
            throw ImportError(where + ": " + why + " (line " +
                              std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ")");
        }
    }

    // Stopping without resume makes the XML_Parse under way return an error, which Feed reports
    // with why_.
    static void XMLCALL Doctype(void* self, const XML_Char* /*name*/, const XML_Char* /*sysid*/,
                                const XML_Char* /*pubid*/, int /*internal*/) {
        auto* r = static_cast<SiteReader*>(self);
        r->why_ = "a document type declaration, which no dump has";
        XML_StopParser(r->parser_.get(), XML_FALSE);
    }

    static void XMLCALL End(void* self, const XML_Char* /*name*/) {
        --static_cast<SiteReader*>(self)->depth_;
    }

    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* r = static_cast<SiteReader*>(self);
        ++r->depth_;
        try {
            // Depth 1 is the root and picks the table; only <row> elements directly under it are
            // read.
            if (r->depth_ == 1) {
                const std::string_view root(name);
                r->table_ = root == "posts"      ? Table::Posts
                            : root == "comments" ? Table::Comments
                            : root == "users"    ? Table::Users
                                                 : Table::Other;
            } else if (r->depth_ == 2 && std::strcmp(name, "row") == 0) {
                r->rowStart_ = XML_GetCurrentByteIndex(r->parser_.get());
                r->Row(attributes);
            }
            if (r->sink_.Aborted()) {
                r->stopped_ = true;
                XML_StopParser(r->parser_.get(), XML_FALSE);
            }
        } catch (...) {
            r->error_ = std::current_exception();
            XML_StopParser(r->parser_.get(), XML_FALSE);
        }
    }

    void Row(const XML_Char** attributes) {
        if (table_ == Table::Other || table_ == Table::Unknown) {
            return;
        }
        const Place where{"row", ++rows_};
        const auto offset = static_cast<uint64_t>(rowStart_);
        std::string_view id, type, parent, user, name, body, date;
        const bool posts = table_ == Table::Posts;
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            const std::string_view key(a[0]);
            const std::string_view value(a[1]);
            if (key == "Id") {
                id = value;
            } else if (key == "DisplayName") {
                // DisplayName names a user only in Users.xml; in posts and comments it is passed
                // over, leaving OwnerDisplayName or UserDisplayName.
                name = table_ == Table::Users ? value : name;
            } else if (key == "CreationDate") {
                date = value;
            } else if (posts) {
                if (key == "PostTypeId") {
                    type = value;
                } else if (key == "ParentId") {
                    parent = value;
                } else if (key == "OwnerUserId") {
                    user = value;
                } else if (key == "OwnerDisplayName") {
                    name = value;
                } else if (key == "Body") {
                    body = value;
                }
            } else if (key == "PostId") {
                parent = value;
            } else if (key == "UserId") {
                user = value;
            } else if (key == "UserDisplayName") {
                name = value;
            } else if (key == "Text") {
                body = value;
            }
        }
        // A user row gives its name as the handle of the identity string posts and comments build,
        // and adds no message; one without Id is dropped with no note.
        if (table_ == Table::Users) {
            if (!id.empty()) {
                UserIdentity(id);
                sink_.GiveHandle(identity_, name);
            }
            return;
        }
        // The note tells an empty Id apart from one Decimal cannot read.
        const int64_t number = Decimal(id);
        if (number < 0) {
            sink_.Note(ImportIssue::NoId, where, offset,
                       id.empty() ? "no Id" : "an Id that is not a number");
            return;
        }
        uint64_t parentKey = 0;
        if (posts) {
            // Answers hang on the post their ParentId names and questions keep parentKey 0; other
            // PostTypeIds are dropped with no note.
            if (type == "2") {
                const int64_t p = Decimal(parent);
                if (p < 0) {
                    sink_.Note(ImportIssue::NoId, where, offset, "an answer without its ParentId");
                    return;
                }
                parentKey = Key(DumpKind::SitePost, static_cast<uint64_t>(p));
            } else if (type != "1") {
                return; // a tag wiki, a nomination: no discussion
            }
        } else {
            // A comment's parent is keyed as a post while the comment itself is keyed as a
            // comment, so post 7 and comment 7 stay apart.
            const int64_t p = Decimal(parent);
            if (p < 0) {
                sink_.Note(ImportIssue::NoId, where, offset, "a comment without its PostId");
                return;
            }
            parentKey = Key(DumpKind::SitePost, static_cast<uint64_t>(p));
        }
        Message m;
        // With a user id the author is its identity and the row's display name, if any, the
        // handle; without one the display name is the author.
        if (!user.empty()) {
            UserIdentity(user);
            m.Author = identity_;
            m.Handle = name;
        } else {
            m.Author = name.empty() ? kNoAuthor : name;
        }
        m.Size = body.size();
        m.Time = SiteTime(date);
        sink_.AddNumbered(
            m,
            Key(posts ? DumpKind::SitePost : DumpKind::SiteComment, static_cast<uint64_t>(number)),
            parentKey, where);
    }

    // "users/ID" as the site's address of a user has it; the users of the sites after the first
    // of a run are their own, "site2/users/ID".
    void UserIdentity(std::string_view id) {
        // For user 42, site 0 gives "users/42" and site 1 gives "site2/users/42".
        identity_.clear();
        if (site_ != 0) {
            identity_.append("site").append(std::to_string(site_ + 1)).append("/");
        }
        identity_.append("users/").append(id);
    }

    // Site 1, number 5 gives DumpKey(kind, (1 << 44) | 5); bits of the number from 44 up are
    // dropped.
    uint64_t Key(DumpKind kind, uint64_t number) const {
        // The site in the bits above 44: row numbers stay far below 2^44.
        return DumpKey(kind, (site_ << 44) | (number & ((uint64_t{1} << 44) - 1)));
    }

    MessageSink& sink_;
    uint64_t site_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    Table table_ = Table::Unknown;
    int depth_ = 0;
    size_t rows_ = 0;
    // Byte index of the last row start delivered; -1 before the first row, which keeps the size
    // check off.
    int64_t rowStart_ = -1;
    uint64_t fed_ = 0;
    std::string identity_;
    std::string why_;
    bool stopped_ = false;
    std::exception_ptr error_;
};

} // namespace

// Reads only the first 19 bytes, "YYYY-MM-DDTHH:MM:SS"; fractional seconds or anything after them
// are ignored, and a field Decimal cannot read or a time IsCivilTime rejects gives kNoTime.
int64_t SiteTime(std::string_view s) {
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':') {
        return Message::kNoTime;
    }
    int64_t f[6];
    constexpr size_t kAt[6] = {0, 5, 8, 11, 14, 17};
    for (size_t i = 0; i < 6; ++i) {
        f[i] = Decimal(s.substr(kAt[i], i == 0 ? 4 : 2));
        if (f[i] < 0) {
            return Message::kNoTime;
        }
    }
    const auto u = [&](size_t i) { return static_cast<unsigned>(f[i]); };
    if (!IsCivilTime(f[0], u(1), u(2), u(3), u(4), u(5))) {
        return Message::kNoTime;
    }
    return EpochSeconds(f[0], u(1), u(2), u(3), u(4), u(5));
}

// Looks at the first tag not opening with "<?" or "<!": true only if it is posts, comments or
// users followed by whitespace or '>'; a head ending before such a tag gives false.
bool SiteDumpRoot(std::string_view head) {
    head = SkipBom(head);
    size_t pos = 0;
    while ((pos = head.find('<', pos)) != std::string_view::npos) {
        if (pos + 1 < head.size() && (head[pos + 1] == '?' || head[pos + 1] == '!')) {
            ++pos;
            continue;
        }
        const std::string_view rest = head.substr(pos + 1);
        for (const std::string_view root : {"posts", "comments", "users"}) {
            if (rest.substr(0, root.size()) == root && rest.size() > root.size() &&
                std::strchr(" \t\r\n>", rest[root.size()]) != nullptr) {
                return true;
            }
        }
        return false;
    }
    return false;
}

// The loop runs at least once, so an empty file still gets one final zero-byte Feed for expat to
// judge; last is set on the block reaching the end.
void ReadSiteDump(MappedFile& file, MessageSink& sink, uint64_t site) {
    const std::string_view text = file.Text();
    SiteReader reader(sink, site);
    size_t pos = 0;
    do {
        const size_t n = std::min(kBlock, text.size() - pos);
        if (!reader.Feed(text.data() + pos, n, pos + n == text.size())) {
            return;
        }
        pos += n;
        // After each block the file is told the bytes before pos are done, and the sink may end
        // the reading there.
        file.Release(pos);
        if (!sink.Continue(pos)) {
            return;
        }
    } while (pos < text.size());
}

void ReadSiteDump(ByteSource& source, std::string_view ahead, MessageSink& sink, uint64_t site) {
    SiteReader reader(sink, site);
    if (!reader.Feed(ahead.data(), ahead.size(), false)) {
        return;
    }
    std::string block(kBlock, '\0');
    while (true) {
        const size_t n = source.Read(block.data(), block.size());
        if (n == 0 && source.Cut()) {
            // The row the damage cut was not read whole, so not taken; the container's damage
            // is told by the caller.
            return;
        }
        // A zero-byte Feed marks the end of input for expat, after which there is nothing more to
        // read.
        if (!reader.Feed(block.data(), n, n == 0) || n == 0) {
            return;
        }
        if (!sink.Continue(source.Position())) {
            return;
        }
    }
}

} // namespace veldramor::import
