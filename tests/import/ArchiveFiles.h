// Archives and compressed files for the tests of the imports, written with libarchive's writer.
#pragma once

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace vdtest {

// Writes an archive: format "zip", "ustar", "7zip" or "raw" (one member), filter "" or "gzip",
// "bzip2", "xz", "zstd".
inline void WriteArchive(const std::string& path, const std::string& format,
                         const std::string& filter,
                         const std::vector<std::pair<std::string, std::string>>& members) {
    archive* a = archive_write_new();
    ASSERT_EQ(archive_write_set_format_by_name(a, format.c_str()), ARCHIVE_OK);
    if (!filter.empty()) {
        ASSERT_EQ(archive_write_add_filter_by_name(a, filter.c_str()), ARCHIVE_OK);
    }
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(a, content.data(), content.size()),
                  static_cast<la_ssize_t>(content.size()));
        archive_entry_free(e);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

} // namespace vdtest
