// The aliases of one person's several identities chosen in the window, kept per input beside the
// settings file: a folder "<settings file>.aliases" next to it holds one file per input, named
// by a fixed hash of the input's paths ("I" and sixteen hexadecimal digits, ".txt"), written in
// the aliases file format of the command line ("IDENTITY = CANONICAL IDENTITY" lines), so that
// the file can be given to --aliases as it stands.
#pragma once

#include "settings/Profile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veldramor {

class AliasMemory {
public:
    explicit AliasMemory(std::filesystem::path settingsFile)
        : settingsFile_(std::move(settingsFile)) {}

    // The name of the file of an input given by these paths (in that order).
    static std::string KeyOf(const std::vector<std::string>& inputs);
    // Where the aliases of the input are kept; empty without a settings file.
    std::filesystem::path FileOf(const std::vector<std::string>& inputs) const;

    // The text kept for the input; nothing when none is kept or it cannot be read.
    std::optional<std::string> Read(const std::vector<std::string>& inputs) const;
    // Keeps the text for the input, replacing the file whole (an empty text removes it); on
    // failure reports "<path> に書き込めません" through onError and returns false.
    bool Write(const std::vector<std::string>& inputs, const std::string& text,
               const SettingsErrorSink& onError) const;

private:
    std::filesystem::path settingsFile_;
};

} // namespace veldramor
