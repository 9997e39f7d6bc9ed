// Telegram Desktop exports (result.json): one chat, a top-level object with its name, type, id and
// "messages"; or a whole account, whose "chats" object holds a "list" of such chats. Each chat is
// a channel of the discussion, named by its name. Message ids are numbered per chat, so a
// message's key is its chat's id and its own id; a reply to a message of another chat names that
// chat's peer ("channel123") beside the id. The messages arrays are cut into their items by the
// scanner and parsed in batches, so that an export of any size is read with the memory of a few
// messages.
#include "import/JsonScan.h"
#include "text/CivilTime.h"

#include <charconv>

namespace veldramor::import {

namespace {

using json::FirstFields;
using json::Name;
using json::Scanner;
using json::Text;
using json::Where;

// Seconds since 1970 from "1706692502" (or the number itself).
bool UnixTime(simdjson::dom::element v, int64_t& time) {
    if (v.type() == simdjson::dom::element_type::INT64) {
        time = int64_t(v);
        return true;
    }
    std::string_view text;
    if (v.get(text)) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), time);
    return ec == std::errc() && end == text.data() + text.size();
}

bool LocalDate(simdjson::dom::element v, int64_t& time) {
    std::string_view t;
    return !v.get(t) && TelegramLocalDate(t, time);
}

// The UTF-8 bytes of a text: a string, or an array of strings and entities whose "text" holds
// theirs (bold, links, mentions).
uint64_t TextBytes(simdjson::dom::element v) {
    if (v.type() != simdjson::dom::element_type::ARRAY) {
        return Text(v).size();
    }
    uint64_t bytes = 0;
    simdjson::dom::array parts;
    if (v.get(parts)) {
        return 0;
    }
    for (const simdjson::dom::element part : parts) {
        simdjson::dom::object entity;
        simdjson::dom::element text;
        if (part.type() == simdjson::dom::element_type::STRING) {
            bytes += Text(part).size();
        } else if (!part.get(entity) && !entity["text"].get(text)) {
            bytes += Text(text).size();
        }
    }
    return bytes;
}

// The digits of a peer id ("channel123" -> "123"), as a chat's id is written.
std::string_view PeerDigits(std::string_view peer) {
    const size_t digits = peer.find_first_of("0123456789");
    return digits == std::string_view::npos ? peer : peer.substr(digits);
}

// The chat being read, and the texts of the message being taken.
class TelegramTake {
public:
    std::string scope;   // the chat's id, which scopes its message ids
    std::string channel; // the chat's name

    template <typename Out>
    void operator()(simdjson::dom::element doc, size_t index, uint64_t offset, Out& sink) {
        const Place where = Where(index);
        static constexpr std::array<std::string_view, 10> kFields{
            "id",   "type",          "from", "from_id",          "reply_to_message_id",
            "text", "date_unixtime", "date", "reply_to_peer_id", "action"};
        const auto fields = json::MessageFields(doc, kFields, where, offset, sink);
        if (!fields) {
            return;
        }
        const auto& f = *fields;
        std::string_view type = "message";
        if (f[1] && (f[1]->get(type) || type != "message")) {
            const std::string_view action = f[9] ? Text(*f[9]) : std::string_view();
            NoteIssue(sink, ImportIssue::SystemMessage, where, offset,
                      "a " + std::string(type.empty() ? "service" : type) + " message" +
                          (action.empty() ? "" : " (" + std::string(action) + ")"));
            return;
        }
        std::string idBuf, fromBuf, parentBuf;
        const std::string_view id = f[0] ? Name(*f[0], idBuf) : std::string_view();
        if (id.empty()) {
            NoteIssue(sink, ImportIssue::NoId, where, offset, "the message has no id");
            return;
        }
        // Older exports number a user ("user123" in newer ones) with the number alone.
        std::string_view author;
        if (f[3] && f[3]->type() == simdjson::dom::element_type::STRING) {
            author = Text(*f[3]);
        } else if (f[3] && !Name(*f[3], fromBuf).empty()) {
            author_.assign("user").append(fromBuf);
            author = author_;
        }
        if (author.empty()) {
            NoteIssue(sink, ImportIssue::NoSender, where, offset, "the message has no from_id");
            return;
        }
        Message m;
        m.Author = author;
        m.Handle = f[2] ? Text(*f[2]) : std::string_view();
        key_.assign(scope).append(1, '/').append(id);
        m.Key = key_;
        const std::string_view parent = f[4] ? Name(*f[4], parentBuf) : std::string_view();
        if (!parent.empty()) {
            const std::string_view peer = f[8] ? Text(*f[8]) : std::string_view();
            parent_.assign(peer.empty() ? std::string_view(scope) : PeerDigits(peer))
                .append(1, '/')
                .append(parent);
            m.HasParent = true;
            m.Parent = parent_;
        }
        m.Size = f[5] ? TextBytes(*f[5]) : 0;
        int64_t time = 0;
        if ((f[6] && UnixTime(*f[6], time)) || (f[7] && LocalDate(*f[7], time))) {
            m.Time = time;
        }
        m.Channel = channel;
        sink.Add(m, where);
    }

private:
    std::string author_, key_, parent_;
};

// Walks an export: the top-level object (a chat itself, or an account with its "chats"), and the
// chats of the account's list.
class TelegramWalk {
public:
    TelegramWalk(MappedFile& file, MessageSink& sink)
        : file_(file), sink_(sink), text_(SkipBom(file.Text())),
          bom_(file.Text().size() - text_.size()), s_(text_) {}

    void Read() {
        s_.SkipSpace();
        if (s_.AtEnd()) {
            return; // no message at all
        }
        try {
            Chat(true);
            s_.SkipSpace();
            if (!stopped_ && !sink_.Aborted() && !s_.AtEnd()) {
                throw ImportError("byte " + std::to_string(bom_ + s_.pos + 1) +
                                  ": the file goes on after the end of its JSON document");
            }
        } catch (const ImportError& e) {
            // What the messages read before the damage gave is kept (unless strict).
            if (!sink_.Stop(Where(messages_ + 1), bom_ + s_.pos, e.what())) {
                throw;
            }
        }
        if (!chats_ && !stopped_ && !sink_.Aborted()) {
            throw ImportError("the export has no \"messages\" array and no \"chats\" list");
        }
    }

private:
    // The members of an object at the scanner, each handed to member(key) at its value, which
    // reads past it; false when the reading stopped inside.
    template <typename Member> bool Members(const Place& where, Member&& member) {
        s_.Expect('{', where);
        s_.SkipSpace();
        if (!s_.AtEnd() && s_.Peek() == '}') {
            ++s_.pos;
            return true;
        }
        while (true) {
            s_.SkipSpace();
            if (s_.AtEnd() || s_.Peek() != '"') {
                throw ImportError(where + ": a member's name expected");
            }
            const std::string_view key = s_.String(where);
            s_.Expect(':', where);
            s_.SkipSpace();
            if (!member(key) || stopped_ || sink_.Aborted()) {
                return false;
            }
            s_.SkipSpace();
            if (!s_.AtEnd() && s_.Peek() == '}') {
                ++s_.pos;
                return true;
            }
            s_.Expect(',', where);
        }
    }

    // The value at the scanner, parsed on its own (a chat's name or id).
    std::optional<simdjson::dom::element> Value(const Place& where) {
        const size_t start = s_.pos;
        s_.SkipValue(2, where);
        return small_.Parse(text_.substr(start, s_.pos - start));
    }

    // The name and id of a chat, from a member of it.
    void ChatField(std::string_view key, const Place& where, TelegramTake& take) {
        if (key == "name") {
            const auto v = Value(where);
            take.channel = v ? std::string(Text(*v)) : std::string();
        } else if (key == "id") {
            const auto v = Value(where);
            std::string buf;
            const std::string_view id = v ? Name(*v, buf) : std::string_view();
            take.scope = std::string(id);
        } else {
            s_.SkipValue(2, where);
        }
    }

    // A chat object (or the top-level object, which may be one, or hold the account's chats).
    bool Chat(bool top) {
        const Place where{top ? "the top-level object" : "a chat of the list"};
        TelegramTake take;
        bool name = false; // the name and id came before the messages
        bool id = false;
        return Members(where, [&](std::string_view key) {
            if (key == "messages") {
                if (!name || !id) {
                    LookAhead(where, take);
                }
                chats_ = true;
                return Messages(take);
            }
            if (key == "chats" && top) {
                return Members(Place{"the \"chats\" object"}, [&](std::string_view k) {
                    if (k != "list") {
                        s_.SkipValue(2, where);
                        return true;
                    }
                    chats_ = true;
                    return List();
                });
            }
            ChatField(key, where, take);
            name = name || key == "name";
            id = id || key == "id";
            return true;
        });
    }

    // A chat that names itself after its messages: its members after them are read first.
    void LookAhead(const Place& where, TelegramTake& take) {
        const Scanner at = s_;
        s_.SkipValue(1, where);
        while (true) {
            s_.SkipSpace();
            if (s_.AtEnd() || s_.Peek() != ',') {
                break;
            }
            ++s_.pos;
            s_.SkipSpace();
            if (s_.AtEnd() || s_.Peek() != '"') {
                break;
            }
            const std::string_view key = s_.String(where);
            s_.Expect(':', where);
            s_.SkipSpace();
            ChatField(key, where, take);
        }
        s_ = at;
    }

    bool List() {
        const Place where{"the list of chats"};
        s_.Expect('[', where);
        while (true) {
            s_.SkipSpace();
            if (!s_.AtEnd() && s_.Peek() == ']') {
                ++s_.pos;
                return true;
            }
            if (!s_.AtEnd() && s_.Peek() != '{') {
                s_.SkipValue(2, where); // not a chat
            } else if (!Chat(false)) {
                return false;
            }
            s_.SkipSpace();
            if (!s_.AtEnd() && s_.Peek() == ',') {
                ++s_.pos;
            } else if (s_.AtEnd() || s_.Peek() != ']') {
                throw ImportError(where + ": ',' or ']' expected");
            }
        }
    }

    bool Messages(TelegramTake& take) {
        if (take.scope.empty()) {
            take.scope = take.channel; // a chat without an id: its name tells it apart
        }
        s_.Expect('[', Place{"the \"messages\" array"});
        s_.SkipSpace();
        if (!s_.AtEnd() && s_.Peek() == ']') {
            ++s_.pos;
            return true;
        }
        if (!json::ReadItems(file_, sink_, s_, text_, bom_, messages_, take)) {
            stopped_ = true;
            return false;
        }
        ++s_.pos; // the ']'
        return true;
    }

    MappedFile& file_;
    MessageSink& sink_;
    std::string_view text_;
    size_t bom_;
    Scanner s_;
    json::SmallValue small_;
    size_t messages_ = 0;  // the messages gone through, skipped ones included
    bool chats_ = false;   // a "messages" array or a list of chats was found
    bool stopped_ = false; // damage ended the reading (noted)
};

} // namespace

bool TelegramLocalDate(std::string_view t, int64_t& time) {
    // The export writes the time of day of the exporting machine's zone without naming it.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':') {
        return false;
    }
    const auto number = [&](size_t at, size_t length, unsigned& out) {
        const auto [end, ec] = std::from_chars(t.data() + at, t.data() + at + length, out);
        return ec == std::errc() && end == t.data() + at + length;
    };
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second) ||
        !IsCivilTime(year, month, day, hour, minute, second)) {
        return false;
    }
    time = EpochSeconds(year, month, day, hour, minute, second);
    return true;
}

void ReadTelegram(MappedFile& file, MessageSink& sink) {
    TelegramWalk(file, sink).Read();
}

bool TelegramHead(std::string_view head) {
    // The first members of the top-level object: an account's sections, or a chat's own fields
    // before its messages (a chat export of another kind names its guild or channel instead).
    Scanner s(SkipBom(head));
    const Place where{"the head"};
    bool name = false;
    bool type = false;
    bool id = false;
    try {
        s.SkipSpace();
        s.Expect('{', where);
        while (true) {
            s.SkipSpace();
            if (s.AtEnd() || s.Peek() != '"') {
                return false;
            }
            const std::string_view key = s.String(where);
            if (key == "personal_information" || key == "chats" || key == "left_chats" ||
                key == "frequent_contacts") {
                return true;
            }
            if (key == "messages" || key == "guild" || key == "channel") {
                return key == "messages" && type && (name || id);
            }
            name = name || key == "name";
            type = type || key == "type";
            id = id || key == "id";
            s.Expect(':', where);
            s.SkipValue(1, where);
            s.Expect(',', where);
        }
    } catch (const ImportError&) {
        return false; // the head ends inside the first members, or they are no JSON
    }
}

} // namespace veldramor::import
