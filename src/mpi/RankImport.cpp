#include "mpi/RankImport.h"

#include "CliCommon.h"
#include "import/InputShare.h"
#include "mpi/Ranks.h"
#include "mpi/Wire.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <unordered_map>

namespace veldramor::mpi {

namespace {

using import::InputEntry;
using import::ShareCarry;

// The messages of this rank's share as its sink took them, and the events that decide the
// members, in the order of the reading.
class ShareMessages final : public import::MessageTaker {
public:
    static constexpr uint8_t kReply = 1;
    static constexpr uint8_t kFirstOfKey = 2;
    static constexpr uint8_t kAdjacent = 4; // a reply to the message before it in the file
    struct Item {
        uint64_t keyOff = 0;
        uint64_t parentOff = 0;
        uint32_t keyLen = 0;
        uint32_t parentLen = 0;
        int32_t author = 0;
        int32_t size = 0;
        int32_t previous = -1; // kAdjacent: the message before, -1 for one outside the period
        uint8_t flags = 0;
    };
    // The events, as NumberMembers plays them.
    enum Event : uint8_t { kMet = 1, kCounted = 2, kGaveHandle = 3, kRenamed = 4 };

    void Take(int32_t /*index*/, int32_t author, int32_t size, std::string_view firstKey,
              Reply reply, std::string_view parent, int32_t previous) override {
        Item item;
        item.author = author;
        item.size = size;
        if (!firstKey.empty()) {
            item.flags |= kFirstOfKey;
            item.keyOff = Store(firstKey);
            item.keyLen = static_cast<uint32_t>(firstKey.size());
        }
        if (reply == Reply::Key) {
            item.flags |= kReply;
            item.parentOff = Store(parent);
            item.parentLen = static_cast<uint32_t>(parent.size());
        } else if (reply == Reply::Previous) {
            item.flags |= kReply | kAdjacent;
            item.previous = previous;
        }
        Size += static_cast<uint64_t>(size);
        Items.push_back(item);
    }
    void KeyOutside(std::string_view key) override {
        Outside.emplace_back(Store(key), static_cast<uint32_t>(key.size()));
    }
    bool KnownBefore(std::string_view key) const override {
        return Before.find(key) != Before.end();
    }
    void Met(std::string_view author, std::string_view handle) override {
        Events.Put(kMet);
        Events.Text(author);
        Events.Text(handle);
    }
    void Counted(int32_t author) override {
        Events.Put(kCounted);
        Events.Put(author);
    }
    void GaveHandle(std::string_view author, std::string_view handle) override {
        Events.Put(kGaveHandle);
        Events.Text(author);
        Events.Text(handle);
    }
    void Renamed(std::string_view author, std::string_view handle) override {
        Events.Put(kRenamed);
        Events.Text(author);
        Events.Text(handle);
    }
    std::string_view Key(const Item& item) const {
        return {Text.data() + item.keyOff, item.keyLen};
    }
    std::string_view Parent(const Item& item) const {
        return {Text.data() + item.parentOff, item.parentLen};
    }
    std::string_view At(const std::pair<uint64_t, uint32_t>& text) const {
        return {Text.data() + text.first, text.second};
    }
    void Clear() {
        Items.clear();
        Outside.clear();
        Text.clear();
        Events.Bytes().clear();
        Size = 0;
    }

    std::vector<Item> Items;
    // The keys met first outside the period (offset and length in Text).
    std::vector<std::pair<uint64_t, uint32_t>> Outside;
    std::string Text;
    WireOut Events;
    uint64_t Size = 0;
    // Keys of rows a CSV file of this share repeats from an earlier rank's share: skipped, as
    // one process skips a row whose id was used before.
    std::set<std::string, std::less<>> Before;

private:
    uint64_t Store(std::string_view text) {
        const uint64_t off = Text.size();
        Text.append(text);
        return off;
    }
};

// The key of a message in the space of CSV files (every space is marked in a share).
bool CsvKey(std::string_view key) {
    return key.substr(0, 5) == std::string_view("\0csv\0", 5);
}

// The first failure in rank order, the same on every rank: its rank (Ranks() for none), its
// kind and its message.
struct Failure {
    int Rank;
    LogRunResult Result;
    std::string Why;
};
Failure FirstFailure(LogRunResult result, const std::string& why) {
    int mine = result != LogRunResult::Completed ? Rank() : Ranks();
    int first = 0;
    MPI_Allreduce(&mine, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (first == Ranks()) {
        return {first, LogRunResult::Completed, {}};
    }
    int kind = static_cast<int>(result);
    MPI_Bcast(&kind, 1, MPI_INT, first, MPI_COMM_WORLD);
    return {first, static_cast<LogRunResult>(kind), Broadcast(why, first)};
}

void PutSummary(WireOut& out, const ImportSummary& s) {
    out.Put(static_cast<uint64_t>(s.ReadCount));
    out.Put(static_cast<uint64_t>(s.Read.size()));
    for (const auto& [name, format] : s.Read) {
        out.Text(name);
        out.Put(static_cast<uint8_t>(format));
    }
    out.Put(static_cast<uint64_t>(s.PassedOverCount));
    out.Put(static_cast<uint64_t>(s.PassedOver.size()));
    for (const std::string& name : s.PassedOver) {
        out.Text(name);
    }
}

// Adds what another rank read after the ranks before it: the names kept are the first of all.
void AddSummary(WireIn& in, ImportSummary& s) {
    s.ReadCount += in.Get<uint64_t>();
    for (auto n = in.Get<uint64_t>(); n > 0; --n) {
        const std::string name(in.Text());
        const auto format = static_cast<InputFormat>(in.Get<uint8_t>());
        if (s.Read.size() < ImportSummary::kSummaryNames) {
            s.Read.emplace_back(name, format);
        }
    }
    s.PassedOverCount += in.Get<uint64_t>();
    for (auto n = in.Get<uint64_t>(); n > 0; --n) {
        const std::string name(in.Text());
        if (s.PassedOver.size() < ImportSummary::kSummaryNames) {
            s.PassedOver.push_back(name);
        }
    }
}

void PutCases(WireOut& out, const std::vector<ImportCase>& cases) {
    out.Put(static_cast<uint64_t>(cases.size()));
    for (const ImportCase& c : cases) {
        out.Put(static_cast<uint8_t>(c.Issue));
        out.Text(c.File);
        out.Put(c.Message);
        out.Put(c.Offset);
        out.Text(c.Text);
    }
}

std::vector<ImportCase> TakeCases(WireIn& in) {
    std::vector<ImportCase> cases(in.Get<uint64_t>());
    for (ImportCase& c : cases) {
        c.Issue = static_cast<ImportIssue>(in.Get<uint8_t>());
        c.File = in.Text();
        c.Message = in.Get<uint64_t>();
        c.Offset = in.Get<uint64_t>();
        c.Text = in.Text();
    }
    return cases;
}

void PutReport(WireOut& out, const ImportReport& r) {
    out.Put(r.Messages);
    for (const uint64_t n : r.Counts) {
        out.Put(n);
    }
    PutCases(out, r.Cases);
    PutCases(out, r.Stops);
    out.Put(r.OutsidePeriod);
    out.Put(static_cast<uint64_t>(r.UnknownAliases.size()));
    for (const std::string& a : r.UnknownAliases) {
        out.Text(a);
    }
    out.Put(static_cast<uint64_t>(r.Channels.size()));
    for (const auto& [name, messages] : r.Channels) {
        out.Text(name);
        out.Put(messages);
    }
    out.Put(static_cast<uint64_t>(r.ReplyRules.size()));
    for (const std::string& rule : r.ReplyRules) {
        out.Text(rule);
    }
}

ImportReport TakeReport(WireIn& in) {
    ImportReport r;
    r.Messages = in.Get<uint64_t>();
    for (uint64_t& n : r.Counts) {
        n = in.Get<uint64_t>();
    }
    r.Cases = TakeCases(in);
    r.Stops = TakeCases(in);
    r.OutsidePeriod = in.Get<uint64_t>();
    r.UnknownAliases.resize(in.Get<uint64_t>());
    for (std::string& a : r.UnknownAliases) {
        a = in.Text();
    }
    for (auto n = in.Get<uint64_t>(); n > 0; --n) {
        std::string name(in.Text());
        r.Channels.emplace_back(std::move(name), in.Get<uint64_t>());
    }
    for (auto n = in.Get<uint64_t>(); n > 0; --n) {
        r.ReplyRules.emplace_back(in.Text());
    }
    return r;
}

void PutCarry(WireOut& out, const ShareCarry& c) {
    out.Put(static_cast<uint64_t>(c.Sites.size()));
    for (const std::string& site : c.Sites) {
        out.Text(site);
    }
    out.Put(static_cast<uint64_t>(c.SlackUsers.size()));
    for (const auto& [id, handle] : c.SlackUsers) {
        out.Text(id);
        out.Text(handle);
    }
    out.Put(static_cast<uint8_t>(c.ReadSlack ? 1 : 0));
}

ShareCarry TakeCarry(WireIn& in) {
    ShareCarry c;
    c.Sites.resize(in.Get<uint64_t>());
    for (std::string& site : c.Sites) {
        site = in.Text();
    }
    c.SlackUsers.resize(in.Get<uint64_t>());
    for (auto& [id, handle] : c.SlackUsers) {
        id = in.Text();
        handle = in.Text();
    }
    c.ReadSlack = in.Get<uint8_t>() != 0;
    return c;
}

// Whether a share read with carry in hand, which left after, read as it would have after the
// shares before it, which left before: its sites have the numbers the whole run gives them,
// and any file of a Slack export it read knew the users read before.
bool CarriedAlike(const ShareCarry& before, const ShareCarry& carry, const ShareCarry& after) {
    ShareCarry whole = before;
    whole.Add(after);
    if (whole.Sites.size() < after.Sites.size() ||
        !std::equal(after.Sites.begin(), after.Sites.end(), whole.Sites.begin())) {
        return false;
    }
    return !after.ReadSlack || carry.SlackUsers == before.SlackUsers;
}

// The members of the whole run, on rank 0: a sink given the events of every share in input
// order numbers them as one sink reading every input does; each identity's channels are those
// of all shares.
struct Identities {
    std::unique_ptr<import::MessageSink> Book;
    std::vector<std::vector<std::string>> Channels; // by author of the book
};

// Plays every rank's events into the book on rank 0, which numbers the members over the whole
// input order; each rank gets the member of each of its authors (-1 for one without a message
// counted).
std::vector<int32_t> NumberMembers(ShareMessages& messages, import::MessageSink& sink,
                                   const ImportOptions& options, Identities& all, uint64_t& sent) {
    WireOut out;
    out.Text(messages.Events.Bytes());
    const std::vector<std::vector<std::string>> channels = sink.AuthorChannels();
    out.Put(static_cast<uint64_t>(channels.size()));
    for (const std::vector<std::string>& list : channels) {
        out.Put(static_cast<uint64_t>(list.size()));
        for (const std::string& c : list) {
            out.Text(c);
        }
    }
    sent += Rank() == 0 ? 0 : out.Bytes().size();
    const std::vector<std::string> lists = GatherToRoot(out.Bytes());
    std::vector<std::string> maps;
    if (Rank() == 0) {
        static const LogRunHooks none;
        all.Book = std::make_unique<import::MessageSink>(none, 0);
        all.Book->SetOptions(options);
        all.Channels.clear();
        import::MessageSink& book = *all.Book;
        std::vector<std::vector<int32_t>> authorsOf(lists.size());
        for (size_t r = 0; r < lists.size(); ++r) {
            WireIn in(lists[r]);
            WireIn events(in.Text());
            std::vector<int32_t>& author = authorsOf[r];
            while (!events.AtEnd()) {
                const auto kind = events.Get<uint8_t>();
                if (kind == ShareMessages::kCounted) {
                    book.Count(author.at(static_cast<size_t>(events.Get<int32_t>())));
                    continue;
                }
                const std::string_view name = events.Text();
                const std::string_view handle = events.Text();
                if (kind == ShareMessages::kMet) {
                    author.push_back(book.Meet(name, handle));
                } else if (kind == ShareMessages::kGaveHandle) {
                    book.GiveHandle(name, handle);
                } else {
                    book.Rename(name, handle);
                }
            }
            all.Channels.resize(book.Authors().Size());
            for (auto a = in.Get<uint64_t>(), i = uint64_t{0}; i < a; ++i) {
                std::vector<std::string>& mine = all.Channels[static_cast<size_t>(author.at(i))];
                for (auto n = in.Get<uint64_t>(); n > 0; --n) {
                    mine.emplace_back(in.Text());
                }
            }
        }
        for (std::vector<std::string>& list : all.Channels) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        for (const std::vector<int32_t>& author : authorsOf) {
            WireOut map;
            for (const int32_t a : author) {
                map.Put(book.MemberOfAuthor(static_cast<size_t>(a)));
            }
            maps.push_back(std::move(map.Bytes()));
        }
    }
    const std::string mine = Scatter(maps);
    std::vector<int32_t> member(mine.size() / sizeof(int32_t));
    if (!member.empty()) {
        std::memcpy(member.data(), mine.data(), member.size() * sizeof(int32_t));
    }
    return member;
}

// The first message of each key an owner holds: open addressing over the keys' hashes, the keys
// themselves staying in the buffers the ranks sent.
class FirstOfKeys {
public:
    struct First {
        int32_t Index;  // the first message of the period with the key, or -1
        int32_t Member; // its member
        size_t Rank;    // the first rank that met the key, in the period or not
    };
    explicit FirstOfKeys(size_t most) {
        size_t size = 16;
        while (size < most * 2) {
            size *= 2;
        }
        slots_.assign(size, 0);
    }
    // The entry of the key, and whether it was added now.
    std::pair<First*, bool> Insert(std::string_view key, const First& first) {
        const uint64_t hash = import::TextHash64(key);
        uint32_t& slot = slots_[Find(key, hash)];
        if (slot != 0) {
            return {&entries_[slot - 1].first, false};
        }
        entries_.push_back({first, key});
        slot = static_cast<uint32_t>(entries_.size());
        return {&entries_.back().first, true};
    }
    const First* Find(std::string_view key) const {
        const uint32_t slot = slots_[Find(key, import::TextHash64(key))];
        return slot == 0 ? nullptr : &entries_[slot - 1].first;
    }

private:
    size_t Find(std::string_view key, uint64_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0 || entries_[slots_[i] - 1].second == key) {
                return i;
            }
        }
    }
    std::vector<uint32_t> slots_;
    std::vector<std::pair<First, std::string_view>> entries_;
};

// Where the answer to a reply's lookup is: the message of this share that first had the key
// (a definition sent with a request), or a key asked of its owner alone.
constexpr int64_t kNoLookup = INT64_MIN;

struct Answer {
    int32_t Index = -1;  // the global index of the first message with the key, or -1
    int32_t Member = -1; // its member
};

// The lookups of the parents, through the ranks that own the keys by their hash: every rank
// sends each owner the keys first counted in its share (with global index and member), the keys
// it met only outside the period, and the keys its replies ask for; the owner keeps the first
// message of the period of each key in input order and answers. Returns the answer for each
// item's lookup; notes in messages.Before the CSV keys whose rows an earlier rank had first.
struct Lookups {
    std::vector<int64_t> Ref;         // per item: a definition's item, -(slot + 1), kNoLookup
    std::vector<Answer> ByDefinition; // per item that defines a key and was asked
    std::vector<Answer> BySlot;       // per key asked of an owner alone
    uint64_t Repeated = 0;            // CSV keys an earlier rank had first
};

Lookups LookUpParents(import::MessageSink& sink, ShareMessages& messages,
                      const std::vector<int32_t>& member, uint64_t offset, uint64_t& sent) {
    const auto ranks = static_cast<size_t>(Ranks());
    const auto owner = [&](std::string_view key) { return import::TextHash64(key) % ranks; };
    const std::vector<ShareMessages::Item>& items = messages.Items;
    Lookups l;
    l.Ref.assign(items.size(), kNoLookup);
    std::vector<uint8_t> asked(items.size(), 0);
    std::unordered_map<std::string_view, int64_t> slots;
    std::vector<std::string_view> slotKeys;
    for (size_t i = 0; i < items.size(); ++i) {
        const ShareMessages::Item& item = items[i];
        if ((item.flags & ShareMessages::kReply) == 0 ||
            (item.flags & ShareMessages::kAdjacent) != 0 || item.parentLen == 0) {
            continue;
        }
        const std::string_view parent = messages.Parent(item);
        const int32_t first = sink.FirstWithKey(parent);
        if (first >= 0) {
            asked[static_cast<size_t>(first)] = 1;
            l.Ref[i] = first;
            continue;
        }
        const auto [at, added] = slots.try_emplace(parent, static_cast<int64_t>(slotKeys.size()));
        if (added) {
            slotKeys.push_back(parent);
        }
        l.Ref[i] = -(at->second + 1);
    }
    // To each owner: its definitions (the keys met outside the period among them, with index
    // -1), then its keys asked alone; the answers come back in the order of the definitions
    // asked and the keys asked.
    enum : uint8_t { kDefinition = 1, kAskedDefinition = 2, kAsk = 3 };
    std::vector<WireOut> out(ranks);
    std::vector<std::vector<std::string_view>> definitionsTo(ranks);
    std::vector<std::vector<int64_t>> askedOf(ranks);
    for (size_t i = 0; i < items.size(); ++i) {
        const ShareMessages::Item& item = items[i];
        if ((item.flags & ShareMessages::kFirstOfKey) == 0) {
            continue;
        }
        const std::string_view key = messages.Key(item);
        const size_t o = owner(key);
        out[o].Put(asked[i] != 0 ? kAskedDefinition : kDefinition);
        out[o].Text(key);
        out[o].Put(static_cast<int32_t>(offset + i));
        out[o].Put(member[static_cast<size_t>(item.author)]);
        definitionsTo[o].push_back(key);
        if (asked[i] != 0) {
            askedOf[o].push_back(static_cast<int64_t>(i));
        }
    }
    for (const auto& text : messages.Outside) {
        const std::string_view key = messages.At(text);
        const size_t o = owner(key);
        out[o].Put(kDefinition);
        out[o].Text(key);
        out[o].Put(int32_t{-1});
        out[o].Put(int32_t{-1});
        definitionsTo[o].push_back(key);
    }
    for (size_t s = 0; s < slotKeys.size(); ++s) {
        const size_t o = owner(slotKeys[s]);
        out[o].Put(kAsk);
        out[o].Text(slotKeys[s]);
        askedOf[o].push_back(-static_cast<int64_t>(s + 1));
    }
    std::vector<std::string> send(ranks);
    for (size_t o = 0; o < ranks; ++o) {
        send[o] = std::move(out[o].Bytes());
    }
    uint64_t bytes = 0;
    const std::vector<std::string> in = AllToAll(send, bytes);
    sent += bytes;
    send.assign(ranks, {});

    // As the owner: the first message of the period of each key, the ranks' buffers taken in
    // rank order. A definition takes at least 14 bytes.
    size_t received = 0;
    for (const std::string& part : in) {
        received += part.size();
    }
    FirstOfKeys firsts(received / 14 + 1);
    std::vector<std::vector<uint32_t>> repeated(ranks);
    for (size_t r = 0; r < ranks; ++r) {
        WireIn read(in[r]);
        uint32_t ordinal = 0;
        while (!read.AtEnd()) {
            const auto kind = read.Get<uint8_t>();
            const std::string_view key = read.Text();
            if (kind == kAsk) {
                continue;
            }
            const auto index = read.Get<int32_t>();
            const auto of = read.Get<int32_t>();
            const auto [at, added] = firsts.Insert(key, {index, of, r});
            if (!added) {
                if (at->Rank < r && CsvKey(key)) {
                    repeated[r].push_back(ordinal);
                }
                if (at->Index < 0 && index >= 0) {
                    at->Index = index;
                    at->Member = of;
                }
            }
            ++ordinal;
        }
    }
    std::vector<WireOut> answers(ranks);
    for (size_t r = 0; r < ranks; ++r) {
        answers[r].Put(static_cast<uint64_t>(repeated[r].size()));
        for (const uint32_t ordinal : repeated[r]) {
            answers[r].Put(ordinal);
        }
        WireIn read(in[r]);
        while (!read.AtEnd()) {
            const auto kind = read.Get<uint8_t>();
            const std::string_view key = read.Text();
            if (kind != kAsk) {
                read.Get<int32_t>();
                read.Get<int32_t>();
            }
            if (kind == kDefinition) {
                continue;
            }
            const FirstOfKeys::First* found = firsts.Find(key);
            answers[r].Put(found == nullptr ? -1 : found->Index);
            answers[r].Put(found == nullptr ? -1 : found->Member);
        }
        send[r] = std::move(answers[r].Bytes());
    }
    const std::vector<std::string> back = AllToAll(send, bytes);
    sent += bytes;

    l.ByDefinition.assign(items.size(), Answer{});
    l.BySlot.assign(slotKeys.size(), Answer{});
    for (size_t o = 0; o < ranks; ++o) {
        WireIn read(back[o]);
        for (auto n = read.Get<uint64_t>(); n > 0; --n) {
            messages.Before.emplace(definitionsTo[o].at(read.Get<uint32_t>()));
            ++l.Repeated;
        }
        for (const int64_t ref : askedOf[o]) {
            Answer a;
            a.Index = read.Get<int32_t>();
            a.Member = read.Get<int32_t>();
            (ref >= 0 ? l.ByDefinition[static_cast<size_t>(ref)]
                      : l.BySlot[static_cast<size_t>(-ref - 1)]) = a;
        }
    }
    return l;
}

// The six sums of a member, in the order of MemberCounts.
constexpr size_t kSums = 6;

void PutMembers(WireOut& out, const MemberList& members) {
    out.Put(static_cast<uint64_t>(members.size()));
    for (const auto& m : members) {
        out.Text(m->ID);
        out.Text(m->Handle);
        for (const int32_t v : {m->SayCount, m->SayVolume, m->RootSayCount, m->RootSayVolume,
                                m->CommentedCount, m->CommentedVolume}) {
            out.Put(v);
        }
        out.Put(static_cast<uint64_t>(m->SayList.size()));
        for (const IndividualSay& s : m->SayList) {
            out.Text(s.ID);
            out.Put(s.SayCount);
            out.Put(s.SayVolume);
        }
    }
}

MemberList TakeMembers(WireIn& in) {
    MemberList members(in.Get<uint64_t>());
    for (auto& m : members) {
        m = std::make_unique<Member>();
        m->ID = in.Text();
        m->Handle = in.Text();
        for (int32_t* v : {&m->SayCount, &m->SayVolume, &m->RootSayCount, &m->RootSayVolume,
                           &m->CommentedCount, &m->CommentedVolume}) {
            *v = in.Get<int32_t>();
        }
        m->SayList.resize(in.Get<uint64_t>());
        for (IndividualSay& s : m->SayList) {
            s.ID = in.Text();
            s.SayCount = in.Get<int32_t>();
            s.SayVolume = in.Get<int32_t>();
        }
    }
    return members;
}

class PhaseClock {
public:
    explicit PhaseClock(RankImportFigures* figures) : figures_(figures) {}
    void End(const char* phase) {
        const auto now = std::chrono::steady_clock::now();
        if (figures_ != nullptr) {
            figures_->Seconds.emplace_back(phase,
                                           std::chrono::duration<double>(now - start_).count());
        }
        start_ = now;
    }

private:
    RankImportFigures* figures_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

LogRunResult ImportOnRanks(const std::vector<std::string>& paths, std::optional<InputFormat> format,
                           MemberList& members, ArticleList& articles,
                           std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                           std::string* error, const ImportOptions& options, ImportSummary* summary,
                           ImportReport* report, bool everywhere, RankImportFigures* figures) {
    const int ranks = Ranks();
    const int rank = Rank();
    PhaseClock clock(figures);
    uint64_t sent = 0;
    const auto fail = [&](const Failure& f) {
        if (error != nullptr) {
            *error = f.Why;
        }
        return f.Result;
    };

    // The inputs, listed alike on every rank; a rank that sees other files (another machine's
    // folders) could not take its share of the same list.
    ImportSummary listed;
    std::vector<InputEntry> files;
    std::string why;
    try {
        files = import::ListInputs(paths, listed);
    } catch (const ImportError& e) {
        why = e.what();
    }
    if (const Failure f =
            FirstFailure(why.empty() ? LogRunResult::Completed : LogRunResult::Failed, why);
        f.Rank < ranks) {
        return fail(f);
    }
    uint64_t total = 0;
    uint64_t fingerprint = files.size();
    for (const InputEntry& e : files) {
        total += e.Size;
        fingerprint = fingerprint * 1000003 + import::TextHash64(e.Path) + e.Size;
    }
    uint64_t range[2] = {fingerprint, ~fingerprint};
    MPI_Allreduce(MPI_IN_PLACE, range, 2, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
    if (range[0] != fingerprint || range[1] != ~fingerprint) {
        if (error != nullptr) {
            *error = "the ranks do not see the same inputs (each must read the same files under "
                     "the same names)";
        }
        return LogRunResult::Failed;
    }
    // File i goes to the rank its middle byte falls to: contiguous shares of about equal size.
    std::vector<InputEntry> share;
    uint64_t before = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const WideSum middle = total > 0 ? static_cast<WideSum>(before) * 2 + files[i].Size
                                         : static_cast<WideSum>(i) * 2 + 1;
        const WideSum whole = total > 0 ? static_cast<WideSum>(total) * 2 : files.size() * 2;
        if (static_cast<int>(middle * static_cast<WideSum>(ranks) / whole) == rank) {
            share.push_back(files[i]);
        }
        before += files[i].Size;
    }
    uint64_t shareBytes = 0;
    for (const InputEntry& e : share) {
        shareBytes += e.Size;
    }

    // The ranks of one machine share its cores among their readers (any number of readers
    // gives the same messages).
    ImportOptions readOptions = options;
    readOptions.Records = nullptr;
    if (readOptions.Threads == 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        readOptions.Threads =
            static_cast<int>(std::max(1u, cores / static_cast<unsigned>(RanksOnThisMachine())));
    }
    const LogRunHooks none;
    const std::string tag = "r" + std::to_string(rank) + ":";
    ShareMessages messages;
    ImportSummary found;
    ImportReport noted;
    std::unique_ptr<import::MessageSink> sink;
    Identities all;
    std::vector<int32_t> member;
    Lookups lookups;
    ShareCarry carry;
    uint64_t offset = 0;
    uint64_t totalMessages = 0;
    for (bool read = true; read;) {
        // This rank's share; again, skipping the rows a CSV file repeats from an earlier share,
        // or starting where the shares before left (the sites and the users they read).
        found = rank == 0 ? listed : ImportSummary();
        noted = ImportReport();
        messages.Clear();
        sink = std::make_unique<import::MessageSink>(rank == 0 ? hooks : none,
                                                     static_cast<size_t>(shareBytes));
        sink->SetOptions(readOptions);
        sink->SetTaker(&messages);
        ShareCarry after;
        LogRunResult result = LogRunResult::Completed;
        why.clear();
        try {
            import::ReadInputs(share, format, readOptions, *sink, tag, found, noted, carry, &after);
            noted.OutsidePeriod += sink->OutsidePeriod();
            result = sink->Aborted() ? LogRunResult::Aborted : LogRunResult::Completed;
        } catch (const ImportError& e) {
            why = e.what();
            result = LogRunResult::Failed;
        } catch (const std::bad_alloc&) {
            why = "out of memory while reading the inputs";
            result = LogRunResult::Failed;
        }
        const Failure f = FirstFailure(result, why);
        // The report and the summary of the ranks read, up to the first that failed.
        WireOut mine;
        PutReport(mine, noted);
        PutSummary(mine, found);
        sent += rank == 0 ? 0 : mine.Bytes().size();
        const std::vector<std::string> reports = GatherToRoot(mine.Bytes());
        if (rank == 0) {
            for (int r = 1; r < ranks && r <= f.Rank; ++r) {
                WireIn in(reports[static_cast<size_t>(r)]);
                noted.Merge(TakeReport(in));
                AddSummary(in, found);
            }
            if (report != nullptr) {
                *report = noted;
            }
        }
        if (f.Rank < ranks) {
            return fail(f);
        }
        // Whether every share read as it would after the shares before it; else those that did
        // not read again with what those before left.
        {
            WireOut carried;
            PutCarry(carried, carry);
            PutCarry(carried, after);
            sent += rank == 0 ? 0 : carried.Bytes().size();
            const std::vector<std::string> carries = GatherToRoot(carried.Bytes());
            std::vector<std::string> next;
            uint64_t again = 0;
            if (rank == 0) {
                ShareCarry earlier;
                for (const std::string& bytes : carries) {
                    WireIn in(bytes);
                    const ShareCarry used = TakeCarry(in);
                    const ShareCarry left = TakeCarry(in);
                    again += CarriedAlike(earlier, used, left) ? 0 : 1;
                    WireOut o;
                    PutCarry(o, earlier);
                    next.push_back(std::move(o.Bytes()));
                    earlier.Add(left);
                }
            }
            MPI_Bcast(&again, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
            if (again > 0) {
                const std::string bytes = Scatter(next);
                WireIn in(bytes);
                carry = TakeCarry(in);
                continue;
            }
        }
        // The totals of the whole run, which must fit the statistics' 32 bits as in one process.
        std::vector<uint64_t> counts(2 * static_cast<size_t>(ranks), 0);
        counts[2 * static_cast<size_t>(rank)] = messages.Items.size();
        counts[2 * static_cast<size_t>(rank) + 1] = messages.Size;
        SumEverywhere(counts);
        offset = 0;
        totalMessages = 0;
        uint64_t totalSize = 0;
        for (int r = 0; r < ranks; ++r) {
            offset += r < rank ? counts[2 * static_cast<size_t>(r)] : 0;
            totalMessages += counts[2 * static_cast<size_t>(r)];
            totalSize += counts[2 * static_cast<size_t>(r) + 1];
            if (figures != nullptr) {
                figures->Messages.resize(static_cast<size_t>(ranks));
                figures->Messages[static_cast<size_t>(r)] = counts[2 * static_cast<size_t>(r)];
            }
        }
        if (totalMessages > INT32_MAX || totalSize > INT32_MAX) {
            if (error != nullptr) {
                *error = totalMessages > INT32_MAX
                             ? "more than 2147483647 messages"
                             : "the messages' sizes add up to more than 2147483647 bytes, more "
                               "than the statistics can count";
            }
            return LogRunResult::Failed;
        }
        clock.End("read");
        member = NumberMembers(messages, *sink, readOptions, all, sent);
        clock.End("identities");
        lookups = LookUpParents(*sink, messages, member, offset, sent);
        std::vector<uint64_t> repeated{lookups.Repeated};
        SumEverywhere(repeated);
        read = repeated[0] > 0;
        clock.End("keys");
    }

    // The sums of this share: per member (by global number) and per pair of members.
    const size_t authors = static_cast<size_t>([&] {
        uint64_t n = rank == 0 ? all.Book->Members() : 0;
        MPI_Bcast(&n, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
        return n;
    }());
    std::vector<int64_t> sums(authors * kSums, 0);
    // Each comment as (commenter, target) and its size, summed per pair once sorted.
    std::vector<std::pair<uint64_t, int64_t>> comments;
    for (size_t i = 0; i < messages.Items.size(); ++i) {
        const ShareMessages::Item& item = messages.Items[i];
        const auto author = static_cast<size_t>(member[static_cast<size_t>(item.author)]);
        int64_t* s = &sums[author * kSums];
        s[0] += 1;
        s[1] += item.size;
        if ((item.flags & ShareMessages::kReply) == 0) {
            s[2] += 1;
            s[3] += item.size;
            continue;
        }
        Answer a;
        if ((item.flags & ShareMessages::kAdjacent) != 0) {
            // The message before it in the file, of this share.
            if (item.previous >= 0) {
                a.Index = static_cast<int32_t>(offset) + item.previous;
                a.Member = member[static_cast<size_t>(
                    messages.Items[static_cast<size_t>(item.previous)].author)];
            }
        } else if (const int64_t ref = lookups.Ref[i]; ref != kNoLookup) {
            a = ref >= 0 ? lookups.ByDefinition[static_cast<size_t>(ref)]
                         : lookups.BySlot[static_cast<size_t>(-ref - 1)];
        }
        // A reply names a target when its parent is another message of the input.
        if (a.Index < 0 || static_cast<uint64_t>(a.Index) == offset + i) {
            continue;
        }
        int64_t* t = &sums[static_cast<size_t>(a.Member) * kSums];
        t[4] += 1;
        t[5] += item.size;
        comments.emplace_back(
            (static_cast<uint64_t>(author) << 32) | static_cast<uint32_t>(a.Member), item.size);
    }
    sink.reset();
    lookups = Lookups();
    messages = ShareMessages();
    SumToRoot(sums);
    std::sort(comments.begin(), comments.end());
    WireOut pairBytes;
    for (size_t i = 0; i < comments.size();) {
        const uint64_t key = comments[i].first;
        int64_t count = 0;
        int64_t volume = 0;
        for (; i < comments.size() && comments[i].first == key; ++i) {
            ++count;
            volume += comments[i].second;
        }
        pairBytes.Put(key);
        pairBytes.Put(count);
        pairBytes.Put(volume);
    }
    std::vector<std::pair<uint64_t, int64_t>>().swap(comments);
    sent += rank == 0 ? 0 : pairBytes.Bytes().size();
    const std::vector<std::string> pairLists = GatherToRoot(pairBytes.Bytes());
    clock.End("sums");
    std::vector<uint64_t> sentAll{sent};
    SumToRoot(sentAll);
    if (figures != nullptr) {
        figures->BytesExchanged = sentAll[0];
    }

    MemberList built;
    if (rank == 0) {
        // The members: every identity with a message, in ID order; each one's comment targets
        // in ID order. The identities' places in ID order key the pairs, so that their sort
        // gives every list in order.
        const auto byId = [](const std::string& x, const std::string& y) {
            return CompareId(x, y) < 0;
        };
        std::vector<uint32_t> order(authors);
        for (uint32_t g = 0; g < authors; ++g) {
            order[g] = g;
        }
        const import::MessageSink& book = *all.Book;
        std::sort(order.begin(), order.end(),
                  [&](uint32_t x, uint32_t y) { return byId(book.MemberId(x), book.MemberId(y)); });
        std::vector<uint32_t> place(authors);
        for (uint32_t p = 0; p < authors; ++p) {
            place[order[p]] = p;
        }
        std::vector<Member*> memberOf(authors, nullptr);
        for (const uint32_t g : order) {
            const int64_t* s = &sums[g * kSums];
            if (s[0] == 0) {
                continue;
            }
            auto m = std::make_unique<Member>();
            m->ID = book.MemberId(g);
            m->Handle = book.MemberHandle(g);
            m->SayCount = static_cast<int32_t>(s[0]);
            m->SayVolume = static_cast<int32_t>(s[1]);
            m->RootSayCount = static_cast<int32_t>(s[2]);
            m->RootSayVolume = static_cast<int32_t>(s[3]);
            m->CommentedCount = static_cast<int32_t>(s[4]);
            m->CommentedVolume = static_cast<int32_t>(s[5]);
            memberOf[g] = m.get();
            built.push_back(std::move(m));
        }
        struct PairSum {
            uint64_t Key; // the commenter's place in ID order, then the target's
            int64_t Count;
            int64_t Volume;
            bool operator<(const PairSum& other) const { return Key < other.Key; }
        };
        std::vector<PairSum> pairSums;
        for (const std::string& list : pairLists) {
            WireIn in(list);
            while (!in.AtEnd()) {
                const auto key = in.Get<uint64_t>();
                const int64_t count = in.Get<int64_t>();
                const int64_t volume = in.Get<int64_t>();
                pairSums.push_back(
                    {(uint64_t{place[key >> 32]} << 32) | place[key & 0xFFFFFFFFu], count, volume});
            }
        }
        std::sort(pairSums.begin(), pairSums.end());
        for (size_t i = 0; i < pairSums.size();) {
            const uint64_t key = pairSums[i].Key;
            int64_t count = 0;
            int64_t volume = 0;
            for (; i < pairSums.size() && pairSums[i].Key == key; ++i) {
                count += pairSums[i].Count;
                volume += pairSums[i].Volume;
            }
            memberOf[order[key >> 32]]->SayList.push_back(
                {book.MemberId(order[key & 0xFFFFFFFFu]), static_cast<int32_t>(count),
                 static_cast<int32_t>(volume), 0.0f, 0.0f});
        }
        // The identities whose messages were counted, each with its member and the channels it
        // wrote in; those of one member in their order of appearance.
        identities.clear();
        for (size_t a = 0; a < book.Authors().Size(); ++a) {
            if (const int32_t m = book.MemberOfAuthor(a); m >= 0) {
                identities.push_back({book.Authors().Name(a), book.MemberId(m),
                                      book.MemberHandle(m), all.Channels[a]});
            }
        }
        std::stable_sort(
            identities.begin(), identities.end(),
            [&](const ImportIdentity& x, const ImportIdentity& y) { return byId(x.ID, y.ID); });
        if (report != nullptr) {
            report->UnknownAliases = options.Aliases.Unknown(
                [&](std::string_view identity) { return book.Authors().Has(identity); });
        }
        if (summary != nullptr) {
            *summary = std::move(found);
        }
    }
    clock.End("members");
    if (!everywhere) {
        if (rank != 0) {
            throw cli::QuietEnd{cli::kExitOk};
        }
    } else {
        WireOut out;
        if (rank == 0) {
            PutMembers(out, built);
        }
        const std::string bytes = Broadcast(std::move(out.Bytes()));
        if (rank != 0) {
            WireIn in(bytes);
            built = TakeMembers(in);
            identities.clear();
            if (report != nullptr) {
                report->Messages = totalMessages;
            }
        }
    }
    members.swap(built);
    articles.clear();
    return LogRunResult::Completed;
}

} // namespace veldramor::mpi
