// The files of the tests of several inputs: a test's own folder to write them in, and archives
// and compressed files written with libarchive's writer.
#pragma once

#include "SjisText.h"
#include "import/Import.h"
#include "log/Member.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>; // name, content

// Writes an archive: format "zip", "ustar", "7zip" or "raw" (one member), filter "" or "gzip",
// "bzip2", "xz", "zstd".
inline void WriteArchive(const std::string& path, const std::string& format,
                         const std::string& filter, const Members& members) {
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

// A member's statistics in one line, its comment targets by their source identities (source:
// member ID to identity): "says/volume root n/v commented n/v target:n/v ...".
inline std::string MemberLine(const veldramor::Member& m,
                              std::map<std::string, std::string>& source) {
    std::ostringstream s;
    s << m.SayCount << "/" << m.SayVolume << " root " << m.RootSayCount << "/" << m.RootSayVolume
      << " commented " << m.CommentedCount << "/" << m.CommentedVolume;
    for (const auto& t : m.SayList) {
        s << " " << source[t.ID] << ":" << t.SayCount << "/" << t.SayVolume;
    }
    return s.str();
}

// A test with a folder of its own, removed after it.
class InputFilesTest : public ::testing::Test {
protected:
    // Writes a file of the folder, making the folders on its path.
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = dir_.File(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        vdtest::WriteFile(path, content);
        return path;
    }
    vdtest::TempDir dir_;
};

} // namespace
