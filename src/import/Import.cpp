/*
 * Chooses an import format from a file's first bytes, maps the file read-only and hands it to that
 * format's reader, which passes messages to a MessageSink. MappedFile takes a slot in a
 * process-wide table that a SIGBUS handler consults, so a file cut short while mapped reads as
 * zeros and Verify then refuses the whole import. The sink gives each author a member with a
 * synthetic ID and a Shift-JIS handle, links replies through an open-addressed table of message
 * keys kept in an arena, and feeds each article to the statistics' first pass; replies whose
 * parents come later wait until Build, which resolves them before the later passes. With records
 * asked for, every message is kept as a MessageRecord, so RefilterImport can replay them under
 * another period without the file. ReadPieces lets worker threads read pieces of a file into
 * MessageBatch objects that the sink takes strictly in file order.
 */
#include "import/Import.h"

#include "import/ImportSink.h"
#include "log/ForumLog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace veldramor {

namespace {

// InputFormatName indexes this table by the enum's value and InputFormatFromName casts an index
// back, so position i must name the InputFormat whose value is i.
constexpr std::array<std::string_view, 12> kFormatNames{
    "log",      "mbox", "chat",     "dat",   "csv",    "pipermail",
    "whatsapp", "line", "telegram", "slack", "reddit", "stackexchange"};
// Detection looks at most at these 64 KiB, apart from a long first line that is read on for its
// separators.
constexpr size_t kHeadBytes = size_t{64} << 10;
constexpr size_t kMaxLineBytes = size_t{32} << 20; // how far detection reads for a first line
// The largest Shift-JIS handle HandleToSjis returns, in bytes.
constexpr size_t kHandleBytes = 16;
constexpr std::string_view kMissingSjis = "\x81\x48"; // "？"

// FNV-1a over the bytes, then a final mix: the same on every machine and run.
uint64_t StableHash(std::string_view text, uint64_t salt) {
    // The salt is folded into the start value, so each salt gives SyntheticId another, unrelated
    // hash of the same identity.
    uint64_t h = 0xcbf29ce484222325ull ^ salt;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    // The final shifts and multiply spread the high bits into the low ones, which SyntheticId
    // reads first through its remainders.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Whether the head holds an article the forum log reader accepts: the text from a header line to
// the next one (or to the end of the head) gives fields.
bool ReadsAsForumLog(std::string_view head) {
    std::vector<size_t> starts; // line starts of the header lines
    size_t pos = 0;
    while (pos < head.size()) {
        size_t end = head.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = head.size();
        }
        std::string_view line = head.substr(pos, end - pos);
        // A trailing '\r' is dropped so that files with CRLF line ends are judged like the rest.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (IsHeaderLine(line)) {
            starts.push_back(pos);
        }
        pos = last ? head.size() : end + 1;
    }
    // Each header line's text runs to the next header line or the head's end; one text that
    // ExtractFields accepts is enough.
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : head.size();
        ArticleFields fields;
        if (ExtractFields(head.substr(starts[i], end - starts[i]), fields)) {
            return true;
        }
    }
    return false;
}

// The search resumes one byte past each match, so overlapping matches of a repeating pattern each
// count; the "<>" it is used for never overlaps itself.
size_t Count(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) {
        ++n;
    }
    return n;
}

// Reads the messages of an import into the sink.
void Read(InputFormat format, import::MappedFile& file, import::MessageSink& sink,
          const ImportOptions& options) {
    // Mbox, pipermail and chat read in pieces on reader threads; every other reader runs on the
    // calling thread.
    switch (format) {
    case InputFormat::Mbox:
        import::ReadMbox(file, sink, import::ReaderThreads(options.Threads), options.PieceBytes);
        break;
    // Pipermail takes the mbox reader with its last argument set.
    case InputFormat::Pipermail:
        import::ReadMbox(file, sink, import::ReaderThreads(options.Threads), options.PieceBytes,
                         true);
        break;
    case InputFormat::Chat:
        import::ReadChat(file, sink, import::ReaderThreads(options.Threads), options.PieceBytes);
        break;
    case InputFormat::Dat:
        import::ReadDat(file, sink);
        break;
    case InputFormat::Csv:
        import::ReadCsv(file, sink, options.CsvColumns);
        break;
    case InputFormat::WhatsApp:
        import::ReadWhatsApp(file, sink);
        break;
    case InputFormat::Line:
        import::ReadLine(file, sink);
        break;
    case InputFormat::Telegram:
        import::ReadTelegram(file, sink);
        break;
    case InputFormat::Slack:
        // A day file without its export: no channel folder, no list of users.
        import::ReadSlackDay(file, sink, {}, nullptr);
        break;
    case InputFormat::Reddit:
        import::ReadReddit(file, sink);
        break;
    case InputFormat::StackExchange:
        import::ReadSiteDump(file, sink, 0);
        break;
    // A forum log reaching the import reader always throws: it is refused here, not read.
    case InputFormat::Log:
        throw ImportError("a forum log is not imported");
    }
}

} // namespace

// WhatsApp and LINE default to replies by adjacency, every other format to replies through linked
// keys.
ReplyRule DefaultReplyRule(InputFormat format) {
    return format == InputFormat::WhatsApp || format == InputFormat::Line ? ReplyRule::Adjacent()
                                                                          : ReplyRule::Links();
}

// A rule given in the options always wins over the format's default.
ReplyRule ReplyRuleFor(const ImportOptions& options, InputFormat format) {
    return options.ReplyRule.value_or(DefaultReplyRule(format));
}

std::string_view InputFormatName(InputFormat format) {
    return kFormatNames[static_cast<size_t>(format)];
}

// The match is exact and case-sensitive: "MBOX" gives nullopt.
std::optional<InputFormat> InputFormatFromName(std::string_view name) {
    for (size_t i = 0; i < kFormatNames.size(); ++i) {
        if (kFormatNames[i] == name) {
            return static_cast<InputFormat>(i);
        }
    }
    return std::nullopt;
}

namespace {

// Why a text in UTF-16 is refused, or empty for another text. Without a byte order mark, UTF-16
// of mostly ASCII characters (names, keys, punctuation) has a zero byte in every other place.
std::string Utf16Refusal(std::string_view head) {
    // A mark in either byte order refuses the file at once, before any counting.
    const std::string_view bom = head.substr(0, 2);
    if (bom == "\xFF\xFE" || bom == "\xFE\xFF") {
        return "the file is UTF-16 text (with a byte order mark), which is not read: save it as "
               "UTF-8 to import it";
    }
    // Up to 1024 bytes, cut down to an even count so that bytes pair up: a head of 1001 bytes
    // gives 1000.
    const size_t n = std::min<size_t>(head.size(), 1024) & ~size_t{1};
    // Fewer than 16 bytes say too little to judge, so no refusal.
    if (n < 16) {
        return {};
    }
    size_t zeros[2] = {};
    for (size_t i = 0; i < n; ++i) {
        zeros[i % 2] += head[i] == '\0' ? 1 : 0;
    }
    // One parity must hold no zero byte while the other holds at least n/8 of them: for n 1024,
    // 128 or more of its 512 bytes.
    for (size_t k = 0; k < 2; ++k) {
        if (zeros[1 - k] == 0 && zeros[k] * 4 >= n / 2) {
            return "the file is UTF-16 text (without a byte order mark), which is not read: save "
                   "it as UTF-8 to import it";
        }
    }
    return {};
}

// The detection of a file by its first bytes; firstLineSeparators counts the "<>" of its first
// line, which may go on past them.
InputDetection DetectOf(std::string_view head, size_t firstLineSeparators) {
    InputDetection d;
    d.Recognised = true;
    // The forum log is tried first, on the raw head, so a log is never refused as UTF-16 or taken
    // for another format.
    if (ReadsAsForumLog(head.substr(0, kHeadBytes))) {
        d.Format = InputFormat::Log;
        return d;
    }
    d.Refusal = Utf16Refusal(head);
    if (!d.Refusal.empty()) {
        d.Recognised = false;
        return d;
    }
    // Later tests see the text after a byte order mark; line is its first line, or the whole head
    // when no newline is in it.
    const std::string_view text = import::SkipBom(head);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const std::string_view line = text.substr(0, text.find('\n'));
    // The tests run in this order and the first that holds decides, so a file beginning "From " is
    // mail whatever follows.
    if (text.substr(0, 5) == "From ") {
        // A Mailman 2 archive hides the '@' of its addresses: "From user at example.org  ...".
        d.Format = import::PipermailSeparator(line) ? InputFormat::Pipermail : InputFormat::Mbox;
    } else if (import::RedditLine(line)) {
        d.Format = InputFormat::Reddit;
    } else if (import::SiteDumpRoot(text.substr(0, kHeadBytes))) {
        d.Format = InputFormat::StackExchange;
    } else if (first != std::string_view::npos && text[first] == '{') {
        d.Format = import::TelegramHead(text) ? InputFormat::Telegram : InputFormat::Chat;
    } else if (first != std::string_view::npos && text[first] == '[' && import::SlackHead(text)) {
        d.Format = InputFormat::Slack;
    } else if (import::LineTalkHeader(line)) {
        d.Format = InputFormat::Line;
    } else if (import::WhatsAppLine(line)) {
        d.Format = InputFormat::WhatsApp;
    } else if (std::max(Count(line, "<>"), firstLineSeparators) >= 4) {
        d.Format = InputFormat::Dat;
    } else if (import::CsvHeaderHasRoles(line) ||
               import::CsvLooksTabular(text.substr(0, kHeadBytes))) {
        // A table whose names give no roles is still CSV: its reading names the columns.
        d.Format = InputFormat::Csv;
    } else {
        // Nothing matched: the file is read as a log but marked unrecognised, which
        // NothingFoundMessage then explains.
        d.Format = InputFormat::Log;
        d.Recognised = false;
        if (text.substr(0, kHeadBytes).find('\0') != std::string_view::npos) {
            d.Note = "it holds zero bytes, as binary data does";
        }
    }
    return d;
}

} // namespace

// A head in memory has no rest to read on, so a first line longer than the head is judged only by
// what it holds.
InputDetection DetectInputOf(std::string_view head) {
    return DetectOf(head, 0);
}

InputFormat DetectInputFormatOf(std::string_view head) {
    return DetectInputOf(head).Format;
}

namespace {

// Reads up to size bytes; fewer at the end of the file.
size_t ReadUpTo(int fd, char* data, size_t size) {
    // Interrupted reads are retried; end of file or any other failure ends the loop with the bytes
    // read so far, and no error is raised.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got;
}

} // namespace

InputDetection DetectInput(const std::string& path) {
    // Without waiting: a FIFO or a device is not read at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw ImportError("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    // A FIFO, directory or device is refused before a byte is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ImportError("cannot read " + path + ": not a regular file");
    }
    std::string head(kHeadBytes, '\0');
    // head shrinks to what was read, so a file shorter than 64 KiB gives a shorter head.
    head.resize(ReadUpTo(fd, head.data(), head.size()));
    // A first line longer than the head (a thread file's first post may be) is read on, as far
    // as a post may be long, for the separators of its fields; only their count is kept.
    size_t separators = 0;
    // Only a full head with no newline in it has its first line read on.
    if (head.size() == kHeadBytes && head.find('\n') == std::string::npos) {
        separators = Count(head, "<>");
        std::string block(kHeadBytes, '\0');
        // A "<>" split between two blocks is counted through the last byte of the block before:
        // '<' there and '>' first here count one.
        char last = head.back();
        // Reading stops after 32 MiB or once four separators are found, which is all DetectOf
        // needs to decide.
        for (size_t read = head.size(); read < kMaxLineBytes && separators < 4;) {
            const size_t n = ReadUpTo(fd, block.data(), block.size());
            std::string_view more(block.data(), n);
            const size_t feed = more.find('\n');
            more = more.substr(0, feed);
            separators += Count(more, "<>") + (last == '<' && more.substr(0, 1) == ">" ? 1 : 0);
            // A short read (end of file), a newline or an empty block ends the line; past this
            // test more is not empty, so more.back() exists.
            if (n < block.size() || feed != std::string_view::npos || more.empty()) {
                break;
            }
            last = more.back();
            read += n;
        }
    }
    ::close(fd);
    return DetectOf(head, separators);
}

InputFormat DetectInputFormat(const std::string& path) {
    return DetectInput(path).Format;
}

std::string NothingFoundMessage(const std::string& path, InputFormat format,
                                const InputDetection* detection) {
    // For an unrecognised detection the text reads like "no messages found in a.txt (read as log:
    // it reads as no mail archive, ...; it holds zero bytes, as binary data does)"; otherwise only
    // the format is named.
    std::string text =
        "no messages found in " + path + " (read as " + std::string(InputFormatName(format));
    if (detection != nullptr && !detection->Recognised) {
        text += ": it reads as no mail archive, chat export, thread file or CSV either";
        if (!detection->Note.empty()) {
            text += "; " + detection->Note;
        }
    }
    return text + ")";
}

namespace {

// The member ID of an identity, the first of its salted hashes that take(key) accepts as not
// given before.
template <typename Take> std::string SyntheticId(std::string_view identity, Take&& take) {
    // Salts are tried from 0 up until take accepts a key, so an identity whose first ID is already
    // taken moves on to its next; there are 26³ × 10⁵ = 1,757,600,000 possible IDs.
    for (uint64_t salt = 0;; ++salt) {
        uint64_t h = StableHash(identity, salt);
        std::string id(8, '0');
        for (size_t i = 0; i < 3; ++i) {
            // Three capital letters come from the low remainders of h, then five digits from h mod
            // 100000, written from the last place back, so every ID is three letters and five
            // digits.
            id[i] = static_cast<char>('A' + h % 26);
            h /= 26;
        }
        uint32_t digits = static_cast<uint32_t>(h % 100000);
        for (size_t i = 8; i-- > 3;) {
            id[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        uint64_t key = 0;
        // The eight ID bytes, as they lie in memory, make the key that take checks for reuse.
        std::memcpy(&key, id.data(), 8);
        if (take(key)) {
            return id;
        }
    }
}

} // namespace

std::string SyntheticMemberId(std::string_view identity, std::vector<uint64_t>& taken) {
    return SyntheticId(identity, [&](uint64_t key) {
        // taken stays sorted: a key not yet present is inserted at its lower bound and accepted,
        // one present is refused; each insert moves the entries after it.
        const auto at = std::lower_bound(taken.begin(), taken.end(), key);
        if (at == taken.end() || *at != key) {
            taken.insert(at, key);
            return true;
        }
        return false;
    });
}

std::string HandleToSjis(std::string_view utf8) {
    // Most handles of large imports are ASCII, which reads the same in Shift-JIS.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        // ASCII is cut at 16 bytes and control bytes (below 0x20, and 0x7F) become spaces; no
        // converter is opened.
        std::string out(utf8.substr(0, kHandleBytes));
        for (char& c : out) {
            if (c < 0x20 || c == 0x7F) {
                c = ' ';
            }
        }
        return out;
    }
    // The converter may fail to open; each non-ASCII character then becomes the missing-character
    // mark.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte: 0xxxxxxx one, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; any other lead byte gives 0 and counts as damage.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::string piece;
        // A bad or cut sequence becomes one mark and consumes its lead byte with the continuation
        // bytes after it, so one damaged character never gives several marks.
        if (len == 0 || i + len > utf8.size() || !import::IsValidUtf8(utf8.substr(i, len))) {
            piece = kMissingSjis;
            len = 1;
            // Skip the continuation bytes of the damaged sequence with it.
            while (i + len < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80) {
                ++len;
            }
        } else if (len == 1) {
            // Control bytes become spaces here too, as on the ASCII path.
            piece.assign(1, c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
        } else if (cd == reinterpret_cast<iconv_t>(-1)) {
            piece = kMissingSjis;
        } else {
            char buf[8];
            // iconv takes its input as char** though it only reads through it.
            char* src = const_cast<char*>(utf8.data() + i);
            size_t srcLeft = len;
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) ||
                srcLeft != 0) {
                // A failed conversion resets the converter's state before the mark stands in for
                // the character, so the next character starts clean.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                piece = kMissingSjis;
            } else {
                piece.assign(buf, static_cast<size_t>(dst - buf));
            }
        }
        // A piece that would pass 16 bytes ends the handle before it, so a two-byte character is
        // never cut: 15 bytes plus 2 stop at 15.
        if (out.size() + piece.size() > kHandleBytes) {
            break;
        }
        out += piece;
        i += len;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
    }
    return out;
}

LogRunResult RunImport(const std::string& path, InputFormat format, MemberList& members,
                       ArticleList& articles, std::vector<ImportIdentity>& identities,
                       const LogRunHooks& hooks, std::string* error, const ImportOptions& options,
                       ImportReport* report) {
    if (format == InputFormat::Slack) {
        // A day file's channel is the folder it is in: the run over inputs knows paths.
        return RunImports({path}, format, members, articles, identities, hooks, error, options,
                          nullptr, report);
    }
    return import::RunAside(members, articles, identities, report, error, path + ": ", path,
                            [&](ImportReport& noted, MemberList& newMembers,
                                ArticleList& newArticles,
                                std::vector<ImportIdentity>& newIdentities) {
                                import::MappedFile file(path);
                                import::MessageSink sink(hooks, file.Text().size());
                                // SetReport comes before SetReplyRule, which writes the rule into
                                // the report only when a report is set.
                                sink.SetReport(&noted, path, options.Strict);
                                sink.SetOptions(options);
                                sink.SetReplyRule(ReplyRuleFor(options, format));
                                // Read runs inside file.Verified; message count and channels are
                                // noted even when the sink was aborted.
                                file.Verified([&] { Read(format, file, sink, options); });
                                noted.Messages += sink.Count();
                                noted.Channels = sink.ChannelsSeen();
                                if (sink.Aborted()) {
                                    return LogRunResult::Aborted;
                                }
                                return sink.Build(newMembers, newArticles, newIdentities);
                            });
}

LogRunResult RefilterImport(const ImportRecords& records, const Period& period,
                            const AliasTable& aliases, MemberList& members, ArticleList& articles,
                            std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                            std::string* error, ImportReport* report) {
    // Only period and aliases are set on a default ImportOptions, so channels and records take its
    // defaults.
    ImportOptions options;
    options.Period = period;
    options.Aliases = aliases;
    return import::RunAside(members, articles, identities, report, error, "", "the messages kept",
                            [&](ImportReport& noted, MemberList& newMembers,
                                ArticleList& newArticles,
                                std::vector<ImportIdentity>& newIdentities) {
                                import::MessageSink sink(hooks, 0);
                                // No file: the sink was made with size 0, so Continue shows no
                                // progress, and the report names no file.
                                sink.SetReport(&noted, "", false);
                                sink.SetOptions(options);
                                sink.Replay(records);
                                // Messages is set here, not added to as in a file import.
                                noted.Messages = sink.Count();
                                if (sink.Aborted()) {
                                    return LogRunResult::Aborted;
                                }
                                return sink.Build(newMembers, newArticles, newIdentities);
                            });
}

namespace import {

void ReadText(InputFormat format, MappedFile& file, MessageSink& sink,
              const ImportOptions& options) {
    Read(format, file, sink, options);
}

namespace {

// The mappings guarded against SIGBUS, read by the handler without a lock: a slot is filled end
// first and begin last, and emptied begin first; a slot with begin 0 is free.
struct BusGuard {
    // begin 0 marks a free slot, which the handler skips.
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
// At most 256 files can be mapped at once; TakeBusGuard throws for the next one.
constexpr int kBusGuards = 256;
std::array<BusGuard, kBusGuards> busGuards;
std::mutex busGuardsMutex; // taking and giving back slots
// The action in place before this handler, to which a signal outside every guarded range is
// passed.
struct sigaction previousBusAction {};
// Set once with the handler; it clears the offset within a page, so with 4096-byte pages the low
// 12 bits go.
uintptr_t busPageMask = 0;

void OnBusError(int signal, siginfo_t* info, void* context) {
    // mmap may set errno, and the interrupted code must find it as it was.
    const int savedErrno = errno;
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (BusGuard& g : busGuards) {
        const uintptr_t begin = g.begin.load(std::memory_order_acquire);
        const uintptr_t end = g.end.load(std::memory_order_acquire);
        // Slots are read without the lock; a begin of 0 or an address outside [begin, end) skips
        // the slot.
        if (begin == 0 || at < begin || at >= end) {
            continue;
        }
        // Zeros in place of the file from the lost page to the end of the mapping; the touch is
        // made again and reads them.
        const uintptr_t page = at & busPageMask;
        // Anonymous pages laid with MAP_FIXED over the rest of the mapping hold zeros; returning
        // makes the interrupted read run again on them, and lost makes Verify refuse the file. If
        // mmap fails, the loop ends and the previous action takes the signal.
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.lost.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
        break;
    }
    // Not a guarded page: whatever the signal did before the handler was there.
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 &&
        previousBusAction.sa_sigaction != nullptr) {
        // A previous SA_SIGINFO handler takes all three arguments and a plain one only the signal;
        // with default or ignore, SIGBUS is reset to its default action and raised again.
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previousBusAction.sa_handler != SIG_DFL &&
        previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

int TakeBusGuard(const char* data, size_t size) {
    static std::once_flag installed;
    // The handler is installed once per process, on first use, saving the action it replaces;
    // SA_ONSTACK lets it run on an alternate signal stack when the thread has one.
    std::call_once(installed, [] {
        busPageMask = ~(static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
    std::lock_guard lock(busGuardsMutex);
    for (int i = 0; i < kBusGuards; ++i) {
        BusGuard& g = busGuards[static_cast<size_t>(i)];
        // Free slots are found under the mutex; lost is cleared and end stored before begin, so a
        // handler that sees the new begin also sees its end.
        if (g.begin.load(std::memory_order_relaxed) == 0) {
            g.lost.store(false, std::memory_order_relaxed);
            g.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
            g.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
            return i;
        }
    }
    throw ImportError("cannot read the file: too many files are being read at once");
}

void GiveBackBusGuard(int slot) {
    std::lock_guard lock(busGuardsMutex);
    BusGuard& g = busGuards[static_cast<size_t>(slot)];
    // begin goes to 0 first, so from then on the handler skips the slot whatever end holds.
    g.begin.store(0, std::memory_order_release);
    g.end.store(0, std::memory_order_release);
}

// The modification time in nanoseconds, compared by Verify against the value taken when the file
// was opened.
int64_t ModifiedNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

MappedFile::MappedFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting; the fstat check then refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw ImportError(std::string("cannot open the file: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw ImportError("not a regular file");
    }
    // Size and modification time are kept for Verify; an empty file is not mapped and takes no
    // guard.
    size_ = static_cast<size_t>(st.st_size);
    modifiedNs_ = ModifiedNs(st);
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            ::close(fd_);
            throw ImportError(std::string("cannot read the file: ") + std::strerror(errno));
        }
        data_ = static_cast<const char*>(p);
        mapped_ = true;
        // A constructor that throws runs no destructor, so mapping and descriptor are released
        // here before the error goes on.
        try {
            guard_ = TakeBusGuard(data_, size_);
        } catch (const ImportError&) {
            ::munmap(p, size_);
            ::close(fd_);
            throw;
        }
        ::madvise(p, size_, MADV_SEQUENTIAL);
    }
}

// Wraps a text in memory: nothing is mapped and no guard is taken.
MappedFile::MappedFile(std::string_view text, const Origin& origin)
    : data_(text.data()), size_(text.size()), origin_(origin) {}

MappedFile::~MappedFile() {
    // The slot is freed before the range is unmapped, so no slot names addresses that no longer
    // belong to this file.
    if (guard_ >= 0) {
        GiveBackBusGuard(guard_);
    }
    if (mapped_) {
        ::munmap(const_cast<char*>(data_), size_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// A lost page is checked first, then size, then modification time; any of them refuses the whole
// import.
void MappedFile::Verify() const {
    if (fd_ < 0) {
        return; // a text in memory: nothing can change under it
    }
    if (guard_ >= 0 && busGuards[static_cast<size_t>(guard_)].lost.load()) {
        throw ImportError("the file was cut short while it was read, or a part of it could not "
                          "be read; nothing of it was taken");
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        throw ImportError(std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (static_cast<uint64_t>(st.st_size) != size_) {
        throw ImportError("the file changed while it was read (from " + std::to_string(size_) +
                          " to " + std::to_string(st.st_size) + " bytes); nothing of it was taken");
    }
    if (ModifiedNs(st) != modifiedNs_) {
        throw ImportError("the file changed while it was read; nothing of it was taken");
    }
}

void MappedFile::Release(size_t upTo) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // end is rounded down to a whole page, and pages up to it are dropped in steps of at least 8
    // MiB: with 4096-byte pages, upTo 10,000,000 gives 9,998,336, dropped at once from 0.
    const size_t end = std::min(upTo, size_) / page * page;
    // Only in large steps: each call costs a system call.
    if (mapped_ && end >= released_ + (size_t{8} << 20)) {
        ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
        // released_ only grows, so each page is dropped at most once here.
        released_ = end;
    }
}

void MappedFile::ReleaseFrom(size_t from) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // start is rounded down to a page; the pages from it to the end of the file are dropped from
    // memory and read from the file again when touched.
    const size_t start = std::min(from, size_) / page * page;
    if (mapped_ && start < size_) {
        ::madvise(const_cast<char*>(data_) + start, size_ - start, MADV_DONTNEED);
    }
}

void* AllocateLarge(size_t bytes) {
    constexpr size_t kHuge = size_t{2} << 20;
    // Below 2 MiB a plain allocation; from 2 MiB up, the size is rounded up to whole 2 MiB (3 MiB
    // gives 4 MiB), as aligned_alloc wants a multiple of the alignment, and marked for huge pages.
    if (bytes < kHuge) {
        return ::operator new(bytes);
    }
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* p = std::aligned_alloc(kHuge, rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ::madvise(p, rounded, MADV_HUGEPAGE); // only a hint: without it the pages are small
    return p;
}

void FreeLarge(void* p, size_t bytes) {
    // The same byte count as at allocation must be given, since it alone picks the matching
    // release.
    if (bytes < (size_t{2} << 20)) {
        ::operator delete(p);
    } else {
        std::free(p);
    }
}

namespace {

// Appends a text to an arena addressed by 32-bit offsets; returns its offset.
uint32_t AppendText(std::string& arena, std::string_view text) {
    // Offsets are 32-bit, so the arena may not grow past UINT32_MAX bytes.
    if (arena.size() + text.size() > UINT32_MAX) {
        throw ImportError("too many message IDs to keep");
    }
    const auto off = static_cast<uint32_t>(arena.size());
    arena.append(text);
    return off;
}

} // namespace

MessageSink::MessageSink(const LogRunHooks& hooks, size_t fileSize)
    : hooks_(hooks), fileSize_(fileSize), stats_(members_, articles_) {}

int32_t MessageSink::Author(std::string_view author, std::string_view handle) {
    // A handle given before the author appeared (GiveHandle) replaces the one the reader passes.
    if (givenHandles_.Size() != 0) {
        if (const std::string* given = givenHandles_.Find(author)) {
            handle = *given;
        }
    }
    const size_t before = authors_.Size();
    const int32_t number = authors_.Find(author, handle);
    // A growth of the author table marks an author met for the first time; only then is the taker
    // told.
    if (taker_ != nullptr && authors_.Size() != before) {
        taker_->Met(author, handle);
    }
    return number;
}

int32_t MessageSink::MemberOf(int32_t author) {
    const auto a = static_cast<size_t>(author);
    // memberOf_ grows to the author count, with -1 for no member yet; an author's member is found
    // once and then cached.
    if (a >= memberOf_.size()) {
        memberOf_.resize(authors_.Size(), -1);
    }
    if (memberOf_[a] >= 0) {
        return memberOf_[a];
    }
    // With a taker, the author's own number stands for its member, and the taker is told that it
    // counts.
    if (taker_ != nullptr) {
        // The sink the taker's events go to gives the members.
        memberOf_[a] = author;
        taker_->Counted(author);
        return author;
    }
    // A new member's number is the count of IDs so far, so ids_ and handles_ are both indexed by
    // member.
    const auto number = static_cast<int32_t>(ids_.size());
    std::string_view identity = authors_.Name(a);
    // With aliases, authors whose identities share a canonical name share one member: the first
    // creates it, later ones find it in memberNamed_.
    if (aliases_ != nullptr && !aliases_->Empty()) {
        identity = aliases_->Canonical(identity);
        if (const int32_t* found = memberNamed_.Find(identity)) {
            memberOf_[a] = *found;
            return *found;
        }
        memberNamed_.Insert(identity, number);
    }
    // A set, not a sorted list: a dump has millions of authors.
    ids_.push_back(SyntheticId(identity, [&](uint64_t key) { return taken_.insert(key).second; }));
    // The handle is the author's current one, in Shift-JIS, cut to 16 bytes.
    handles_.push_back(HandleToSjis(authors_.Handle(a)));
    memberOf_[a] = number;
    return number;
}

// shift_ keeps as many top bits of the tag as the table needs: 1024 slots give shift 22, and tag
// >> 22 lies in 0–1023.
size_t MessageSink::Home(uint32_t tag) const {
    return static_cast<size_t>(tag) >> shift_;
}

// Linear probing from the home slot returns the slot holding key or the first empty one; it ends
// because KeepKey keeps the table at most half full. ref is the arena offset plus one, so 0 marks
// empty, and the tag is compared before the key is read.
size_t MessageSink::Probe(std::string_view key, uint64_t hash) const {
    const size_t mask = table_.size() - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t slot = Home(tag);; slot = (slot + 1) & mask) {
        const Slot& s = table_[slot];
        if (s.ref == 0) {
            return slot;
        }
        if (s.tag == tag) {
            const KeyHead head = HeadAt(s.ref - 1);
            if (At(s.ref - 1 + sizeof(KeyHead), head.length) == key) {
                return slot;
            }
        }
    }
}

int32_t MessageSink::FindKey(std::string_view key, uint64_t hash) const {
    if (table_.empty()) {
        return -1;
    }
    const Slot& s = table_[Probe(key, hash)];
    // The index is -1 for a key seen only outside the period, which no reply then finds.
    return s.ref == 0 ? -1 : HeadAt(s.ref - 1).index;
}

void MessageSink::Grow() {
    decltype(table_) old;
    old.swap(table_);
    // The home slot comes from the top bits of the tag, so growing needs no key read again.
    if (old.empty()) {
        // The first table has 1024 slots; each growth doubles it and keeps one tag bit more, until
        // shift_ 0 means 2³² slots and no further growth.
        table_.assign(size_t{1} << 10, Slot{0, 0});
        shift_ = 32 - 10;
    } else {
        if (shift_ == 0) {
            throw ImportError("too many message IDs to keep");
        }
        table_.assign(old.size() * 2, Slot{0, 0});
        --shift_;
    }
    const size_t mask = table_.size() - 1;
    // Entries are placed again by tag alone, probing on from their new home slot.
    for (const Slot& s : old) {
        if (s.ref != 0) {
            size_t slot = Home(s.tag);
            while (table_[slot].ref != 0) {
                slot = (slot + 1) & mask;
            }
            table_[slot] = s;
        }
    }
}

bool MessageSink::HasKey(std::string_view key) const {
    std::string buf;
    // The key is looked up as Take stores it, with the key space in front.
    const std::string_view scoped = Scoped(key, buf);
    // Also the key of a message outside the period, which no reply finds.
    return (!table_.empty() && table_[Probe(scoped, TextHash64(scoped))].ref != 0) ||
           (taker_ != nullptr && taker_->KnownBefore(scoped));
}

void MessageSink::SetKeySpace(std::string_view space) {
    space_.clear();
    // An empty space leaves keys unprefixed; any other is written between two zero bytes.
    if (!space.empty()) {
        // A byte no reader gives in an ID, so that no key of the first space looks like it.
        space_.append(1, '\0').append(space).append(1, '\0');
    }
}

std::string_view MessageSink::Scoped(std::string_view key, std::string& buf) const {
    // An empty key stays empty, so a message without key stays without one. The view points into
    // buf, so two keys scoped at once need two buffers, as scopedKey_ and scopedParent_.
    if (space_.empty() || key.empty()) {
        return key;
    }
    buf.assign(space_).append(key);
    return buf;
}

void MessageSink::SetProgressSpan(uint64_t base, uint64_t span, uint64_t length) {
    progressBase_ = base;
    progressSpan_ = span;
    progressLength_ = length;
}

void MessageSink::SetReport(ImportReport* report, std::string file, bool strict) {
    report_ = report;
    file_ = std::move(file);
    strict_ = strict;
    // fileFirst_ holds the count of messages seen before this file, which Stop compares against.
    fileFirst_ = seen_;
    offsetBase_ = 0;
}

void MessageSink::Note(ImportIssue issue, const Place& where, uint64_t offset,
                       std::string_view why) {
    // In strict mode an issue that fails strict throws at once and is not reported.
    if (strict_ && FailsStrict(issue)) {
        throw ImportError(where + ": " + std::string(why));
    }
    if (report_ != nullptr) {
        report_->Add({issue, file_, where.number, offsetBase_ + offset, std::string(why)});
    }
}

bool MessageSink::Wanted(std::string_view channel) {
    // A message without channel is taken only when no channels were chosen.
    if (channel.empty()) {
        return channels_.Size() == 0;
    }
    // The last channel's counter and answer are kept at hand, since messages come in runs of one
    // channel; every message is counted, also those of channels left out.
    if (seenChannelCount_ == nullptr || channel != seenChannel_) {
        uint64_t* count = channelsSeen_.Find(channel);
        if (count == nullptr) {
            count = &channelsSeen_.Insert(channel, 0);
        }
        seenChannel_.assign(channel);
        seenChannelCount_ = count;
        seenChannelRead_ = channels_.Size() == 0 || channels_.Find(channel) != nullptr;
    }
    ++*seenChannelCount_;
    return seenChannelRead_;
}

std::vector<std::pair<std::string, uint64_t>> MessageSink::ChannelsSeen() const {
    std::vector<std::pair<std::string, uint64_t>> seen;
    channelsSeen_.ForEach(
        [&](const std::string& name, uint64_t messages) { seen.emplace_back(name, messages); });
    return seen;
}

void MessageSink::SetChannels(const std::vector<std::string>& channels) {
    channels_ = TextMap<bool>();
    // The cached answer is dropped, as the new list may change it; a name given twice is kept
    // once.
    seenChannelCount_ = nullptr;
    for (const std::string& c : channels) {
        if (channels_.Find(c) == nullptr) {
            channels_.Insert(c, true);
        }
    }
}

bool MessageSink::Rename(std::string_view author, std::string_view handle) {
    // With a taker the rename is passed on for any author; without one an unknown author gives
    // false.
    const int32_t number = authors_.Number(author);
    if (taker_ != nullptr) {
        taker_->Renamed(author, handle);
        return number >= 0;
    }
    if (number < 0) {
        return false;
    }
    // The member's handle when the author counts for one already; else the author's handle
    // that its member takes when it comes.
    const auto a = static_cast<size_t>(number);
    // An empty handle falls back to the author's identity.
    const std::string sjis = HandleToSjis(handle.empty() ? author : handle);
    if (a < memberOf_.size() && memberOf_[a] >= 0) {
        handles_[static_cast<size_t>(memberOf_[a])] = sjis;
    }
    authors_.SetHandle(a, std::string(handle.empty() ? author : handle));
    // Build puts the new handles into the built members of these authors.
    renamed_.push_back(number);
    return true;
}

void MessageSink::WroteIn(int32_t author, std::string_view channel) {
    // Messages come in runs of one channel: the last one's number is kept at hand.
    if (lastChannelNumber_ < 0 || channel != lastChannel_) {
        // Channels get numbers in order of first appearance, which index channelNames_.
        if (const int32_t* found = channelNumbers_.Find(channel)) {
            lastChannelNumber_ = *found;
        } else {
            lastChannelNumber_ = static_cast<int32_t>(channelNames_.size());
            channelNumbers_.Insert(channel, lastChannelNumber_);
            channelNames_.emplace_back(channel);
        }
        lastChannel_.assign(channel);
    }
    if (authorLastChannel_.size() <= static_cast<size_t>(author)) {
        authorLastChannel_.resize(static_cast<size_t>(author) + 1, -1);
    }
    int32_t& last = authorLastChannel_[static_cast<size_t>(author)];
    // Only a change of channel for this author inserts into the set; the pair holds the author in
    // the high 32 bits and the channel in the low.
    if (last != lastChannelNumber_) {
        last = lastChannelNumber_;
        authorChannels_.insert(uint64_t{static_cast<uint32_t>(author)} << 32 |
                               static_cast<uint32_t>(lastChannelNumber_));
    }
}

void MessageSink::SetOptions(const ImportOptions& options) {
    SetChannels(options.Channels);
    period_ = options.Period;
    // Only a pointer to the aliases is kept, so options must outlive the sink's use of them.
    aliases_ = &options.Aliases;
    records_ = options.Records;
}

bool MessageSink::Stop(const Place& where, uint64_t offset, std::string_view why) {
    // Strict mode, or a file that has given no message yet, gives false; otherwise the damage is
    // reported and true returned.
    if (strict_ || seen_ == fileFirst_) {
        return false;
    }
    if (report_ != nullptr) {
        report_->Add(
            {ImportIssue::Damage, file_, where.number, offsetBase_ + offset, std::string(why)});
    }
    return true;
}

void MessageSink::Add(const Message& m, const Place& where) {
    // A message of a channel left out gives not even its author: the input holds it not.
    if (!Wanted(m.Channel)) {
        return;
    }
    // Key and parent are scoped into two buffers, since both views must stay valid until Take.
    const std::string_view key = Scoped(m.Key, scopedKey_);
    const std::string_view parent = m.HasParent ? Scoped(m.Parent, scopedParent_) : m.Parent;
    Take(key, key.empty() ? 0 : TextHash64(key), m.HasParent, parent,
         m.HasParent ? TextHash64(parent) : 0, Author(m.Author, m.Handle), m.Size,
         Said{m.Time, m.Channel}, where);
}

void MessageSink::Add(const MessageBatch& batch, const char* unit, size_t first) {
    // What the piece's reading skipped or read another way, before its messages: the report
    // keeps the first cases in file order.
    if (batch.noted_ && report_ != nullptr) {
        // All counts are added, but the report keeps cases only up to kMaxCases. A note's index i
        // names message first + i - 1, so index 1 is the batch's first message.
        for (size_t i = 0; i < kImportIssueCount; ++i) {
            report_->Counts[i] += batch.noteCounts_[i];
        }
        for (const MessageBatch::NoteEntry& n : batch.notes_) {
            if (report_->Cases.size() >= ImportReport::kMaxCases) {
                break;
            }
            report_->Cases.push_back(
                {n.issue, file_, first + n.index - 1, offsetBase_ + n.offset, n.why});
        }
    }
    // The batch's authors in their order of appearance there, which keeps the order of first
    // appearance of the whole file.
    // The authors of messages left out by their channel are none.
    std::vector<int32_t> author(batch.authors_.Size(), -1);
    // author maps a batch's author numbers to the sink's, filled on first use, so authors of
    // left-out channels never enter the sink.
    const std::string_view text = batch.text_;
    // Random reads of a large table and of the keys behind it: the slots of a message a few
    // ahead are asked for early, and the key its parent's slot points to a little later, so
    // that the waits overlap.
    constexpr size_t kAhead = 8;
    // Slots for the message eight ahead are prefetched, and for the one four ahead the arena bytes
    // behind its parent's home slot; these are hints only, and a key that probed past its home
    // slot is still found.
    constexpr size_t kKeyAhead = 4;
    const size_t n = batch.entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && !table_.empty()) {
            const MessageBatch::Entry& ahead = batch.entries_[i + kAhead];
            __builtin_prefetch(&table_[Home(static_cast<uint32_t>(ahead.keyHash >> 32))]);
            if (ahead.parentLen != MessageBatch::kNoParent) {
                __builtin_prefetch(&table_[Home(static_cast<uint32_t>(ahead.parentHash >> 32))]);
            }
        }
        if (i + kKeyAhead < n && !table_.empty()) {
            const MessageBatch::Entry& ahead = batch.entries_[i + kKeyAhead];
            if (ahead.parentLen != MessageBatch::kNoParent) {
                const Slot& slot = table_[Home(static_cast<uint32_t>(ahead.parentHash >> 32))];
                if (slot.ref != 0) {
                    __builtin_prefetch(arena_.data() + slot.ref - 1);
                }
            }
        }
        const MessageBatch::Entry& e = batch.entries_[i];
        const std::string_view channel = text.substr(e.channelOff, e.channelLen);
        if (!Wanted(channel)) {
            continue;
        }
        int32_t& number = author[static_cast<size_t>(e.author)];
        if (number < 0) {
            number = Author(batch.authors_.Name(static_cast<size_t>(e.author)),
                            batch.authors_.Handle(static_cast<size_t>(e.author)));
        }
        const bool hasParent = e.parentLen != MessageBatch::kNoParent;
        std::string_view key = text.substr(e.keyOff, e.keyLen);
        std::string_view parent =
            hasParent ? text.substr(e.parentOff, e.parentLen) : std::string_view();
        uint64_t keyHash = e.keyHash;
        uint64_t parentHash = e.parentHash;
        // Batch hashes were made of unscoped keys; with a key space they are made again.
        if (!space_.empty()) {
            key = Scoped(key, scopedKey_);
            keyHash = key.empty() ? 0 : TextHash64(key);
            if (hasParent) {
                parent = Scoped(parent, scopedParent_);
                parentHash = TextHash64(parent);
            }
        }
        // Place numbers count one per entry from first, also for entries skipped by channel.
        Take(key, keyHash, hasParent, parent, parentHash, number, e.size, Said{e.time, channel},
             Place{unit, first + i});
    }
}

size_t MessageSink::KeepKey(std::string_view key, uint64_t keyHash, int32_t index) {
    // The table grows before an insert would fill more than half: with 1024 slots, the 513th key
    // grows it first.
    if ((keys_ + 1) * 2 > table_.size()) {
        Grow();
    }
    const size_t slot = Probe(key, keyHash);
    if (table_[slot].ref == 0) {
        // ref is the offset plus one and must fit 32 bits, hence >= rather than >.
        if (arena_.size() + sizeof(KeyHead) + key.size() >= UINT32_MAX) {
            throw ImportError("too many message IDs to keep");
        }
        const auto off = static_cast<uint32_t>(arena_.size());
        // Arena layout: a KeyHead with index and length, then the key bytes. An existing key keeps
        // its slot and index untouched.
        const KeyHead head{index, static_cast<uint32_t>(key.size())};
        arena_.append(reinterpret_cast<const char*>(&head), sizeof head);
        arena_.append(key);
        table_[slot] = Slot{off + 1, static_cast<uint32_t>(keyHash >> 32)};
        ++keys_;
    }
    return slot;
}

void MessageSink::GiveHandle(std::string_view author, std::string_view handle) {
    // An empty handle is ignored; otherwise an author already met is renamed at once, and one
    // still to come receives it in Author.
    if (handle.empty()) {
        return;
    }
    if (taker_ != nullptr) {
        taker_->GaveHandle(author, handle);
        return;
    }
    if (authors_.Number(author) >= 0) {
        Rename(author, handle);
    } else if (std::string* given = givenHandles_.Find(author)) {
        *given = handle;
    } else {
        givenHandles_.Insert(author, std::string(handle));
    }
}

void MessageSink::AddNumbered(const Message& m, uint64_t key, uint64_t parent, const Place& where) {
    // An author of the channels left out is not one of the import's.
    if (!Wanted(m.Channel)) {
        return;
    }
    const int32_t author = Author(m.Author, m.Handle);
    // Records and taker keep text keys, so the number becomes nine bytes: 0x01, then the number's
    // eight bytes in memory order. Key 0 means none and parent 0 no parent.
    if (records_ != nullptr || taker_ != nullptr) {
        // The records of the window keep text keys: a number is written as its eight bytes
        // after a byte no text key starts with.
        const auto text = [](uint64_t n) {
            std::string t(9, '\x01');
            std::memcpy(t.data() + 1, &n, sizeof n);
            return t;
        };
        const std::string k = key != 0 ? text(key) : std::string();
        const std::string p = text(parent);
        // The Said is marked numbered only with a taker, which keeps such a message out of
        // adjacency and leaves previous_ alone.
        Take(k, k.empty() ? 0 : TextHash64(k), parent != 0, p, parent != 0 ? TextHash64(p) : 0,
             author, m.Size, Said{m.Time, m.Channel, taker_ != nullptr}, where);
        return;
    }
    // Without records or taker, numbered messages skip the key table: numbered_ maps their numbers
    // to indexes directly.
    ++seen_;
    if (!period_.Holds(m.Time)) {
        // Replies to it find no parent: comments without a target.
        ++outside_;
        return;
    }
    const int32_t index = Counted(m.Size, where);
    if (!m.Channel.empty()) {
        WroteIn(author, m.Channel);
    }
    const int32_t member = MemberOf(author);
    if (key != 0) {
        numbered_.Insert(key, index);
    }
    // Replies are off under rule None, and adjacency is never applied on this path.
    const bool hasParent = parent != 0 && replies_.kind != ReplyRule::Kind::None;
    int32_t to = -1;
    if (hasParent) {
        to = numbered_.Find(parent);
        if (to < 0) {
            // A parent not yet read waits with its number in two 32-bit halves, joined again in
            // Build.
            numberedWaiting_.push_back({index, member, static_cast<int32_t>(m.Size),
                                        static_cast<uint32_t>(parent),
                                        static_cast<uint32_t>(parent >> 32)});
            return;
        }
    }
    Pass1(index, member, static_cast<int32_t>(m.Size), hasParent, to);
}

int32_t MessageSink::Counted(uint64_t size, const Place& where) {
    // Message count and total size are both held within int32, as the statistics count them.
    if (count_ >= INT32_MAX) {
        throw ImportError(where + ": more than 2147483647 messages");
    }
    totalSize_ += size;
    if (totalSize_ > INT32_MAX) {
        throw ImportError(where + ": the messages' sizes add up to more than 2147483647 bytes, "
                                  "more than the statistics can count");
    }
    return static_cast<int32_t>(count_++);
}

void MessageSink::Take(std::string_view key, uint64_t keyHash, bool hasParent,
                       std::string_view parent, uint64_t parentHash, int32_t author, uint64_t size,
                       const Said& said, const Place& where) {
    ++seen_;
    // Under rule None no message links to a parent, by key or by adjacency.
    if (replies_.kind == ReplyRule::Kind::None) {
        hasParent = false;
    }
    // A reply by adjacency follows the order of the file whatever the period: one to a message
    // outside it is a comment without a target, as a linked one is.
    const bool adjacent = !hasParent && !said.numbered &&
                          replies_.kind == ReplyRule::Kind::Adjacent &&
                          Adjacent(previous_, author, said.time);
    // Adjacency is judged before previous_ changes, from the message just before this one in the
    // file, whatever the period.
    if (records_ != nullptr) {
        // The channels an identity wrote in are those of all its messages read.
        if (!said.channel.empty()) {
            WroteIn(author, said.channel);
        }
        // Record mode keeps every message, within the period or not, and previous_ always moves
        // on.
        const int32_t index = Record(key, keyHash, hasParent, parent, parentHash, author, size,
                                     said.time, adjacent, previous_.index);
        previous_ = Previous{true, index, author, said.time};
        return;
    }
    const bool within = period_.Holds(said.time);
    if (!within) {
        ++outside_;
    }
    // A message outside the period gets index -1 but still moves previous_, so one that answers it
    // by adjacency becomes a comment without target.
    const int32_t index = within ? Counted(size, where) : -1;
    // Numbered messages leave previous_ as it was.
    const Previous previous =
        said.numbered ? previous_
                      : std::exchange(previous_, Previous{true, index, author, said.time});
    // A message whose ID was seen before stays a message, but replies go to the first one of
    // the period; a message outside it keeps its ID known (index -1) for the readers that refuse
    // an ID used twice.
    bool firstOfKey = false;
    if (!key.empty()) {
        const size_t keysBefore = keys_;
        // A message outside the period still stores its key, with index -1; the taker hears of
        // such a key only when it is new.
        const size_t slot = KeepKey(key, keyHash, index);
        // The first message within the period with this key writes its index over the -1 an
        // earlier outside one left; memcpy because a KeyHead may lie at any alignment in the
        // arena, and index is its first field.
        if (within && HeadAt(table_[slot].ref - 1).index < 0) {
            std::memcpy(arena_.data() + table_[slot].ref - 1, &index, sizeof index);
            firstOfKey = true;
        } else if (!within && keys_ != keysBefore && taker_ != nullptr) {
            taker_->KeyOutside(key);
        }
        // A key added now by a message within the period is also first of its key; a repeat within
        // the period is not, and replies keep going to the first.
        firstOfKey = firstOfKey || (within && keys_ != keysBefore);
    }
    if (!within) {
        return;
    }
    if (!said.channel.empty()) {
        WroteIn(author, said.channel);
    }
    const int32_t member = MemberOf(author);
    // The taker gets the key only from the first message of the period that has it, and the
    // adjacent message's index as Previous.
    if (taker_ != nullptr) {
        // The parents are looked up in the keys of every share once all are read.
        using Reply = MessageTaker::Reply;
        Reply reply = hasParent ? Reply::Key : Reply::None;
        if (adjacent) {
            reply = Reply::Previous;
        }
        taker_->Take(index, author, static_cast<int32_t>(size),
                     firstOfKey ? key : std::string_view(), reply, parent, previous.index);
        return;
    }
    int32_t to = -1;
    // An adjacent reply's target is the previous message's index, -1 when that one was outside the
    // period.
    if (adjacent) {
        hasParent = true;
        to = previous.index;
    } else if (hasParent) {
        to = FindKey(parent, parentHash);
        if (to < 0) {
            // The parent may come later in the input.
            const uint32_t off = AppendText(waitingText_, parent);
            // The parent's text is copied into waitingText_, since its view points into buffers
            // and batches that are reused; Build looks it up again.
            waiting_.push_back({index, member, static_cast<int32_t>(size), off,
                                static_cast<uint32_t>(parent.size())});
            return;
        }
    }
    Pass1(index, member, static_cast<int32_t>(size), hasParent, to);
}

int32_t MessageSink::Record(std::string_view key, uint64_t keyHash, bool hasParent,
                            std::string_view parent, uint64_t parentHash, int32_t author,
                            uint64_t size, int64_t time, bool adjacent, int32_t previous) {
    std::vector<MessageRecord>& records = kept_.Messages;
    if (records.size() >= INT32_MAX) {
        throw ImportError("more than 2147483647 messages");
    }
    // Every message gets a record whose index is its position, within the period or not; count_
    // counts only those within.
    const auto index = static_cast<int32_t>(records.size());
    if (period_.Holds(time)) {
        ++count_; // for the report; Build counts them again with their sizes
    }
    if (!key.empty()) {
        const size_t slot = KeepKey(key, keyHash, index);
        // A repeated key maps its first record to the later ones in Repeats, where Replay looks
        // for a parent within another period.
        if (const int32_t first = HeadAt(table_[slot].ref - 1).index; first != index) {
            kept_.Repeats[first].push_back(index);
        }
    }
    // kNoParent means no reply; an unresolved parent waits, and Build sets it to the parent found
    // or to kNoTarget.
    int32_t to = MessageRecord::kNoParent;
    if (adjacent) {
        to = previous;
    } else if (hasParent) {
        to = FindKey(parent, parentHash);
        if (to < 0) {
            const uint32_t off = AppendText(waitingText_, parent);
            waiting_.push_back({index, author, 0, off, static_cast<uint32_t>(parent.size())});
        }
    }
    // First and Last span all timed messages, not only those within the period.
    if (time != Message::kNoTime) {
        kept_.First = std::min(kept_.First.value_or(time), time);
        kept_.Last = std::max(kept_.Last.value_or(time), time);
    }
    // The size is clamped to UINT32_MAX, and the last field starts at 0.
    records.push_back(
        {time, author, to, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)), 0});
    return index;
}

void MessageSink::Replay(const ImportRecords& records) {
    // Authors are registered in record order before any message, as each record names its author
    // by that position.
    for (size_t a = 0; a < records.Identities.size(); ++a) {
        Author(records.Identities[a], a < records.Names.size() ? records.Names[a] : "");
    }
    replayed_ = &records;
    // Counts restart, since Record in the same run has counted already.
    count_ = 0;
    totalSize_ = 0;
    outside_ = 0;
    std::vector<int32_t> placed(records.Messages.size(), -1);
    for (size_t i = 0; i < records.Messages.size(); ++i) {
        Replay(records, i, placed);
        // Every 65536 messages the sink yields and may stop.
        if ((i & 0xFFFF) == 0xFFFF && !Continue(0)) {
            return;
        }
    }
    for (Deferred& d : deferred_) {
        // Deferred parents named record indexes; once all messages are placed they become article
        // indexes, and a missing parent stays -1.
        d.parent = d.parent >= 0 ? placed[static_cast<size_t>(d.parent)] : -1;
    }
}

std::vector<std::vector<std::string>> MessageSink::AuthorChannels() const {
    std::vector<std::vector<int32_t>> numbers(authors_.Size());
    for (const uint64_t pair : authorChannels_) {
        // Each pair puts its channel number into its author's list.
        numbers[pair >> 32].push_back(static_cast<int32_t>(pair & 0xFFFFFFFFu));
    }
    std::vector<std::vector<std::string>> channels(authors_.Size());
    for (size_t a = 0; a < channels.size(); ++a) {
        channels[a] = ChannelsOf(a, numbers);
    }
    return channels;
}

std::vector<std::string>
MessageSink::ChannelsOf(size_t author, const std::vector<std::vector<int32_t>>& numbers) const {
    // The records of another run (not this run's own, which it fills from its messages).
    if (replayed_ != nullptr && replayed_ != &kept_) {
        // Records from another run give their saved channel lists; this run's own records, and
        // runs without records, use the channel numbers seen here.
        return author < replayed_->Channels.size() ? replayed_->Channels[author]
                                                   : std::vector<std::string>();
    }
    std::vector<std::string> channels;
    channels.reserve(numbers[author].size());
    for (const int32_t c : numbers[author]) {
        channels.push_back(channelNames_[static_cast<size_t>(c)]);
    }
    // Names are sorted, so the list does not depend on message order.
    std::sort(channels.begin(), channels.end());
    return channels;
}

void MessageSink::Replay(const ImportRecords& records, size_t i, std::vector<int32_t>& placed) {
    const MessageRecord& m = records.Messages[i];
    // Messages outside the period are counted as outside and take no index.
    if (!period_.Holds(m.Time)) {
        ++outside_;
        return;
    }
    const int32_t index = Counted(m.Size, Place{"message", i + 1});
    placed[i] = index;
    const int32_t member = MemberOf(m.Author);
    const auto size = static_cast<int32_t>(m.Size);
    if (m.Parent == MessageRecord::kNoParent) {
        Pass1(index, member, size, false, -1);
        return;
    }
    // The parent is the first message of the period with the ID the reply names.
    int32_t parent = -1;
    // The parent is the named record when it lies in the period, else the first of its repeats
    // that does; a negative Parent other than kNoParent finds none.
    if (m.Parent >= 0) {
        if (period_.Holds(records.Messages[static_cast<size_t>(m.Parent)].Time)) {
            parent = m.Parent;
        } else if (const auto repeats = records.Repeats.find(m.Parent);
                   repeats != records.Repeats.end()) {
            for (const int32_t r : repeats->second) {
                if (period_.Holds(records.Messages[static_cast<size_t>(r)].Time)) {
                    parent = r;
                    break;
                }
            }
        }
    }
    // A parent placed already, earlier or the message itself, is linked at once, a self reply
    // getting no target from Pass1; others are deferred to Build.
    if (parent >= 0 && static_cast<size_t>(parent) <= i) {
        Pass1(index, member, size, true, placed[static_cast<size_t>(parent)]);
    } else {
        // As a reply whose parent comes later (or never) waits for the end of the input.
        deferred_.push_back({index, member, size, parent});
    }
}

bool MessageSink::Adjacent(const Previous& previous, int32_t author, int64_t time) const {
    if (!previous.any || previous.author == author || time == Message::kNoTime ||
        previous.time == Message::kNoTime) {
        return false;
    }
    int64_t gap = 0;
    // Different authors, both times known, and 0 ≤ gap ≤ minutes × 60 with overflow checked: with
    // 5 minutes a gap of 300 s counts, while 301 s or an earlier time does not.
    return !__builtin_sub_overflow(time, previous.time, &gap) && gap >= 0 &&
           gap <= replies_.minutes * 60;
}

void MessageSink::SetReplyRule(const ReplyRule& rule) {
    replies_ = rule;
    // previous_ is cleared so that no adjacency reaches back across a rule change.
    previous_ = Previous{};
    if (report_ != nullptr) {
        report_->AddReplyRule(FormatReplyRule(rule));
    }
}

void MessageSink::Pass1(int32_t index, int32_t author, int32_t size, bool hasParent,
                        int32_t parent) {
    ArticleFieldViews f;
    // Article numbers count from 1; ID and handle are those of the member.
    f.Number = index + 1;
    f.Size = size;
    f.ID = ids_[static_cast<size_t>(author)];
    f.Handle = handles_[static_cast<size_t>(author)];
    if (hasParent) {
        // A reply: a comment whatever its parent. It names a target only when the parent is
        // another message of the input; one that answers itself names none.
        f.CommentRef = "0";
        // A reply whose parent is unknown (-1) or itself stays a comment with no CommentTo.
        if (parent >= 0 && parent != index) {
            f.CommentTo = parent + 1;
        }
    }
    stats_.Pass1(f);
}

uint32_t MessageBatch::Store(std::string_view text) {
    return AppendText(text_, text);
}

namespace {
std::atomic<uint64_t> batchSerials{0};
} // namespace

// Each batch, and each Clear, takes a new serial from a process-wide atomic counter.
MessageBatch::MessageBatch() : serial_(++batchSerials) {}

void MessageBatch::Clear() {
    text_.clear();
    entries_.clear();
    authors_ = AuthorTable();
    serial_ = ++batchSerials;
    // Texts and entries are cleared, not freed, so their memory is reused; the note state is reset
    // only when something was noted.
    if (noted_) {
        notes_.clear();
        noteCounts_.fill(0);
        skipped_ = 0;
        noted_ = false;
        failsStrict_ = false;
    }
}

void MessageBatch::Note(ImportIssue issue, size_t index, uint64_t offset, std::string_view why) {
    noted_ = true;
    failsStrict_ = failsStrict_ || ::veldramor::FailsStrict(issue);
    ++noteCounts_[static_cast<size_t>(issue)];
    if (KindOf(issue) == ImportIssueKind::Skip) {
        ++skipped_;
    }
    // Counts take every note, but only the first kMaxCases are kept as cases.
    if (notes_.size() < ImportReport::kMaxCases) {
        notes_.push_back({issue, index, offset, std::string(why)});
    }
}

void MessageBatch::Add(const Message& m, const Place& /*where*/) {
    Add(m, authors_.Find(m.Author, m.Handle));
}

void MessageBatch::Add(const Message& m, int32_t author) {
    Entry e{};
    // Offsets point into text_, which grows with each Store; an empty channel takes offset 0
    // without storing anything.
    e.keyHash = m.Key.empty() ? 0 : TextHash64(m.Key);
    e.size = m.Size;
    e.keyOff = Store(m.Key);
    e.keyLen = static_cast<uint32_t>(m.Key.size());
    e.parentOff = 0;
    e.parentLen = kNoParent;
    if (m.HasParent) {
        e.parentHash = TextHash64(m.Parent);
        e.parentOff = Store(m.Parent);
        e.parentLen = static_cast<uint32_t>(m.Parent.size());
    }
    e.time = m.Time;
    e.channelOff = m.Channel.empty() ? 0 : Store(m.Channel);
    e.channelLen = static_cast<uint32_t>(m.Channel.size());
    e.author = author;
    entries_.push_back(e);
}

int ReaderThreads(int asked) {
    // An asked count is capped at 64; otherwise the hardware's thread count within 1–16, so an
    // unknown count of 0 gives 1.
    if (asked > 0) {
        return std::min(asked, 64);
    }
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

// Returns how many pieces from the start the sink took: n when all were, else the first piece a
// worker failed or a strict issue stopped, or the one after the piece an abort ended; the caller
// reads on from there. pieces must not be empty, since its front is read.
size_t ReadPieces(const std::vector<Piece>& pieces, int threads,
                  const std::function<PieceReader()>& makeReader, MappedFile& file,
                  MessageSink& sink, const char* unit, size_t& messages) {
    enum class State { Waiting, Read, Failed };
    const size_t n = pieces.size();
    // Pieces read ahead of the one the sink takes next, which bounds the memory.
    const size_t ahead = static_cast<size_t>(threads) * 2;
    // Batch k stays in batches until the sink takes it; workers run at most 2 × threads pieces
    // ahead of the sink, which bounds memory.
    std::vector<State> state(n, State::Waiting);
    std::vector<std::unique_ptr<MessageBatch>> batches(n);
    // Batches the sink has taken, for the workers to fill again: their memory is warm.
    std::vector<std::unique_ptr<MessageBatch>> spare;
    std::mutex mutex;
    std::condition_variable workReady, pieceReady;
    size_t next = 0;  // the next piece a worker takes
    size_t taken = 0; // pieces the sink has taken
    bool stop = false;

    auto work = [&] {
        // Whatever a worker meets (no memory, an error) fails its piece, which the caller then
        // reads on its own thread, meeting it there.
        PieceReader read;
        // A failing makeReader leaves read null, so every piece this worker takes fails.
        try {
            read = makeReader();
        } catch (...) {
            read = nullptr;
        }
        while (true) {
            size_t k = 0;
            std::unique_ptr<MessageBatch> batch;
            {
                std::unique_lock lock(mutex);
                // Workers wait until a piece lies within the window, all are handed out, or stop
                // is set.
                workReady.wait(lock, [&] { return stop || next >= n || next < taken + ahead; });
                if (stop || next >= n) {
                    return;
                }
                k = next++;
                if (!spare.empty()) {
                    batch = std::move(spare.back());
                    spare.pop_back();
                }
            }
            bool ok = false;
            try {
                if (batch) {
                    batch->Clear();
                } else {
                    batch = std::make_unique<MessageBatch>();
                }
                // An exception while reading fails the piece, and a failed piece's batch is
                // dropped.
                ok = read && read(pieces[k], *batch);
            } catch (...) {
                ok = false;
            }
            {
                std::lock_guard lock(mutex);
                state[k] = ok ? State::Read : State::Failed;
                batches[k] = ok ? std::move(batch) : nullptr;
            }
            pieceReady.notify_all();
        }
    };
    // Stops the workers however the sink's side ends; declared after them so that it runs
    // before they are joined.
    struct Stopper {
        std::mutex& mutex;
        bool& stop;
        std::condition_variable& cv;
        ~Stopper() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            cv.notify_all();
        }
    };
    // Cutting the pieces looked at the file where each ends.
    file.ReleaseFrom(pieces.front().begin);
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(threads));
    Stopper stopper{mutex, stop, workReady};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
    for (size_t k = 0; k < n; ++k) {
        std::unique_ptr<MessageBatch> batch;
        {
            std::unique_lock lock(mutex);
            // The sink takes pieces strictly in order, waiting for each one.
            pieceReady.wait(lock, [&] { return state[k] != State::Waiting; });
            if (state[k] == State::Failed) {
                return k;
            }
            batch = std::move(batches[k]);
        }
        // A strict import fails at the first issue: the caller reads the piece again itself,
        // which names the message.
        if (sink.Strict() && batch->FailsStrict()) {
            return k;
        }
        // Numbering goes on from the messages taken so far.
        sink.Add(*batch, unit, messages + 1);
        messages += batch->Seen();
        {
            std::lock_guard lock(mutex);
            // taken moves the window on, and the batch goes back as a spare for the workers.
            taken = k + 1;
            spare.push_back(std::move(batch));
        }
        workReady.notify_all();
        // Pages up to this piece's end may be dropped, and Continue shows progress at that offset.
        file.Release(pieces[k].end);
        if (!sink.Continue(pieces[k].end)) {
            return k + 1;
        }
    }
    return n;
}

void MessageSink::Progress(int value) {
    // The hook is called only when the shown value changes.
    if (hooks_.progress && value != shown_) {
        shown_ = value;
        hooks_.progress(value);
    }
}

bool MessageSink::Continue(size_t offset) {
    if (hooks_.yield) {
        hooks_.yield();
    }
    uint64_t at = offset;
    // With a progress span, the offset is mapped into it in long double so the product cannot
    // overflow: base 0, span 1000, length 500 and offset 250 give 500, which with fileSize_ 2000
    // shows 250.
    if (progressLength_ > 0) {
        at = progressBase_ + static_cast<uint64_t>(static_cast<long double>(std::min<uint64_t>(
                                                       offset, progressLength_)) *
                                                   static_cast<long double>(progressSpan_) /
                                                   static_cast<long double>(progressLength_));
    }
    // fileSize_ 0, as in a rebuild, shows no progress.
    if (fileSize_ > 0) {
        Progress(static_cast<int>(std::min<uint64_t>(at, fileSize_) * 1000 / fileSize_));
    }
    return !Aborted();
}

LogRunResult MessageSink::Build(MemberList& members, ArticleList& articles,
                                std::vector<ImportIdentity>& identities) {
    // The replies whose parents came after them, now that every key is known.
    for (const Waiting& w : waiting_) {
        // Replies waiting for a later parent are looked up now that all keys are known; a parent
        // still missing gives a comment without target, or kNoTarget in a record.
        const std::string_view parent(waitingText_.data() + w.parentOff, w.parentLen);
        const int32_t to = FindKey(parent, TextHash64(parent));
        if (records_ != nullptr) {
            kept_.Messages[static_cast<size_t>(w.index)].Parent =
                to >= 0 ? to : MessageRecord::kNoTarget;
        } else {
            Pass1(w.index, w.author, w.size, true, to);
        }
    }
    // In record mode the statistics come from replaying the records, after the waiting parents are
    // set, since Replay reads them.
    if (records_ != nullptr) {
        kept_.Identities.reserve(authors_.Size());
        kept_.Names.reserve(authors_.Size());
        for (size_t a = 0; a < authors_.Size(); ++a) {
            kept_.Identities.push_back(authors_.Name(a));
            kept_.Names.push_back(authors_.Handle(a));
        }
        Replay(kept_);
    }
    // Deferred replies come next, in their order, and the vector is freed.
    for (const Deferred& d : deferred_) {
        Pass1(d.index, d.member, d.size, true, d.parent);
    }
    std::vector<Deferred>().swap(deferred_);
    if (report_ != nullptr) {
        report_->OutsidePeriod += outside_;
        if (aliases_ != nullptr) {
            report_->UnknownAliases = aliases_->Unknown(
                [&](std::string_view identity) { return authors_.Has(identity); });
        }
    }
    // Numbered replies that waited take the parent found now, or -1.
    for (const NumberedWaiting& w : numberedWaiting_) {
        const uint64_t parent = (uint64_t{w.parentHigh} << 32) | w.parentLow;
        Pass1(w.index, w.author, w.size, true, numbered_.Find(parent));
    }
    // The lookup tables are freed before the later passes.
    std::vector<Waiting>().swap(waiting_);
    std::string().swap(waitingText_);
    decltype(numberedWaiting_)().swap(numberedWaiting_);
    numbered_.Clear();
    LargeText().swap(arena_);
    decltype(table_)().swap(table_);
    // An abort before or during the passes returns Aborted without handing out members or
    // articles.
    if (Aborted()) {
        return LogRunResult::Aborted;
    }
    stats_.Sort();
    const size_t n = articles_.size();
    // The bar's value i x 1000 / n, worked out only where it changes.
    size_t nextValue = 0;
    for (size_t i = 0; i < n; ++i) {
        stats_.Pass2And3(i);
        // The value is worked out only when i reaches nextValue = ceil((value + 1) × n / 1000):
        // for n 3000 it moves at i 3, 6, 9 and so on.
        if (i >= nextValue) {
            const auto value = static_cast<uint64_t>(i) * 1000 / n;
            Progress(static_cast<int>(value));
            nextValue = static_cast<size_t>(((value + 1) * n + 999) / 1000);
        }
        if (hooks_.yield) {
            hooks_.yield();
        }
        if (Aborted()) {
            return LogRunResult::Aborted;
        }
    }
    stats_.Finish();
    // Renames made during reading update the built members' handles, found by member ID.
    for (const int32_t a : renamed_) {
        const int32_t m = static_cast<size_t>(a) < memberOf_.size() ? memberOf_[a] : -1;
        int at = 0;
        if (m >= 0 && FindMember(members_, ids_[static_cast<size_t>(m)], at)) {
            members_[static_cast<size_t>(at)]->Handle = handles_[static_cast<size_t>(m)];
        }
    }
    std::vector<std::vector<int32_t>> channelsOf(authors_.Size());
    for (const uint64_t pair : authorChannels_) {
        channelsOf[pair >> 32].push_back(static_cast<int32_t>(pair & 0xFFFFFFFFu));
    }
    if (records_ != nullptr) {
        // Kept for the rebuilds, which see no channels of their own.
        kept_.Channels.resize(authors_.Size());
        for (size_t a = 0; a < authors_.Size(); ++a) {
            kept_.Channels[a] = ChannelsOf(a, channelsOf);
        }
    }
    // The identities whose messages were taken, each with the member it counts for and the
    // channels it wrote in; those of one member in their order of appearance.
    identities.clear();
    // Only identities with a member are listed; stable sorting by ID keeps one member's identities
    // in their order of first appearance.
    identities.reserve(authors_.Size());
    for (size_t a = 0; a < authors_.Size() && a < memberOf_.size(); ++a) {
        if (const int32_t m = memberOf_[a]; m >= 0) {
            identities.push_back({authors_.Name(a), ids_[static_cast<size_t>(m)],
                                  handles_[static_cast<size_t>(m)], ChannelsOf(a, channelsOf)});
        }
    }
    std::stable_sort(
        identities.begin(), identities.end(),
        [](const ImportIdentity& x, const ImportIdentity& y) { return CompareId(x.ID, y.ID) < 0; });
    // Records are moved out, so the sink keeps none afterwards.
    if (records_ != nullptr) {
        *records_ = std::move(kept_);
    }
    // Results are swapped in, so the caller's former lists end up in the sink.
    members.swap(members_);
    articles.swap(articles_);
    return LogRunResult::Completed;
}

// Removes the three-byte mark at the start when present; any other text comes back whole.
std::string_view SkipBom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    return text;
}

} // namespace import

} // namespace veldramor
