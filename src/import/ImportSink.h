// What the format readers of the import share: the file they read and the collector of the
// messages they find.
#pragma once

#include "import/Import.h"
#include "import/ImportReport.h"
#include "import/NumberedKeys.h"
#include "text/Charset.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace veldramor::import {

// A whole file mapped read-only. Release lets the pages already read go, so that a long import
// does not keep the whole file in memory.
//
// A file cut short under the mapping (or a disk that fails to read a page of it) would end the
// process with SIGBUS at the next touch of a page it lost. The mapping is guarded instead: such a
// touch finds zeros from that page to the end of the mapping, the readers finish over them, and
// Verify tells what happened.
//
// A stretch of text already in memory (a window of a decompressed stream) reads through the same
// interface: it has no file to verify or pages to let go, and its origin tells where in its input
// it starts, for the numbers of lines and messages in errors.
class MappedFile {
public:
    explicit MappedFile(const std::string& path); // throws ImportError
    // Where a text in memory starts in its input: its byte offset, the number of its first line
    // (from 1) and how many messages came before it.
    struct Origin {
        uint64_t Offset = 0;
        size_t Line = 1;
        size_t Messages = 0;
    };
    // A text in memory, which must outlive the object.
    MappedFile(std::string_view text, const Origin& origin);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view Text() const { return {data_, size_}; }
    // Throws ImportError when the file shrank, grew or was rewritten since it was mapped, or a
    // page of it could not be read: what was read from it is not the file.
    void Verify() const;
    // Runs a reading of the file and verifies it afterwards, also when the reading failed: its
    // failure may come from the zeros that stood in for the file.
    template <typename Read> auto Verified(Read&& read) {
        const auto guarded = [&] {
            try {
                return read();
            } catch (const ImportError&) {
                Verify();
                throw;
            } catch (const std::bad_alloc&) {
                Verify();
                throw;
            }
        };
        if constexpr (std::is_void_v<decltype(read())>) {
            guarded();
            Verify();
        } else {
            auto result = guarded();
            Verify();
            return result;
        }
    }
    void Release(size_t upTo);
    // Lets the pages from there to the end go as well, such as those a look ahead touched; they
    // are read again when needed. The kernel may map a large block of the file for one touch.
    void ReleaseFrom(size_t from);
    const Origin& Start() const { return origin_; }

private:
    int fd_ = -1;
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    Origin origin_;
    size_t released_ = 0;
    int64_t modifiedNs_ = 0; // the file's modification time when mapped
    int guard_ = -1;         // the slot of the bus error handler's table guarding the mapping
};

// Memory for the large tables of an import, on huge pages where the system gives them on
// request: their random reads then miss the address translation cache far less often.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes);
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> explicit LargeAllocator(const LargeAllocator<U>& /*other*/) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};
using LargeText = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

// Where in the file a reader is, for its errors ("message 3", "line 12"); the text is made only
// when an error needs it.
struct Place {
    const char* unit;
    size_t number = 0;
    std::string Text() const {
        return number == 0 ? std::string(unit) : std::string(unit) + " " + std::to_string(number);
    }
};
inline std::string operator+(const Place& place, std::string_view text) {
    return place.Text().append(text);
}

// One message as a reader found it. Views are valid during Add only.
struct Message {
    std::string_view Key;    // the message's own ID; empty when it has none
    std::string_view Author; // the source identity
    std::string_view Handle; // UTF-8
    bool HasParent = false;  // the message answers another
    std::string_view Parent; // the ID of the message it answers
    uint64_t Size = 0;       // bytes of its text
    // When it was written, in seconds since 1970-01-01 UTC; kNoTime when the input tells none
    // or it could not be read.
    int64_t Time = kNoTime;
    // Where it was said (a channel, a chat, a community) as the input names it (UTF-8); empty
    // for inputs that have no such thing.
    std::string_view Channel;
    static constexpr int64_t kNoTime = INT64_MIN;
};

// A quick hash of short texts, eight bytes at a step; the keys of one run only, never stored.
inline uint64_t TextHash64(std::string_view text) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    size_t n = text.size();
    uint64_t h = kMul ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    // The last bytes without a call: two overlapping words, or the first, middle and last byte;
    // the length went into the hash at the start, so no two tails of one length read alike.
    uint64_t w = 0;
    if (n >= 4) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w = (uint64_t{a} << 32) | b;
    } else if (n > 0) {
        w = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
            (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
            static_cast<unsigned char>(p[n - 1]);
    }
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

// A hash map from texts to values for the small tables the readers look up per message (senders,
// authors, content types): open addressing over a power-of-two table of entry numbers, the
// entries in order of insertion. A reference to a value lasts until the next insertion.
template <typename V> class TextMap {
public:
    V* Find(std::string_view key) {
        if (slots_.empty()) {
            return nullptr;
        }
        const uint64_t hash = TextHash64(key);
        for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
            const uint32_t number = slots_[s];
            if (number == 0) {
                return nullptr;
            }
            Entry& e = entries_[number - 1];
            if (e.hash == hash && e.key == key) {
                return &e.value;
            }
        }
    }
    const V* Find(std::string_view key) const { return const_cast<TextMap*>(this)->Find(key); }
    // Inserts a key that is not in the map yet.
    V& Insert(std::string_view key, V value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
            mask_ = slots_.size() - 1;
            for (size_t i = 0; i < entries_.size(); ++i) {
                Place(entries_[i].hash, i + 1);
            }
        }
        const uint64_t hash = TextHash64(key);
        entries_.push_back({std::string(key), hash, std::move(value)});
        Place(hash, entries_.size());
        return entries_.back().value;
    }
    size_t Size() const { return entries_.size(); }
    // Calls f(key, value) for each entry in order of insertion.
    template <typename F> void ForEach(F&& f) const {
        for (const Entry& e : entries_) {
            f(e.key, e.value);
        }
    }

private:
    struct Entry {
        std::string key;
        uint64_t hash;
        V value;
    };
    void Place(uint64_t hash, size_t number) {
        size_t s = hash & mask_;
        while (slots_[s] != 0) {
            s = (s + 1) & mask_;
        }
        slots_[s] = static_cast<uint32_t>(number);
    }
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
};

// Source identities in order of first appearance, each with its first handle.
class AuthorTable {
public:
    // The number of the author, numbering a new one with its handle (the author when empty).
    int32_t Find(std::string_view author, std::string_view handle) {
        if (const int32_t* found = of_.Find(author)) {
            return *found;
        }
        const auto number = static_cast<int32_t>(names_.size());
        of_.Insert(author, number);
        names_.emplace_back(author);
        handles_.emplace_back(handle.empty() ? author : handle);
        return number;
    }
    // The number of an author numbered before, or -1.
    int32_t Number(std::string_view author) {
        const int32_t* found = of_.Find(author);
        return found != nullptr ? *found : -1;
    }
    size_t Size() const { return names_.size(); }
    bool Has(std::string_view author) const { return of_.Find(author) != nullptr; }
    const std::string& Name(size_t number) const { return names_[number]; }
    const std::string& Handle(size_t number) const { return handles_[number]; }
    void SetHandle(size_t number, std::string handle) { handles_[number] = std::move(handle); }

private:
    TextMap<int32_t> of_;
    std::vector<std::string> names_;
    std::vector<std::string> handles_;
};

// The messages of one piece of a file, read aside (on a worker thread) and handed to the sink
// later in file order: their texts in one buffer, the hashes of their keys, and their authors
// numbered within the piece.
class MessageBatch {
public:
    MessageBatch();
    // Empties the batch for another piece, keeping its memory; it gets a new serial number.
    void Clear();
    void Add(const Message& m, const Place& where);
    // Takes a message whose author the batch has numbered already (m.Author and m.Handle are
    // not read).
    void Add(const Message& m, int32_t author);
    // The number of an author within the batch, numbering a new one with its handle.
    int32_t AuthorNumber(std::string_view author, std::string_view handle) {
        return authors_.Find(author, handle);
    }
    // A number no other batch of the process has, so that a reader may remember an author's
    // number in the batch it reads.
    uint64_t Serial() const { return serial_; }
    size_t Count() const { return entries_.size(); }
    // A message skipped or read by a fallback (ImportReport); index counts the messages of the
    // piece from 1, skipped ones included, offset is the message's start in the file.
    void Note(ImportIssue issue, size_t index, uint64_t offset, std::string_view why);
    // The messages the piece went through, skipped ones included.
    size_t Seen() const { return entries_.size() + skipped_; }
    // Whether a note fails a strict import; whether there is any note.
    bool FailsStrict() const { return failsStrict_; }
    bool Noted() const { return noted_; }

private:
    friend class MessageSink;
    struct NoteEntry {
        ImportIssue issue;
        size_t index;
        uint64_t offset;
        std::string why;
    };
    struct Entry {
        uint64_t keyHash;
        uint64_t parentHash; // computed here, off the thread that takes the batches
        uint64_t size;
        int64_t time;
        uint32_t keyOff, keyLen;
        uint32_t parentOff, parentLen; // parentLen kNoParent when the message answers none
        uint32_t channelOff, channelLen;
        int32_t author;
    };
    static constexpr uint32_t kNoParent = ~uint32_t{0};
    uint32_t Store(std::string_view text);
    std::string text_;
    std::vector<Entry> entries_;
    AuthorTable authors_;
    uint64_t serial_;
    // Only touched when a message was skipped or read by a fallback.
    std::vector<NoteEntry> notes_; // the first ImportReport::kMaxCases
    std::array<uint64_t, kImportIssueCount> noteCounts_{};
    size_t skipped_ = 0;
    bool noted_ = false;
    bool failsStrict_ = false;
};

// Takes the messages of a sink in place of its statistics builder: the reader of one share of a
// run's inputs, on one of several processes, keeps them for an exchange with the others. What
// decides the members (the authors met, their first messages counted, the handles given) comes
// as events in the order of the reading, so that one sink given the events of every share in
// input order numbers the members as one sink reading every input does.
class MessageTaker {
public:
    virtual ~MessageTaker() = default;
    // How a message counted answers another.
    enum class Reply : uint8_t {
        None,     // it answers none: a message of its own
        Key,      // the first message of the period with the key parent
        Previous, // the message before it in the file (adjacency): previous, or none for -1
    };
    // Message number index of the sink (from 0; the messages counted, within the period and
    // the channels read): its author's number in the sink, its size, its key as the sink stores
    // it when no message counted before had it (else empty), and what it answers.
    virtual void Take(int32_t index, int32_t author, int32_t size, std::string_view firstKey,
                      Reply reply, std::string_view parent, int32_t previous) = 0;
    // A key met first with a message outside the period, which no reply finds; known for the
    // readers that refuse an ID used twice.
    virtual void KeyOutside(std::string_view /*key*/) {}
    // Whether a key (as the sink stores it) was taken before the share began.
    virtual bool KnownBefore(std::string_view /*key*/) const { return false; }
    // An author met for the first time (numbered next), with the handle its reader gave.
    virtual void Met(std::string_view author, std::string_view handle) = 0;
    // The first message of author (by number) counted.
    virtual void Counted(int32_t author) = 0;
    // MessageSink::GiveHandle and MessageSink::Rename, as called.
    virtual void GaveHandle(std::string_view author, std::string_view handle) = 0;
    virtual void Renamed(std::string_view author, std::string_view handle) = 0;
};

// Collects the messages of one import and hands each to the statistics builder as it comes: the
// keys in one arena with a hash table of them, so that a reply finds the message it answers.
// A reply whose parent has not come yet waits for the end of the input.
class MessageSink {
public:
    MessageSink(const LogRunHooks& hooks, size_t fileSize);
    // Takes one message; where tells a reader's position for errors. Throws ImportError when the
    // totals would not fit 32 bits.
    void Add(const Message& m, const Place& where);
    // Takes the messages of a batch, the first of which is number first of the unit.
    void Add(const MessageBatch& batch, const char* unit, size_t first);
    // The messages taken into the statistics (within the period and channels read).
    // Takes one message whose ID is a number, as dumps give them (m.Key and m.Parent are not
    // read): key and parent are numbers of the reader's own making, kept in 12 bytes a message
    // (NumberedKeys); 0 for none. They never meet the keys of Add.
    void AddNumbered(const Message& m, uint64_t key, uint64_t parent, const Place& where);
    // The handle of an author, which a side file of the input gives (a list of users): it is the
    // author's handle whether the author appeared before or appears later.
    void GiveHandle(std::string_view author, std::string_view handle);
    size_t Count() const { return count_; }
    // The messages given to the sink, whatever it did with them.
    size_t Seen() const { return seen_; }
    // Progress of pass 1 and the abort flag; false once aborted.
    bool Continue(size_t offset);
    bool Aborted() const { return hooks_.abortFlag != nullptr && *hooks_.abortFlag; }
    // Whether a message with that key has been taken (first one wins on duplicates).
    bool HasKey(std::string_view key) const;
    // The space of message IDs the messages that follow name theirs in: an input's IDs are
    // compared with those of other inputs in the same space only (empty: the first space).
    void SetKeySpace(std::string_view space);
    // How the offsets that Continue gets map to the progress of the whole run: offset o of a
    // text of the given length stands at base + o * span / length of the run's size.
    void SetProgressSpan(uint64_t base, uint64_t span, uint64_t length);

    // Where skips, fallbacks and damage are counted (may be null), the file they are in, and
    // whether the import is strict. Called before each file is read.
    void SetReport(ImportReport* report, std::string file, bool strict);
    // Where the text read next starts in its file, for the offsets of the report's cases: a
    // mail archive in a container is read in stretches (0 after SetReport).
    void SetReportOffset(uint64_t base) { offsetBase_ = base; }
    bool Strict() const { return strict_; }
    // Reads only the messages of these channels (ImportOptions::Channels); all when empty.
    void SetChannels(const std::vector<std::string>& channels);
    // The channels, the period, the aliases and where to keep the records, as the options give
    // them. With records kept, the messages go to the records, and Build builds the statistics
    // from them.
    void SetOptions(const ImportOptions& options);
    // Takes the messages of the records of an earlier run (into an empty sink): the same
    // statistics as that run's messages give under this sink's period and aliases.
    void Replay(const ImportRecords& records);
    // The channels of the messages met so far, left out ones included, in order of first
    // appearance with their messages (ImportReport::Channels).
    std::vector<std::pair<std::string, uint64_t>> ChannelsSeen() const;
    // How the messages of the file read next become comments (ImportOptions::ReplyRule); called
    // after SetReport for each file, it forgets the file before, so that adjacency never joins
    // two files. The report lists the rule.
    void SetReplyRule(const ReplyRule& rule);
    // Gives an author whose messages were taken another handle (UTF-8): where an input names its
    // identities only after their messages (a workspace's list of users read after the days of
    // its channels). False when no message of the author has been taken.
    bool Rename(std::string_view author, std::string_view handle);
    // A message skipped or read by a fallback: counted in the report; in a strict import an issue
    // that FailsStrict throws ImportError(where + ": " + why) instead.
    void Note(ImportIssue issue, const Place& where, uint64_t offset, std::string_view why);
    // Damage that ends the reading of the file at where: noted, and true, when the reading may
    // stop there keeping what was read; false when the caller is to fail with the damage instead
    // (a strict import, or nothing read yet from the file).
    bool Stop(const Place& where, uint64_t offset, std::string_view why);

    // Hands every later message to taker instead of the statistics (Build is then not called),
    // and numbers authors without giving them member IDs.
    void SetTaker(MessageTaker* taker) { taker_ = taker; }
    // The number of the first message counted with that key (as the sink stores it), or -1.
    int32_t FirstWithKey(std::string_view key) const { return FindKey(key, TextHash64(key)); }
    // The messages left out as outside the period so far.
    uint64_t OutsidePeriod() const { return outside_; }
    // The channels each author (by number) wrote in, sorted, as ImportIdentity::Channels.
    std::vector<std::vector<std::string>> AuthorChannels() const;

    // The events of a MessageTaker played into a sink of their own (with the options of the
    // run), which then numbers the members as one sink reading every input: Meet numbers an
    // author (returning its number), Count gives its member (returning the member's number).
    int32_t Meet(std::string_view author, std::string_view handle) {
        return Author(author, handle);
    }
    int32_t Count(int32_t author) { return MemberOf(author); }
    // The authors in order of first appearance, with their handles.
    const AuthorTable& Authors() const { return authors_; }
    // The member an author counts for, or -1 when none of its messages was counted.
    int32_t MemberOfAuthor(size_t author) const {
        return author < memberOf_.size() ? memberOf_[author] : -1;
    }
    size_t Members() const { return ids_.size(); }
    const std::string& MemberId(size_t member) const { return ids_[member]; }
    // The member's handle (Shift-JIS) as the statistics end with it.
    const std::string& MemberHandle(size_t member) const { return handles_[member]; }

    // Finishes the statistics: the replies that waited, then the remaining passes of the log run.
    LogRunResult Build(MemberList& members, ArticleList& articles,
                       std::vector<ImportIdentity>& identities);

private:
    // A reply whose parent was not among the messages before it.
    struct Waiting {
        int32_t index;
        int32_t author;
        int32_t size;
        uint32_t parentOff; // in waiting_
        uint32_t parentLen;
    };
    // Keys are kept in the arena behind their message index and length, so that a lookup reads
    // the table slot and the key alone.
    struct KeyHead {
        int32_t index;
        uint32_t length;
    };
    // The number of a source identity, numbering a new one.
    int32_t Author(std::string_view author, std::string_view handle);
    // The member a source identity's message counts for: a new member gets its member ID and
    // handle here, in order of first appearance of a message taken, so that messages added at
    // the end change no earlier ID. Identities an alias joins are one member.
    int32_t MemberOf(int32_t author);
    // A message whose parent comes later among the records replayed, or never (parent -1).
    struct Deferred {
        int32_t index;
        int32_t member;
        int32_t size;
        int32_t parent;
    };
    // Takes one message of the records (into the statistics, when within the period).
    void Replay(const ImportRecords& records, size_t i, std::vector<int32_t>& placed);
    // Keeps a message in the records instead of the statistics.
    // Keeps a message in the records; adjacent tells that it comments on the message before it
    // in the file, record previous. Returns its record's index.
    int32_t Record(std::string_view key, uint64_t keyHash, bool hasParent, std::string_view parent,
                   uint64_t parentHash, int32_t author, uint64_t size, int64_t time, bool adjacent,
                   int32_t previous);
    // The slot of a key in the table, put there for message index when it is new.
    size_t KeepKey(std::string_view key, uint64_t keyHash, int32_t index);
    // Counts a message of the period; throws when the totals would not fit 32 bits.
    int32_t Counted(uint64_t size, const Place& where);
    // What a message tells besides its key, parent, author and size.
    struct Said {
        int64_t time = Message::kNoTime;
        std::string_view channel;
        // A message of a dump given to a taker with its numbered key written as a text key:
        // never a reply by adjacency, and no message before it for one.
        bool numbered = false;
    };
    // Counts one message about to be taken: its index, or -1 when its channel is not read.
    int32_t Count(uint64_t size, const Said& said, const Place& where);
    // Takes one message whose author is numbered already.
    void Take(std::string_view key, uint64_t keyHash, bool hasParent, std::string_view parent,
              uint64_t parentHash, int32_t author, uint64_t size, const Said& said,
              const Place& where);
    // The message taken last in the file, for the adjacent reply rule.
    struct Previous {
        bool any = false;   // a message came before in the file
        int32_t index = -1; // its index, -1 when it is outside the period
        int32_t author = -1;
        int64_t time = Message::kNoTime;
    };
    // Whether a message of that author and time comments on the previous one by adjacency.
    bool Adjacent(const Previous& previous, int32_t author, int64_t time) const;
    // Hands one message to pass 1; parent is the index of the message it answers, or -1.
    void Pass1(int32_t index, int32_t author, int32_t size, bool hasParent, int32_t parent);
    std::string_view At(uint32_t off, uint32_t len) const { return {arena_.data() + off, len}; }
    KeyHead HeadAt(uint32_t off) const {
        KeyHead head{};
        std::memcpy(&head, arena_.data() + off, sizeof head);
        return head;
    }
    size_t Home(uint32_t tag) const;
    // The slot holding the key, or the empty slot where it belongs.
    size_t Probe(std::string_view key, uint64_t hash) const;
    int32_t FindKey(std::string_view key, uint64_t hash) const; // message index, or -1
    void Grow();
    void Progress(int value);

    // Whether a message of that channel is read (ImportOptions::Channels), counting it among
    // the channels seen.
    bool Wanted(std::string_view channel);
    // Notes that an author wrote in a channel, for ImportIdentity::Channels.
    void WroteIn(int32_t author, std::string_view channel);
    // The channels an author wrote in, sorted, from the channel numbers noted for each author
    // (or from the records replayed).
    std::vector<std::string> ChannelsOf(size_t author,
                                        const std::vector<std::vector<int32_t>>& numbers) const;

    // A key as stored in a space other than the first: the space's prefix, then the key.
    std::string_view Scoped(std::string_view key, std::string& buf) const;

    const LogRunHooks& hooks_;
    MessageTaker* taker_ = nullptr;
    ImportReport* report_ = nullptr;
    std::string file_;
    bool strict_ = false;
    size_t fileFirst_ = 0; // count_ when the file's reading started
    uint64_t offsetBase_ = 0;
    size_t fileSize_;
    std::string space_;      // the prefix of the current key space, empty for the first
    TextMap<bool> channels_; // the channels read, when only some are
    TextMap<uint64_t> channelsSeen_;
    // The channel of the message before, which most messages share.
    std::string seenChannel_;
    uint64_t* seenChannelCount_ = nullptr;
    bool seenChannelRead_ = true;
    ReplyRule replies_;
    Previous previous_;
    std::string scopedKey_, scopedParent_;
    uint64_t progressBase_ = 0;
    uint64_t progressSpan_ = 0;
    uint64_t progressLength_ = 0;
    int shown_ = -1;
    size_t count_ = 0;
    LargeText arena_;
    // Open addressing: the arena offset of the key's head plus one (0 for an empty slot) and the
    // high bits of the key's hash, compared before the key itself.
    struct Slot {
        uint32_t ref;
        uint32_t tag;
    };
    std::vector<Slot, LargeAllocator<Slot>> table_;
    int shift_ = 32; // 32 less the bits of the table's size
    size_t keys_ = 0;
    uint64_t totalSize_ = 0;
    AuthorTable authors_;
    std::vector<int32_t> memberOf_;    // by author number, -1 before its first message taken
    TextMap<int32_t> memberNamed_;     // by canonical identity, when aliases are given
    std::vector<std::string> ids_;     // member IDs by member number
    std::vector<std::string> handles_; // Shift-JIS handles by member number
    veldramor::Period period_;
    const AliasTable* aliases_ = nullptr;
    ImportRecords* records_ = nullptr; // where the records go when the run completes, or null
    ImportRecords kept_;
    const ImportRecords* replayed_ = nullptr; // the records replayed, or null
    std::vector<Deferred> deferred_;
    size_t seen_ = 0;
    uint64_t outside_ = 0;
    std::vector<int32_t> renamed_; // authors given another handle after their messages
    // The channels by number, each author's last one, and the pairs of author and channel
    // number (author in the high half) seen.
    TextMap<int32_t> channelNumbers_;
    std::vector<std::string> channelNames_;
    std::string lastChannel_;
    int32_t lastChannelNumber_ = -1;
    std::vector<int32_t> authorLastChannel_;
    std::unordered_set<uint64_t> authorChannels_;
    std::unordered_set<uint64_t> taken_; // the member IDs given, as keys
    std::vector<Waiting> waiting_;
    std::string waitingText_; // the parents' keys of the waiting replies
    // Messages with numbered keys, and those of their replies whose parents had not come.
    struct NumberedWaiting {
        int32_t index;
        int32_t author;
        int32_t size;
        uint32_t parentLow, parentHigh; // 20 bytes, no padding
    };
    NumberedKeys numbered_;
    std::vector<NumberedWaiting> numberedWaiting_;
    // Handles given by side files: for authors yet to come, and for authors numbered before.
    TextMap<std::string> givenHandles_;
    MemberList members_;
    ArticleList articles_;
    StatisticsBuilder stats_;
};

// Notes an issue of the message at where (which starts at offset in the file) in the sink, or in
// the batch of a piece whose messages where counts from 1.
template <typename Out>
void NoteIssue(Out& sink, ImportIssue issue, const Place& where, uint64_t offset,
               std::string_view why) {
    if constexpr (std::is_same_v<Out, MessageBatch>) {
        sink.Note(issue, where.number, offset, why);
    } else {
        sink.Note(issue, where, offset, why);
    }
}

// Whether a strict import reads into out: a batch never knows (its piece is read again by the
// sink's reader when it noted an issue that fails a strict import).
template <typename Out> bool StrictSink(const Out& sink) {
    if constexpr (std::is_same_v<Out, MessageBatch>) {
        return false;
    } else {
        return sink.Strict();
    }
}

// A piece of a file, [begin, end), that starts where a message starts.
struct Piece {
    size_t begin;
    size_t end;
};
// Reads one piece into a batch; false when the piece cannot be read as it stands (it holds an
// error, or its start was a wrong guess), so that the caller reads on from there itself.
using PieceReader = std::function<bool(const Piece&, MessageBatch&)>;

// Reads the pieces on worker threads (each with a reader of its own) and hands their messages to
// the sink in file order, releasing the file behind them. Returns the number of pieces taken:
// fewer than all when the import was aborted or a piece could not be read; messages counts the
// messages taken.
size_t ReadPieces(const std::vector<Piece>& pieces, int threads,
                  const std::function<PieceReader()>& makeReader, MappedFile& file,
                  MessageSink& sink, const char* unit, size_t& messages);

// How many readers work at once when the options leave it open: the machine's processors.
int ReaderThreads(int asked);

// The readers: each walks the file and hands every message to the sink; they throw ImportError
// naming the message or line at fault, and return early when the sink reports an abort.
// The mail and chat readers read pieces of pieceBytes on that many threads; with one thread, or
// a file of one piece, they read it as one.
// Where the last message of a stretch of a mail archive starts: the last "From " line that
// separates two messages and whose whole line the stretch holds, or npos.
// Separators before from are not looked for.
size_t MboxLastSeparator(std::string_view text, size_t from = 0);
// hiddenAddresses reads a Mailman 2 ("pipermail") text archive, whose addresses are written
// "user at example.org" on the separator line and in From:.
void ReadMbox(MappedFile& file, MessageSink& sink, int threads, size_t pieceBytes,
              bool hiddenAddresses = false);
// Whether the first line of a text is the separator line of a pipermail archive: "From ", an
// address with " at " for its '@', and a date.
bool PipermailSeparator(std::string_view text);
void ReadChat(MappedFile& file, MessageSink& sink, int threads, size_t pieceBytes);
void ReadDat(MappedFile& file, MessageSink& sink);
// The text of WhatsApp's "Export chat" (either platform's styles) and LINE's talk history.
void ReadWhatsApp(MappedFile& file, MessageSink& sink);
void ReadLine(MappedFile& file, MessageSink& sink);
// Whether a line starts a message or system line of a WhatsApp export ("31/01/2024, 10:00 - ",
// "[1/31/24, 10:00:00 AM] ", with the marks of real exports).
bool WhatsAppLine(std::string_view line);
// Whether a line is the first line of a LINE talk history ("[LINE] ...").
bool LineTalkHeader(std::string_view line);
// A Telegram Desktop export (result.json) of one chat or of a whole account.
void ReadTelegram(MappedFile& file, MessageSink& sink);
// Whether the first bytes of a JSON export are a Telegram export's: an account's sections, or a
// chat's type with its name or id before its messages.
bool TelegramHead(std::string_view head);
// Seconds since 1970 of a Telegram export's "date", "2024-01-31T09:15:02", taken as UTC (the
// export does not name the zone of the machine that wrote it); false for any other text.
bool TelegramLocalDate(std::string_view text, int64_t& time);
// The whole seconds since 1970 of a Slack "ts", "1706692502.000200"; false for another text.
bool SlackTsSeconds(std::string_view ts, int64_t& time);
// The handles of a Slack workspace's users (UTF-8) by user id, from its users.json.
using SlackUsers = TextMap<std::string>;
// Reads the users of a users.json into users; the authors the sink has taken already are given
// their handles there. A list that is not JSON is damage: noted (strict: ImportError), and the
// users keep their ids for handles.
void ReadSlackUsers(std::string_view text, SlackUsers& users, MessageSink& sink);
// Reads one day file of a Slack channel (a JSON array of messages) as messages of that channel;
// users (may be null) gives the handles.
void ReadSlackDay(MappedFile& file, MessageSink& sink, std::string_view channel,
                  const SlackUsers* users);
// Whether a path names a day file of a Slack export, "YYYY-MM-DD.json".
bool SlackDayName(std::string_view path);
// The channel of a day file: the name of the folder it is in (empty for none).
std::string_view SlackChannelOf(std::string_view path);
// Whether the first bytes are a JSON array whose first object has a "ts" (a Slack day file).
bool SlackHead(std::string_view head);
// columns: the --csv-columns override ("id=COL,author=COL,..."), or empty.
void ReadCsv(MappedFile& file, MessageSink& sink, std::string_view columns);
class ByteSource;
// Dumps read as a stream: NDJSON of a forum's comments and submissions, and the XML tables of
// a question-and-answer site. ahead: the first bytes, read from the source already. site tells
// the sites of one run apart, whose post numbers are their own.
void ReadReddit(MappedFile& file, MessageSink& sink);
void ReadReddit(ByteSource& source, std::string_view ahead, MessageSink& sink);
void ReadSiteDump(MappedFile& file, MessageSink& sink, uint64_t site);
void ReadSiteDump(ByteSource& source, std::string_view ahead, MessageSink& sink, uint64_t site);
// Whether a line is one of a forum dump: a JSON object with an author, a created_utc and a
// subreddit.
bool RedditLine(std::string_view line);
// Whether the first element of an XML text is the root of a site dump's posts, comments or
// users table.
bool SiteDumpRoot(std::string_view head);
// Reads a text in a format other than the forum log into the sink with that format's reader.
void ReadText(InputFormat format, MappedFile& file, MessageSink& sink,
              const ImportOptions& options);
// Whether the first line of a text is a CSV header whose columns give every needed role.
bool CsvHeaderHasRoles(std::string_view text);
// Whether a text begins as a table: a header row of two or more columns, then two or more rows
// of as many fields (CSV whose names may give no roles).
bool CsvLooksTabular(std::string_view text);

// Text helpers shared by the readers.
using ::veldramor::IsValidUtf8;
using ::veldramor::SjisToUtf8;
// Removes a UTF-8 byte order mark.
std::string_view SkipBom(std::string_view text);

// An import run into lists built aside, as a run over one file and one over several share it.
// read(report, members, articles, identities) fills the lists and says how the run ended; only a
// completed run replaces the caller's members, articles and identities. A file that cannot be
// imported fails the run with error set to errorPrefix and what was wrong, memory running out with
// "out of memory while reading " and whatIsRead. The report goes to report however the run ends.
template <typename Read>
LogRunResult RunAside(MemberList& members, ArticleList& articles,
                      std::vector<ImportIdentity>& identities, ImportReport* report,
                      std::string* error, const std::string& errorPrefix,
                      const std::string& whatIsRead, Read&& read) {
    MemberList newMembers;
    ArticleList newArticles;
    std::vector<ImportIdentity> newIdentities;
    ImportReport noted;
    LogRunResult result = LogRunResult::Failed;
    try {
        result = read(noted, newMembers, newArticles, newIdentities);
    } catch (const ImportError& e) {
        if (error != nullptr) {
            *error = errorPrefix + e.what();
        }
        result = LogRunResult::Failed;
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = "out of memory while reading " + whatIsRead;
        }
        result = LogRunResult::Failed;
    }
    if (report != nullptr) {
        *report = std::move(noted);
    }
    if (result == LogRunResult::Completed) {
        members.swap(newMembers);
        articles.swap(newArticles);
        identities.swap(newIdentities);
    }
    return result;
}

} // namespace veldramor::import
