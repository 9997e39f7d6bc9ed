// The files of the tests of several inputs: a test's own folder to write them in, and archives
// and compressed files written with libarchive's writer.
#pragma once

#include "SjisText.h"
#include "import/ArchiveFiles.h"
#include "import/Import.h"
#include "log/Member.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>; // name, content

using vdtest::WriteArchive;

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
