// Slack workspace exports: users.json lists the members, and each channel's folder holds a file a
// day ("2024-01-31.json"), an array of the messages of that day. A message's key is its channel
// and its "ts"; a thread's replies name their parent by "thread_ts" in the same channel.
#include "import/JsonScan.h"

#include <charconv>

namespace veldramor::import {

namespace {

using json::FirstFields;
using json::Scanner;
using json::Text;
using json::Where;

// The subtypes of messages a member wrote; the others are notices of the system (joins, topics,
// pins, archiving).
bool WrittenSubtype(std::string_view subtype) {
    for (const std::string_view s :
         {"bot_message", "me_message", "thread_broadcast", "reply_broadcast", "file_share"}) {
        if (subtype == s) {
            return true;
        }
    }
    return false;
}

// Turns one element of a day's array into a message; key_ and parent_ are reused for each element,
// and the message's Key and Parent view them, so they change with the next element.
class SlackTake {
public:
    SlackTake(std::string_view channel, const SlackUsers* users)
        : channel_(channel), users_(users) {}

    template <typename Out>
    void operator()(simdjson::dom::element doc, size_t index, uint64_t offset, Out& sink) {
        const Place where = Where(index);
        // The index of each name here is the index of its field in f.
        static constexpr std::array<std::string_view, 8> kFields{
            "type", "subtype", "user", "bot_id", "text", "ts", "thread_ts", "username"};
        const auto fields = json::MessageFields(doc, kFields, where, offset, sink);
        if (!fields) {
            return;
        }
        const auto& f = *fields;
        const std::string_view type = f[0] ? Text(*f[0]) : "message";
        const std::string_view subtype = f[1] ? Text(*f[1]) : std::string_view();
        // A missing type counts as "message" and a missing subtype as a plain message; any subtype
        // outside WrittenSubtype is noted as a system message under its own name.
        if (type != "message" || (f[1] && !WrittenSubtype(subtype))) {
            NoteIssue(sink, ImportIssue::SystemMessage, where, offset,
                      subtype.empty() ? "a " + std::string(type) + " item"
                                      : "a " + std::string(subtype) + " message");
            return;
        }
        const std::string_view ts = f[5] ? Text(*f[5]) : std::string_view();
        if (ts.empty()) {
            NoteIssue(sink, ImportIssue::NoId, where, offset, "the message has no ts");
            return;
        }
        Message m;
        const std::string_view user = f[2] ? Text(*f[2]) : std::string_view();
        const std::string_view bot = f[3] ? Text(*f[3]) : std::string_view();
        // A member's id is the author and the users list's name the handle, else the id itself,
        // which ReadSlackUsers may later rename through the sink; a bot is authored by its bot_id,
        // or "(bot)", with "username" as handle.
        if (!user.empty()) {
            m.Author = user;
            const std::string* name = users_ != nullptr ? users_->Find(user) : nullptr;
            m.Handle = name != nullptr ? std::string_view(*name) : user;
        } else if (!bot.empty() || subtype == "bot_message") {
            m.Author = bot.empty() ? std::string_view("(bot)") : bot;
            m.Handle = f[7] ? Text(*f[7]) : std::string_view();
        } else {
            NoteIssue(sink, ImportIssue::NoSender, where, offset, "the message has no user");
            return;
        }
        // The key joins channel and ts, as "general/1700000000.000100".
        key_.assign(channel_).append(1, '/').append(ts);
        m.Key = key_;
        const std::string_view thread = f[6] ? Text(*f[6]) : std::string_view();
        // A thread's parent carries its own ts as thread_ts, so only a different one makes a
        // reply.
        if (!thread.empty() && thread != ts) {
            parent_.assign(channel_).append(1, '/').append(thread);
            m.HasParent = true;
            m.Parent = parent_;
        }
        m.Size = f[4] ? Text(*f[4]).size() : 0;
        // A ts whose whole part does not parse leaves the message's time as Message sets it.
        int64_t time = 0;
        if (SlackTsSeconds(ts, time)) {
            m.Time = time;
        }
        m.Channel = channel_;
        sink.Add(m, where);
    }

private:
    std::string_view channel_;
    const SlackUsers* users_;
    std::string key_, parent_;
};

} // namespace

// Takes the whole seconds before the '.': "1700000000.000100" gives 1700000000; an empty whole
// part, a stray character or overflow fails.
bool SlackTsSeconds(std::string_view ts, int64_t& time) {
    const std::string_view whole = ts.substr(0, ts.find('.'));
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), time);
    return ec == std::errc() && end == whole.data() + whole.size() && !whole.empty();
}

void ReadSlackDay(MappedFile& file, MessageSink& sink, std::string_view channel,
                  const SlackUsers* users) {
    const std::string_view text = SkipBom(file.Text());
    // The BOM's length is added back so reported offsets count from the start of the file.
    const size_t bom = file.Text().size() - text.size();
    Scanner s(text);
    s.SkipSpace();
    // A file of only spaces after any BOM holds no messages and is not an error.
    if (s.AtEnd()) {
        return; // no message at all
    }
    s.Expect('[', Place{"the day's array of messages"});
    s.SkipSpace();
    size_t index = 0;
    // An empty array "[]" reads no item.
    if (s.AtEnd() || s.Peek() != ']') {
        SlackTake take(channel, users);
        if (!json::ReadItems(file, sink, s, text, bom, index, take) || sink.Aborted()) {
            return;
        }
    }
    ++s.pos; // the ']'
    s.SkipSpace();
    // Text after the closing ']' is damage placed after the last item; a sink that does not take
    // it turns it into an ImportError with a 1-based byte.
    if (!s.AtEnd() && !sink.Stop(Where(index + 1), bom + s.pos,
                                 "the file goes on after the end of its JSON document")) {
        throw ImportError("byte " + std::to_string(bom + s.pos + 1) +
                          ": the file goes on after the end of its JSON document");
    }
}

void ReadSlackUsers(std::string_view text, SlackUsers& users, MessageSink& sink) {
    simdjson::dom::parser parser;
    // simdjson needs its input padded, so the list is copied into a padded_string.
    const simdjson::padded_string padded(SkipBom(text));
    simdjson::dom::array list;
    if (const auto error = parser.parse(padded).get(list)) {
        // The messages are read all the same, their authors named by their ids.
        sink.Note(ImportIssue::Damage, Place{"the list of users"}, 0,
                  std::string("not a JSON array of users: ") + simdjson::error_message(error));
        return;
    }
    for (const simdjson::dom::element item : list) {
        simdjson::dom::object user;
        // Items that are not objects are skipped without a note.
        if (item.get(user)) {
            continue;
        }
        static constexpr std::array<std::string_view, 4> kUser{"id", "name", "real_name",
                                                               "profile"};
        static constexpr std::array<std::string_view, 2> kProfile{"display_name", "real_name"};
        const auto f = FirstFields(user, kUser);
        const std::string_view id = f[0] ? Text(*f[0]) : std::string_view();
        // An item without an id is dropped, and for a repeated id the first entry stands.
        if (id.empty() || users.Find(id) != nullptr) {
            continue;
        }
        std::string_view display, profileReal;
        simdjson::dom::object profile;
        if (f[3] && !f[3]->get(profile)) {
            const auto p = FirstFields(profile, kProfile);
            display = p[0] ? Text(*p[0]) : std::string_view();
            profileReal = p[1] ? Text(*p[1]) : std::string_view();
        }
        // The handle is the first non-empty of profile display_name, real_name, profile real_name,
        // name and the id itself.
        std::string_view handle = display;
        for (const std::string_view other : {f[2] ? Text(*f[2]) : std::string_view(), profileReal,
                                             f[1] ? Text(*f[1]) : std::string_view(), id}) {
            handle = handle.empty() ? other : handle;
        }
        users.Insert(id, std::string(handle));
        // Days read before the list gave the user's id for a handle.
        sink.Rename(id, handle);
    }
}

// Matches only a file name of "dddd-dd-dd.json"; digits are checked but not that they form a
// calendar day. A path without '/' is taken whole, since npos + 1 is 0.
bool SlackDayName(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    if (name.size() != 15 || name.substr(10) != ".json" || name[4] != '-' || name[7] != '-') {
        return false;
    }
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

// The name of the folder holding the file: "export/general/day.json" gives "general", and a path
// without '/' gives nothing.
std::string_view SlackChannelOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view folder = path.substr(0, slash);
    return folder.substr(folder.find_last_of('/') + 1);
}

// Detection from the first bytes: the array's first object must name "ts" among its members before
// the head runs out; each other member's value is skipped and must be followed by a comma, and any
// scanning error gives false.
bool SlackHead(std::string_view head) {
    // The first message of a day: an object with its "ts" among its first members.
    Scanner s(SkipBom(head));
    const Place where{"the head"};
    try {
        s.SkipSpace();
        s.Expect('[', where);
        s.Expect('{', where);
        while (true) {
            s.SkipSpace();
            if (s.AtEnd() || s.Peek() != '"') {
                return false;
            }
            if (s.String(where) == "ts") {
                return true;
            }
            s.Expect(':', where);
            s.SkipValue(2, where);
            s.Expect(',', where);
        }
    } catch (const ImportError&) {
        return false;
    }
}

} // namespace veldramor::import
