// The settings file of a fuzz target: one file for the whole fuzzing session, in a folder removed
// when the session ends, that each input overwrites.
#pragma once

#include "SettingsTestSupport.h"

#include <filesystem>
#include <system_error>

namespace {

// Where the session's folder goes: in memory where there is such a file system, since each write
// of the settings file flushes it to disk, which on a disk costs more than everything else a run
// does.
std::filesystem::path SessionBase() {
    std::error_code error;
    const std::filesystem::path memory("/dev/shm");
    return std::filesystem::is_directory(memory, error) ? memory
                                                        : std::filesystem::temp_directory_path();
}

const std::filesystem::path& SettingsPath() {
    static const veldramor::test::TempDir folder(SessionBase());
    static const std::filesystem::path path = folder / "fuzz.ini";
    return path;
}

} // namespace
