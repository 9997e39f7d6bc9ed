// The settings file: a profile (INI) file of sections and "key=value" lines, read and written one
// value at a time by its path.
//
// Rules of the format as this class applies them:
// - A line whose first non-blank byte is '[' and which holds a ']' is a section heading; the name
//   is what lies between the '[' and the last ']' on the line, without surrounding blanks.
// - A line holding '=' inside a section is a key line: the key is the text before the first '=',
//   the value the text after it, both without surrounding blanks. Lines starting with ';' and all
//   other lines are kept but never read.
// - Section and key names are compared without regard to ASCII case. The first section of a name
//   is the one that counts; within it the first line of a key.
// - On reading, one pair of matching quotes (double or single) enclosing the value is dropped, and
//   at most kMaxValueBytes bytes of the value are returned (never half a UTF-8 character when the
//   value is valid UTF-8).
// - A ProfileDocument reads the file once and serves every read of it from memory; its writes
//   change lines in memory, and Save replaces the whole file once through SaveFile, so a crash, a
//   kill or a full disk leaves either the old or the new file, never a truncated one nor a stray
//   one. ProfileFile's calls each load the file, and a write saves it at once. Every other line
//   (unknown sections and keys, comments, blank lines, CR LF line ends) is kept byte for byte; new
//   lines take the line end that the file already uses. The file's permission bits are kept. A
//   write that would not change the file does not touch it. A symbolic link at the path is
//   followed: its target is replaced and the link stays.
//
// Text is handled as bytes. The program writes UTF-8; a file made on Windows in Shift-JIS is read
// without harm: its bytes are returned as they are (ASCII values such as numbers read normally),
// and callers that need UTF-8 treat a value that is not valid UTF-8 as missing (IsValidUtf8).
#pragma once

#include "text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veldramor {

// Receives the text of a failed settings write, for the window's error box.
using SettingsErrorSink = std::function<void(const std::string& message)>;

// The settings file held in memory: loaded once, read and changed key by key, saved once.
class ProfileDocument {
public:
    // A missing file gives an empty document; a file that cannot be read (not a regular file,
    // larger than ProfileFile::kMaxFileBytes, no permission) reads as missing and cannot be
    // written. An empty path (no settings file) gives an empty document without looking at the
    // disk; it cannot be saved.
    static ProfileDocument Load(const std::filesystem::path& path);
    // How many times this process has read a settings file (Load with a path): the seam through
    // which tests hold start-up to one read of the file.
    static std::uint64_t LoadCount();

    // As ProfileFile's calls of the same names.
    std::string ReadText(std::string_view section, std::string_view key,
                         std::string_view def) const;
    std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t def) const;
    bool ReadFlag(std::string_view section, std::string_view key, bool def) const;
    // Change the document only; false for a name that could not be read back or an unreadable
    // file.
    bool WriteText(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value);
    bool WriteFlag(std::string_view section, std::string_view key, bool value);
    bool DropSection(std::string_view section);

    // Replaces the file when the document has changed (true at once when it has not).
    bool Save();

private:
    ProfileDocument() = default;
    std::filesystem::path path_;
    std::string data_;
    bool missing_ = false;
    bool unreadable_ = false;
    bool changed_ = false;
};

class ProfileFile {
public:
    // Values longer than this are cut on reading (a 1024-byte buffer with its terminator).
    static constexpr std::size_t kMaxValueBytes = 1023;
    // A file larger than this is treated as missing by reads, and writes to it fail.
    static constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;

    explicit ProfileFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    // The file as it is now, for reading many keys from one read of it.
    ProfileDocument Load() const { return ProfileDocument::Load(path_); }

    // The text of a missing file, section or key is def, returned unchanged.
    std::string ReadText(std::string_view section, std::string_view key,
                         std::string_view def) const;
    // A value that is not a whole number (see ParseProfileInt) gives def.
    std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t def) const;
    // Read as an integer with the default 1 or 0; any value other than 0 is true.
    bool ReadFlag(std::string_view section, std::string_view key, bool def) const;

    // The object holds nothing but the path, so writing does not change it (hence const).
    // Each returns false when the file or its folder cannot be written; the old file then stays
    // as it was, and so does a file that the user may not write. A missing folder is created. A
    // value is written up to its first line break (CR, LF or NUL), so a value can never add lines
    // of its own. A value with blanks around it, or enclosed in a pair of quotes, is written
    // inside double quotes so that it reads back as it was. A section name holding ']' or a line
    // break, or a key name holding '=' or a line break, starting with '[' or ';', or with blanks
    // around it, could not be read back and is refused (false).
    bool WriteText(std::string_view section, std::string_view key, std::string_view value) const;
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value) const;
    bool WriteFlag(std::string_view section, std::string_view key, bool value) const;

    // Erases every section of that name: its heading and its lines up to its last key line
    // (comments and blank lines after the last key stay, as they usually belong to what follows).
    // Erasing a section that is not there succeeds without touching the file.
    bool DropSection(std::string_view section) const;

    // "<full path> に書き込めません", the text reported when a write or an erase fails.
    std::string WriteErrorMessage() const;
    // What that text adds to the path.
    static constexpr std::string_view kWriteErrorSuffix = " に書き込めません";

private:
    std::filesystem::path path_;
};

// Integers as the settings file stores them: an optional sign, then decimal digits, or "0x", "0X"
// or "$" followed by hexadecimal digits; nothing else, and no blanks. A decimal number must fit in
// 32 signed bits. A hexadecimal number may go up to 0xFFFFFFFF and wraps to 32 signed bits, as
// Windows colour values do (0x80000008 is -2147483640); a sign before it negates the wrapped
// value. Anything that does not fit gives nullopt.
std::optional<std::int32_t> ParseProfileInt(std::string_view text);

} // namespace veldramor
