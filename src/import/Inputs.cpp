// Several inputs read as one discussion: files, folders, and compressed files and archives read
// through libarchive as a stream, never unpacked to disk.
#include "import/Import.h"

#include "import/ByteSource.h"
#include "import/ImportSink.h"
#include "import/InputShare.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace veldramor {

namespace {

using import::MappedFile;
using import::MessageSink;

constexpr size_t kHeadBytes = size_t{64} << 10;
// A mail archive in a container is read in stretches of about this size, cut where a message
// starts; a stretch grows past it only as far as one message needs, up to the largest a message
// may be (32 MiB) with its header and a little more.
constexpr size_t kWindowBytes = size_t{8} << 20;
constexpr size_t kMaxWindowBytes = size_t{40} << 20;
// The other formats are read a member at a time, held whole up to this size.
constexpr size_t kMaxHeldBytes = size_t{1} << 30;
constexpr size_t kBlockBytes = size_t{1} << 20;
// Containers within containers, as deep as real exports go.
constexpr int kMaxDepth = 8;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Bytes(uint64_t n) {
    return std::to_string(n) + " bytes";
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

ArchivePtr NewArchiveReader() {
    ArchivePtr a(archive_read_new());
    if (!a) {
        throw std::bad_alloc();
    }
    archive* r = a.get();
    archive_read_support_filter_gzip(r);
    archive_read_support_filter_bzip2(r);
    archive_read_support_filter_xz(r);
    archive_read_support_filter_zstd(r);
    archive_read_support_format_tar(r);
    archive_read_support_format_zip(r);
    archive_read_support_format_7zip(r);
    // A single compressed file: its data is the one member. Other formats outbid it.
    archive_read_support_format_raw(r);
    return a;
}

std::string ArchiveError(archive* a, std::string_view what) {
    const char* text = archive_error_string(a);
    return std::string(what) + ": " + (text != nullptr ? text : "unknown error");
}

// Damage met inside a compressed file or an archive once it was open: data that end early or
// cannot be decompressed. A lenient import keeps what was read before it and stops reading that
// container there; a strict one fails.
struct ContainerDamage : ImportError {
    explicit ContainerDamage(const std::string& what) : ImportError(what) {}
    std::string Why;    // the reason, without the names before it
    std::string Member; // the member it hit, as the report names it
    uint64_t Message = 0;
    uint64_t Offset = 0;
};

using Entry = import::InputEntry;
using import::ShareCarry;
using import::SlackUsers;

// Reads one run's inputs into one sink.
class InputRun {
public:
    InputRun(MessageSink& sink, std::optional<InputFormat> format, const ImportOptions& options,
             ImportSummary& summary, ImportReport& report, std::string_view tag)
        : sink_(sink), format_(format), options_(options), summary_(summary), report_(report),
          tag_(tag) {}

    // Starts where the files before left (ReadInputs).
    void Carry(const ShareCarry& carry) {
        sites_ = carry.Sites;
        for (const auto& [id, handle] : carry.SlackUsers) {
            if (slackUsers_.Find(id) == nullptr) {
                slackUsers_.Insert(id, handle);
            }
        }
    }
    ShareCarry Carried() const {
        ShareCarry carry;
        carry.Sites = sites_;
        carry.ReadSlack = slackRead_;
        slackUsers_.ForEach([&](const std::string& id, const std::string& handle) {
            carry.SlackUsers.emplace_back(id, handle);
        });
        return carry;
    }

    void File(const Entry& e) {
        try {
            ReadFile(e);
        } catch (const ImportError& error) {
            throw ImportError(e.Path + ": " + error.what());
        }
        done_ += e.Size;
    }

    class MemberData;

    // What libarchive reads a member that is itself compressed or an archive from: the bytes
    // read ahead, then the rest of the member.
    struct NestedSource {
        MemberData* data;
        std::string ahead;
        bool aheadGiven = false;
        std::string block;
        // An error met while libarchive read (the bound, damage in a strict import, no memory),
        // thrown again as it was once libarchive has returned.
        std::exception_ptr error;
    };

    // The data of an archive's current member, counted against the bound on expanded bytes.
    // In a lenient import, data that cannot be read end the member there, the damage kept for
    // TakeDamage; in a strict one they throw. source: what a nested archive reads from, whose
    // errors (the bound, the damage of a strict import) are thrown again as they were.
    class MemberData : public import::ByteSource {
    public:
        MemberData(archive* a, InputRun& run, NestedSource* source)
            : a_(a), run_(run), source_(source) {}
        // The data of a stream decoded outside libarchive (a zstd file).
        MemberData(import::ByteSource& stream, InputRun& run)
            : a_(nullptr), run_(run), source_(nullptr), stream_(&stream) {}
        // Appends up to n bytes to out; 0 at the end of the member.
        size_t ReadInto(std::string& out, size_t n) {
            const size_t at = out.size();
            out.resize(at + n);
            size_t got = 0;
            try {
                got = Read(out.data() + at, n);
            } catch (...) {
                out.resize(at);
                throw;
            }
            out.resize(at + got);
            return got;
        }
        size_t Read(char* to, size_t n) override {
            if (damage_) {
                return 0;
            }
            if (stream_ != nullptr) {
                return ReadStream(to, n);
            }
            const la_ssize_t got = archive_read_data(a_, to, n);
            if (got < 0) {
                run_.Failed(a_, source_);
                if (run_.options_.Strict) {
                    throw ImportError(ArchiveError(a_, "cannot read the archive"));
                }
                damage_ =
                    std::make_unique<ContainerDamage>(ArchiveError(a_, "cannot read the archive"));
                damage_->Why = ArchiveError(a_, "the data are damaged or cut off");
                damage_->Offset = read_;
                return 0;
            }
            run_.Expanded(static_cast<uint64_t>(got));
            read_ += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
        // Whether the member's data ended at damage (in a lenient import).
        bool Damaged() const { return damage_ != nullptr; }
        bool Cut() const override { return Damaged(); }
        uint64_t Position() const override { return run_.OuterPosition(); }
        // Throws the damage, naming the member and the message it hit (0: none in particular).
        // offset: where in the member the text it hit starts (else where the data ended).
        [[noreturn]] void TakeDamage(const std::string& member, uint64_t message,
                                     std::optional<uint64_t> offset = std::nullopt) {
            damage_->Member = member;
            damage_->Message = message;
            damage_->Offset = offset.value_or(damage_->Offset);
            throw ContainerDamage(*damage_);
        }

    private:
        size_t ReadStream(char* to, size_t n) {
            size_t got = 0;
            try {
                got = stream_->Read(to, n);
            } catch (const ContainerDamage&) {
                throw;
            } catch (const ImportError& error) {
                if (run_.options_.Strict) {
                    throw;
                }
                damage_ = std::make_unique<ContainerDamage>(error.what());
                damage_->Why = error.what();
                damage_->Offset = read_;
                return 0;
            }
            run_.Expanded(got);
            read_ += got;
            return got;
        }
        archive* a_;
        InputRun& run_;
        NestedSource* source_;
        import::ByteSource* stream_ = nullptr;
        uint64_t read_ = 0;
        std::unique_ptr<ContainerDamage> damage_;
    };

private:
    // The bound is on what the data grow by: bytes read out of containers beyond the bytes of
    // the container files read, so that an uncompressed archive never meets it.
    void Expanded(uint64_t n) {
        expanded_ += n;
        const uint64_t read = containersRead_ + OuterPosition();
        if (expanded_ > read && expanded_ - read > options_.MaxExpanded) {
            throw ImportError("the compressed data expand by more than " +
                              Bytes(options_.MaxExpanded) +
                              ", the bound on the expanded size of compressed inputs (a "
                              "compression bomb, or a bound set too low); nothing was taken");
        }
    }

    // After a failed read of an archive: an error of the data a nested archive reads from is
    // thrown again as it was.
    static void Failed(archive* /*a*/, NestedSource* source) {
        if (source != nullptr && source->error) {
            std::rethrow_exception(std::exchange(source->error, nullptr));
        }
    }

    void ReadFile(const Entry& e) {
        if (e.Named && e.Path.size() >= 4 && e.Path.substr(e.Path.size() - 4) == ".wrp") {
            throw ImportError("a battle parameter file is loaded on its own, not with other "
                              "inputs");
        }
        if (IsZstdFile(e.Path)) {
            ZstdFile(e.Path);
            return;
        }
        if (IsContainer(e.Path)) {
            Container(e.Path);
            return;
        }
        InputDetection detection;
        detection.Recognised = true;
        if (format_) {
            detection.Format = *format_;
            if (!e.Named) {
                const InputDetection found = DetectInput(e.Path);
                detection.Recognised = found.Recognised;
            }
        } else {
            detection = DetectInput(e.Path);
        }
        if (!detection.Refusal.empty()) {
            throw ImportError(detection.Refusal);
        }
        if (SlackFile(e, detection)) {
            return;
        }
        if (!detection.Recognised && !e.Named) {
            summary_.AddPassedOver(e.Path);
            return;
        }
        if (detection.Format == InputFormat::Log) {
            throw ImportError(ForumLogRefusal(detection.Recognised));
        }
        EnterSpace(detection.Format);
        sink_.SetReport(&report_, e.Path, options_.Strict);
        sink_.SetReplyRule(ReplyRuleFor(options_, detection.Format));
        MappedFile file(e.Path);
        sink_.SetProgressSpan(done_, e.Size, file.Text().size());
        file.Verified([&] {
            if (detection.Format == InputFormat::StackExchange) {
                import::ReadSiteDump(file, sink_,
                                     Site(std::filesystem::path(e.Path).parent_path()));
            } else {
                import::ReadText(detection.Format, file, sink_, options_);
            }
        });
        summary_.AddRead(e.Path, detection.Format);
    }

    // The users of the Slack exports, for a file of one about to be read.
    SlackUsers& SlackUsersRead() {
        slackRead_ = true;
        return slackUsers_;
    }

    // Whether a Slack export can hold the file: the format is not set to another.
    bool SlackAllowed() const { return !format_ || *format_ == InputFormat::Slack; }

    // The files of a Slack export in a folder: its list of users, its day files, and its side
    // files (its lists of channels, files in a channel's folder that are no day), passed over.
    // True when the file was taken here.
    bool SlackFile(const Entry& e, const InputDetection& detection) {
        if (!SlackAllowed()) {
            return false;
        }
        if (SlackUsersName(e.Path)) {
            MappedFile file(e.Path);
            if (JsonArray(file.Text())) {
                sink_.SetReport(&report_, e.Path, options_.Strict);
                file.Verified(
                    [&] { import::ReadSlackUsers(file.Text(), SlackUsersRead(), sink_); });
                summary_.AddRead(e.Path, InputFormat::Slack);
                return true;
            }
        }
        const bool day = detection.Format == InputFormat::Slack && detection.Recognised;
        if (e.Named || (day && import::SlackDayName(e.Path))) {
            if (detection.Format != InputFormat::Slack) {
                return false;
            }
            EnterSpace(InputFormat::Slack);
            sink_.SetReport(&report_, e.Path, options_.Strict);
            MappedFile file(e.Path);
            sink_.SetProgressSpan(done_, e.Size, file.Text().size());
            file.Verified([&] {
                import::ReadSlackDay(file, sink_, import::SlackChannelOf(e.Path),
                                     &SlackUsersRead());
            });
            summary_.AddRead(e.Path, InputFormat::Slack);
            return true;
        }
        if (day || InSlackExport(e.Path)) {
            summary_.AddPassedOver(e.Path);
            return true;
        }
        return false;
    }

    // Whether a member of an archive is a file in a channel's folder of a Slack export met there
    // before it: a folder holding its users.json and channels.json, or two above a day file.
    // prefix names the archive.
    bool SlackArchiveSide(const std::string& prefix, std::string_view inner, bool slack) {
        if (!SlackAllowed()) {
            return false;
        }
        const auto parent = [](std::string_view path) {
            const size_t slash = path.rfind('/');
            return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        };
        const std::string_view folder = parent(inner);
        const std::string_view base = inner.substr(inner.rfind('/') + 1);
        constexpr int kUsers = 1, kChannels = 2, kExport = 3;
        if (base == "users.json" || base == "channels.json") {
            slackArchiveRoots_[prefix + std::string(folder)] |=
                base == "users.json" ? kUsers : kChannels;
            return false;
        }
        if (slack) {
            slackArchiveRoots_[prefix + std::string(parent(folder))] = kExport;
            return false;
        }
        const auto root = slackArchiveRoots_.find(prefix + std::string(parent(folder)));
        return !folder.empty() && root != slackArchiveRoots_.end() && root->second == kExport;
    }

    static bool SlackUsersName(std::string_view path) {
        return path.substr(path.find_last_of('/') + 1) == "users.json";
    }
    static bool JsonArray(std::string_view text) {
        const std::string_view body = import::SkipBom(text);
        const size_t first = body.find_first_not_of(" \t\r\n");
        return first != std::string_view::npos && body[first] == '[';
    }

    // Whether a file of a folder is in a Slack export: its folder, or the one above (the export
    // of a channel's folder), holds the lists of users and of channels.
    bool InSlackExport(const std::string& path) {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(path).parent_path();
        for (const fs::path& root : {folder, folder.parent_path()}) {
            auto [at, added] = slackRoots_.try_emplace(root.native(), false);
            if (added) {
                std::error_code ec;
                at->second = fs::is_regular_file(root / "users.json", ec) &&
                             fs::is_regular_file(root / "channels.json", ec);
            }
            if (at->second) {
                return true;
            }
        }
        return false;
    }

    // Reads a text (a member of an archive) in a format.
    void ReadMemberText(InputFormat format, MappedFile& text, std::string_view path) {
        if (format == InputFormat::Slack) {
            import::ReadSlackDay(text, sink_, import::SlackChannelOf(path), &SlackUsersRead());
        } else {
            import::ReadText(format, text, sink_, options_);
        }
    }

    static std::string ForumLogRefusal(bool recognised) {
        return std::string(recognised ? "it reads as a forum log"
                                      : "it reads as no mail archive, chat export, thread file "
                                        "or CSV, so as a forum log") +
               ", which is read on its own (its article numbers are its own), not with other "
               "inputs nor from a folder or an archive";
    }

    // Mail archives, chat exports and CSV files share one space of message IDs per format (a
    // pipermail archive is a mail archive); each thread file numbers its posts in a space of its
    // own.
    void EnterSpace(InputFormat format) {
        std::string space(
            InputFormatName(format == InputFormat::Pipermail ? InputFormat::Mbox : format));
        if (format == InputFormat::Dat) {
            space += " " + tag_ + std::to_string(++threadFiles_);
        }
        if (!firstSpace_) {
            // A share marks every space: the first of the whole run is not known here.
            firstSpace_ = tag_.empty() ? space : std::string();
        }
        sink_.SetKeySpace(space == *firstSpace_ ? std::string_view() : std::string_view(space));
    }

    void Container(const std::string& path) {
        ArchivePtr a = NewArchiveReader();
        if (archive_read_open_filename(a.get(), path.c_str(), kBlockBytes) != ARCHIVE_OK) {
            throw ImportError(ArchiveError(a.get(), "cannot read the archive"));
        }
        outer_ = a.get();
        Outermost(path, [&] { Members(a.get(), path, 1, nullptr); });
    }

    static bool IsZstdFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        char head[4];
        ssize_t n = -1;
        if (fd >= 0) {
            n = ::pread(fd, head, sizeof head, 0);
            ::close(fd);
        }
        return n == 4 && import::IsZstd(std::string_view(head, 4));
    }

    // A zstd file is decoded here rather than by libarchive, whose decoder refuses the long
    // windows of dumps; what it holds (one text, or an archive) is read as an archive's member.
    void ZstdFile(const std::string& path) {
        import::FileSource file(path);
        import::ZstdSource zstd(file);
        zstdOuter_ = &file;
        Outermost(path, [&] {
            MemberData data(zstd, *this);
            ReadMember(data, path, path, 1);
        });
    }

    // Reads the outermost container of a file: damage after it gave a message is reported and
    // ends it, keeping what it gave.
    template <typename Read> void Outermost(const std::string& path, Read&& read) {
        const size_t first = sink_.Count();
        try {
            read();
        } catch (const ContainerDamage& damage) {
            // Damage before the container gave a message is no archive worth keeping a part of.
            if (sink_.Count() == first) {
                outer_ = nullptr;
                zstdOuter_ = nullptr;
                throw ImportError(damage.what());
            }
            report_.Add({ImportIssue::Damage, damage.Member, damage.Message, damage.Offset,
                         damage.Why + "; the rest of " + path + " is not read"});
        } catch (...) {
            outer_ = nullptr;
            zstdOuter_ = nullptr;
            throw;
        }
        containersRead_ += OuterPosition();
        outer_ = nullptr;
        zstdOuter_ = nullptr;
    }

    // Where the outermost container is, in bytes of its file, for the progress.
    uint64_t OuterPosition() const {
        if (zstdOuter_ != nullptr) {
            return zstdOuter_->Position();
        }
        return outer_ != nullptr ? static_cast<uint64_t>(
                                       std::max<la_int64_t>(0, archive_filter_bytes(outer_, -1)))
                                 : 0;
    }

    // The number of the site a dump's table belongs to: its folder, or its archive.
    uint64_t Site(const std::string& root) {
        const auto at = std::find(sites_.begin(), sites_.end(), root);
        if (at != sites_.end()) {
            return static_cast<uint64_t>(at - sites_.begin());
        }
        sites_.push_back(root);
        return sites_.size() - 1;
    }

    void Members(archive* a, const std::string& name, int depth, NestedSource* source) {
        archive_entry* entry = nullptr;
        bool any = false;
        while (true) {
            const int rc = archive_read_next_header(a, &entry);
            if (rc == ARCHIVE_EOF) {
                return;
            }
            if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
                Failed(a, source);
                // Damage between members; a container whose first member cannot be read is
                // no container this reads.
                if (options_.Strict || !any) {
                    throw ImportError(ArchiveError(a, "cannot read the archive"));
                }
                ContainerDamage damage(ArchiveError(a, "cannot read the archive"));
                damage.Why = ArchiveError(a, "the archive is damaged or cut off after a member");
                damage.Member = name;
                throw damage;
            }
            any = true;
            if (sink_.Aborted()) {
                return;
            }
            if (archive_format(a) == ARCHIVE_FORMAT_RAW &&
                archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
                // No filter took the data: its first bytes only looked like a container's.
                throw ImportError("cannot read it: a damaged compressed file or archive, or of a "
                                  "kind that is not read");
            }
            const char* pathname = archive_entry_pathname(entry);
            // The one member of a compressed file is the file itself.
            const std::string member =
                archive_format(a) == ARCHIVE_FORMAT_RAW
                    ? name
                    : name + ": " + (pathname != nullptr ? pathname : "(no name)");
            const auto type = archive_entry_filetype(entry);
            if (type == AE_IFDIR) {
                continue;
            }
            if (type != AE_IFREG || archive_entry_is_encrypted(entry) != 0) {
                summary_.AddPassedOver(member);
                continue;
            }
            try {
                Member(a, member, pathname != nullptr ? pathname : "", depth, source);
            } catch (const ContainerDamage& damage) {
                if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
                    throw;
                }
                ContainerDamage named(std::string(pathname != nullptr ? pathname : "(no name)") +
                                      ": " + damage.what());
                named.Why = damage.Why;
                named.Member = damage.Member;
                named.Message = damage.Message;
                named.Offset = damage.Offset;
                throw named;
            } catch (const ImportError& error) {
                if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
                    throw;
                }
                throw ImportError(std::string(pathname != nullptr ? pathname : "(no name)") + ": " +
                                  error.what());
            }
        }
    }

    // A member whose first bytes tell a container is read through; one whose content matches no
    // format is passed over. In a lenient import, a member whose data end at damage gives the
    // messages read before it, then the damage is thrown (ContainerDamage).
    void Member(archive* a, const std::string& member, std::string_view inner, int depth,
                NestedSource* source) {
        MemberData data(a, *this, source);
        ReadMember(data, member, inner, depth);
    }

    void ReadMember(MemberData& data, const std::string& member, std::string_view inner,
                    int depth) {
        std::string buffer;
        while (buffer.size() < kHeadBytes &&
               data.ReadInto(buffer, kHeadBytes - buffer.size()) > 0) {
        }
        if (buffer.empty()) {
            if (data.Damaged()) {
                data.TakeDamage(member, 0);
            }
            summary_.AddPassedOver(member);
            return;
        }
        if (IsContainerOf(buffer)) {
            try {
                Nested(data, std::move(buffer), member, depth);
            } catch (const ContainerDamage&) {
                throw;
            } catch (const ImportError&) {
                // What the nested archive could not make of data cut short: the damage of the
                // data is the reason.
                if (data.Damaged()) {
                    data.TakeDamage(member, 0);
                }
                throw;
            }
            if (data.Damaged()) {
                data.TakeDamage(member, 0);
            }
            return;
        }
        InputDetection detection = DetectInputOf(buffer);
        if (!detection.Refusal.empty()) {
            throw ImportError(detection.Refusal);
        }
        const std::string archive = member.substr(0, member.size() - inner.size());
        if (SlackAllowed() && SlackUsersName(inner) && JsonArray(buffer)) {
            SlackArchiveSide(archive, inner, false); // the export's folder
            HoldWhole(data, buffer, InputFormat::Slack);
            sink_.SetReport(&report_, member, options_.Strict);
            import::ReadSlackUsers(buffer, SlackUsersRead(), sink_);
            summary_.AddRead(member, InputFormat::Slack);
            if (data.Damaged()) {
                data.TakeDamage(member, 0);
            }
            return;
        }
        // A side file of a Slack export, or among the days of a channel when the content or the
        // format says Slack.
        const bool slack = (format_ == InputFormat::Slack && detection.Recognised) ||
                           (!format_ && detection.Format == InputFormat::Slack);
        if ((slack && !import::SlackDayName(inner)) || SlackArchiveSide(archive, inner, slack)) {
            if (data.Damaged()) {
                data.TakeDamage(member, 0);
            }
            summary_.AddPassedOver(member);
            return;
        }
        // Side files of an export (a list of users, channels) are JSON objects without messages.
        if (!detection.Recognised || (detection.Format == InputFormat::Chat && !format_ &&
                                      buffer.find("\"messages\"") == std::string::npos)) {
            if (data.Damaged()) {
                data.TakeDamage(member, 0);
            }
            summary_.AddPassedOver(member);
            return;
        }
        InputFormat format = format_ ? *format_ : detection.Format;
        if (format == InputFormat::Log) {
            throw ImportError(ForumLogRefusal(true));
        }
        // Each member is a file of its own to the report: its cases name it, and damage before
        // its first message fails rather than stops.
        sink_.SetReport(&report_, member, options_.Strict);
        if (format == InputFormat::Mbox || format == InputFormat::Pipermail) {
            EnterSpace(format);
            sink_.SetReplyRule(ReplyRuleFor(options_, format));
            StreamMbox(data, buffer, format, member);
        } else if (format == InputFormat::Reddit || format == InputFormat::StackExchange) {
            // Dumps are read as a stream whatever their size; the progress follows the file.
            EnterSpace(format);
            sink_.SetProgressSpan(done_, uint64_t{1} << 62, uint64_t{1} << 62);
            if (format == InputFormat::Reddit) {
                import::ReadReddit(data, buffer, sink_);
            } else {
                import::ReadSiteDump(data, buffer, sink_,
                                     Site(member.substr(0, member.find(": "))));
            }
            if (data.Damaged()) {
                summary_.AddRead(member, format);
                data.TakeDamage(member, 0);
            }
        } else {
            const uint64_t start = OuterPosition();
            HoldWhole(data, buffer, format);
            if (!format_) {
                // The whole text decides, as for a plain file (a first line longer than the
                // first bytes).
                detection = DetectInputOf(buffer);
                format = detection.Recognised ? detection.Format : format;
            }
            if (format == InputFormat::Log) {
                throw ImportError(ForumLogRefusal(true));
            }
            EnterSpace(format);
            sink_.SetReplyRule(ReplyRuleFor(options_, format));
            if (data.Damaged() &&
                (format == InputFormat::Csv || format == InputFormat::Dat ||
                 format == InputFormat::WhatsApp || format == InputFormat::Line)) {
                // The line the damage cut is not read.
                const size_t feed = buffer.rfind('\n');
                buffer.resize(feed == std::string::npos ? 0 : feed + 1);
            }
            MappedFile text(buffer, {});
            sink_.SetProgressSpan(done_ + start, OuterPosition() - start, buffer.size());
            if (data.Damaged()) {
                // A text cut short may end in a way its reader cannot take (a JSON export
                // without its end): the container's damage tells why.
                try {
                    ReadMemberText(format, text, inner);
                } catch (const ImportError&) {
                }
                summary_.AddRead(member, format);
                data.TakeDamage(member, 0);
            }
            ReadMemberText(format, text, inner);
        }
        summary_.AddRead(member, format);
    }

    // The rest of a member, held whole up to a bound.
    static void HoldWhole(MemberData& data, std::string& buffer, InputFormat format) {
        while (data.ReadInto(buffer, kBlockBytes) > 0) {
            if (buffer.size() > kMaxHeldBytes) {
                throw ImportError("larger than " + Bytes(kMaxHeldBytes) +
                                  " expanded, more than a " + std::string(InputFormatName(format)) +
                                  " member of an archive may be");
            }
        }
    }

    // A mail archive in stretches that each start with a message, so that each reads as a mail
    // archive of its own; their origins keep the numbers of lines and messages of the whole.
    void StreamMbox(MemberData& data, std::string& buffer, InputFormat format,
                    const std::string& member) {
        MappedFile::Origin origin;
        bool end = false;
        while (!sink_.Aborted()) {
            const uint64_t start = OuterPosition();
            while (!end && buffer.size() < kWindowBytes) {
                end =
                    data.ReadInto(buffer, std::min(kBlockBytes, kWindowBytes - buffer.size())) == 0;
            }
            size_t cut = buffer.size();
            if (!end) {
                size_t searched = 0;
                while ((cut = import::MboxLastSeparator(buffer, searched)) ==
                       std::string_view::npos) {
                    if (buffer.size() >= kMaxWindowBytes) {
                        // A message larger than a message may be: its reading says so.
                        cut = buffer.size();
                        break;
                    }
                    // Every separator before the last line feed has been judged whole; one
                    // whose line was not complete starts there.
                    const size_t feed = buffer.rfind('\n');
                    searched = feed == std::string::npos ? 0 : feed;
                    if (data.ReadInto(buffer, kBlockBytes) == 0) {
                        end = true;
                        cut = buffer.size();
                        break;
                    }
                }
            }
            if (end && data.Damaged()) {
                // The message the damage cut is not read: the ones before it are.
                cut = import::MboxLastSeparator(buffer);
                cut = cut == std::string_view::npos ? 0 : cut;
            }
            const std::string_view window(buffer.data(), cut);
            MappedFile text(window, origin);
            sink_.SetProgressSpan(done_ + start, OuterPosition() - start, window.size());
            sink_.SetReportOffset(origin.Offset);
            // Skipped messages have their numbers too.
            const uint64_t before = sink_.Seen() + report_.Skipped();
            import::ReadText(format, text, sink_, options_);
            origin.Offset += cut;
            origin.Messages += sink_.Seen() + report_.Skipped() - before;
            origin.Line += static_cast<size_t>(std::count(window.begin(), window.end(), '\n'));
            buffer.erase(0, cut);
            if (end && data.Damaged()) {
                data.TakeDamage(member, origin.Messages + 1, origin.Offset);
            }
            if (end && buffer.empty()) {
                return;
            }
        }
    }

    static la_ssize_t NestedRead(archive* a, void* client, const void** buffer) {
        auto* s = static_cast<NestedSource*>(client);
        if (!s->aheadGiven) {
            s->aheadGiven = true;
            *buffer = s->ahead.data();
            return static_cast<la_ssize_t>(s->ahead.size());
        }
        try {
            s->block.resize(kBlockBytes);
            const size_t n = s->data->Read(s->block.data(), s->block.size());
            *buffer = s->block.data();
            return static_cast<la_ssize_t>(n);
        } catch (...) {
            s->error = std::current_exception();
        }
        archive_set_error(a, EIO, "the data around it cannot be read");
        return -1;
    }

    void Nested(MemberData& data, std::string ahead, const std::string& member, int depth) {
        if (depth >= kMaxDepth) {
            throw ImportError("archives nested more than " + std::to_string(kMaxDepth) + " deep");
        }
        NestedSource source{&data, std::move(ahead), false, {}, {}};
        ArchivePtr a = NewArchiveReader();
        const int rc = archive_read_open(a.get(), &source, nullptr, NestedRead, nullptr);
        try {
            if (rc != ARCHIVE_OK) {
                Failed(a.get(), &source);
                throw ImportError(ArchiveError(a.get(), "cannot read the archive"));
            }
            Members(a.get(), member, depth + 1, &source);
        } catch (const ImportError&) {
            Failed(a.get(), &source);
            throw;
        }
    }

    MessageSink& sink_;
    std::optional<InputFormat> format_;
    const ImportOptions& options_;
    ImportSummary& summary_;
    ImportReport& report_;
    uint64_t done_ = 0;           // bytes of the files read so far
    uint64_t expanded_ = 0;       // bytes read out of containers so far
    uint64_t containersRead_ = 0; // bytes of the container files read before the current one
    archive* outer_ = nullptr;
    import::ByteSource* zstdOuter_ = nullptr;
    std::vector<std::string> sites_;
    std::optional<std::string> firstSpace_;
    size_t threadFiles_ = 0;
    std::string tag_;
    import::SlackUsers slackUsers_;          // the users of the Slack exports read
    bool slackRead_ = false;                 // whether a Slack export's file was read
    std::map<std::string, bool> slackRoots_; // folders known to hold a Slack export or not
    // "ARCHIVE: " and a folder, with what of a Slack export was met there.
    std::map<std::string, int> slackArchiveRoots_;
};

// The files of a folder in the order of their names, each folder's folders in their place in
// that order; entries that are no regular file (and links to folders) are passed over.
void FolderFiles(const std::string& folder, std::vector<Entry>& files, ImportSummary& summary,
                 int depth) {
    namespace fs = std::filesystem;
    if (depth > 64) {
        throw ImportError(folder + ": folders nested more than 64 deep");
    }
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        throw ImportError("cannot read the folder " + folder + ": " + ec.message());
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            throw ImportError("cannot read the folder " + folder + ": " + ec.message());
        }
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
        return x.path().filename().native() < y.path().filename().native();
    });
    for (const fs::directory_entry& e : entries) {
        const std::string path = e.path().native();
        const fs::file_status link = e.symlink_status(ec);
        if (!ec && fs::is_directory(link)) {
            FolderFiles(path, files, summary, depth + 1);
            continue;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            summary.AddPassedOver(path);
            continue;
        }
        files.push_back({path, false, static_cast<uint64_t>(st.st_size)});
    }
}

} // namespace

bool IsContainerOf(std::string_view head) {
    return StartsWith(head, "\x1F\x8B") || // gzip
           StartsWith(head, "BZh") ||      // bzip2
           StartsWith(head, std::string_view("\xFD"
                                             "7zXZ\0",
                                             6)) || // xz
           StartsWith(head, "\x28\xB5\x2F\xFD") ||  // zstd
           StartsWith(head, "PK\x03\x04") ||
           StartsWith(head, "PK\x05\x06") ||                       // zip
           StartsWith(head, "7z\xBC\xAF\x27\x1C") ||               // 7z
           (head.size() >= 262 && head.substr(257, 5) == "ustar"); // tar
}

bool IsContainer(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    char head[512];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            n = ::pread(fd, head, sizeof head, 0);
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    return n > 0 && IsContainerOf(std::string_view(head, static_cast<size_t>(n)));
}

namespace import {

std::vector<InputEntry> ListInputs(const std::vector<std::string>& paths, ImportSummary& summary) {
    std::vector<Entry> files;
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            throw ImportError("cannot open " + path + ": " + std::strerror(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            FolderFiles(path, files, summary, 0);
        } else if (S_ISREG(st.st_mode)) {
            files.push_back({path, true, static_cast<uint64_t>(st.st_size)});
        } else {
            throw ImportError("cannot read " + path + ": not a regular file or folder");
        }
    }
    return files;
}

void ShareCarry::Add(const ShareCarry& later) {
    for (const std::string& site : later.Sites) {
        if (std::find(Sites.begin(), Sites.end(), site) == Sites.end()) {
            Sites.push_back(site);
        }
    }
    // The first list that names a user gives its handle.
    std::set<std::string> known;
    for (const auto& user : SlackUsers) {
        known.insert(user.first);
    }
    for (const auto& user : later.SlackUsers) {
        if (known.insert(user.first).second) {
            SlackUsers.push_back(user);
        }
    }
}

void ReadInputs(const std::vector<InputEntry>& files, std::optional<InputFormat> format,
                const ImportOptions& options, MessageSink& sink, std::string_view tag,
                ImportSummary& summary, ImportReport& report, const ShareCarry& carry,
                ShareCarry* after) {
    InputRun run(sink, format, options, summary, report, tag);
    run.Carry(carry);
    for (const Entry& e : files) {
        run.File(e);
        report.Messages = sink.Count();
        report.Channels = sink.ChannelsSeen();
        if (sink.Aborted()) {
            break;
        }
    }
    if (after != nullptr) {
        *after = run.Carried();
    }
}

} // namespace import

LogRunResult RunImports(const std::vector<std::string>& paths, std::optional<InputFormat> format,
                        MemberList& members, ArticleList& articles,
                        std::vector<ImportIdentity>& identities, const LogRunHooks& hooks,
                        std::string* error, const ImportOptions& options, ImportSummary* summary,
                        ImportReport* report) {
    return import::RunAside(
        members, articles, identities, report, error, "", "the inputs",
        [&](ImportReport& noted, MemberList& newMembers, ArticleList& newArticles,
            std::vector<ImportIdentity>& newIdentities) {
            ImportSummary found;
            const std::vector<Entry> files = import::ListInputs(paths, found);
            uint64_t total = 0;
            for (const Entry& e : files) {
                total += e.Size;
            }
            MessageSink sink(hooks, static_cast<size_t>(total));
            sink.SetOptions(options);
            import::ReadInputs(files, format, options, sink, {}, found, noted);
            if (sink.Aborted()) {
                return LogRunResult::Aborted;
            }
            const LogRunResult result = sink.Build(newMembers, newArticles, newIdentities);
            if (summary != nullptr) {
                *summary = std::move(found);
            }
            return result;
        });
}

} // namespace veldramor
