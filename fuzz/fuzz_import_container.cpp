// The import of compressed files and archives: the first byte chooses how the rest is given, as
// it comes (a damaged or hostile container of any kind) or wrapped by libarchive's writer in a
// compressed file, a zip, a tar (plain or compressed) or a 7z archive, beside a picture and
// inside a second archive, so that every format's reader is reached through each container; the
// same byte chooses a lenient or a strict import. The import either fails with a reason or gives
// consistent statistics, never anything else, and a strict one never skips or stops at damage.
#include "ImportedMembers.h"
#include "MemoryFile.h"
#include "import/Import.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Wrapping {
    const char* format; // libarchive's name of the archive format
    const char* filter; // of the compression, or nullptr
};

constexpr std::array<Wrapping, 10> kWrappings = {{{"raw", "gzip"},
                                                  {"raw", "bzip2"},
                                                  {"raw", "xz"},
                                                  {"raw", "zstd"},
                                                  {"zip", nullptr},
                                                  {"ustar", nullptr},
                                                  {"ustar", "gzip"},
                                                  {"ustar", "zstd"},
                                                  {"7zip", nullptr},
                                                  {"zip", "nested"}}};

// The members written into an archive in memory; empty when libarchive refuses.
std::string Archive(const Wrapping& w, std::string_view payload, bool withPicture) {
    std::string out(payload.size() * 2 + (size_t{64} << 10), '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    bool ok = archive_write_set_format_by_name(a, w.format) == ARCHIVE_OK &&
              (w.filter == nullptr || archive_write_add_filter_by_name(a, w.filter) == ARCHIVE_OK);
    // Fast settings: the encoders' default dictionaries would cost more than the reading.
    if (ok && w.filter != nullptr) {
        archive_write_set_filter_option(a, nullptr, "compression-level", "1");
    }
    if (ok && std::string_view(w.format) == "7zip") {
        archive_write_set_format_option(a, nullptr, "compression", "deflate");
    }
    const bool opened =
        ok && archive_write_open_memory(a, out.data(), out.size(), &used) == ARCHIVE_OK;
    ok = ok && opened;
    const auto add = [&](const char* name, std::string_view data) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        ok =
            ok && archive_write_header(a, e) == ARCHIVE_OK &&
            archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
        archive_entry_free(e);
    };
    if (ok && withPicture) {
        add("a/picture.png", std::string_view("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    }
    if (ok) {
        add("a/b/input", payload);
    }
    ok = opened && archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    out.resize(ok ? used : 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    static const MemoryFile file;
    if (size == 0) {
        return 0;
    }
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t choice = data[0] % (kWrappings.size() + 1);
    std::string bytes(payload);
    if (choice > 0) {
        const Wrapping& w = kWrappings[choice - 1];
        const bool nested = w.filter != nullptr && std::string_view(w.filter) == "nested";
        bytes = nested ? Archive({"zip", nullptr}, Archive({"ustar", "gzip"}, payload, true), false)
                       : Archive(w, payload, std::string_view(w.format) != "raw");
        if (bytes.empty()) {
            return 0;
        }
    }
    file.Assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ImportOptions options;
    options.MaxExpanded = size_t{64} << 20;
    options.Strict = data[0] / (kWrappings.size() + 1) % 2 == 1;
    ImportReport report;
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    std::string error;
    const LogRunResult result = RunImports({file.Path()}, std::nullopt, members, articles,
                                           identities, {}, &error, options, nullptr, &report);
    if (result != LogRunResult::Completed) {
        if (result != LogRunResult::Failed || error.empty() || !members.empty()) {
            std::abort();
        }
        return 0;
    }
    if (options.Strict && (report.Skipped() > 0 || !report.Stops.empty())) {
        std::abort();
    }
    fuzz::CheckImportedMembers(members, identities);
    return 0;
}
