// The version block that the executable carries in its own file: a marker, the block's size and
// a list of entries, each a look-up path ("\VarFileInfo\Translation",
// "\StringFileInfo\041103A4\ProductName", ...) with its value bytes. Sizes are 16-bit
// little-endian. The block is built at compile time, so it stands in the file as it is.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace veldramor::ui {

inline constexpr std::array<char, 12> kVersionMagic = {'\x7f', 'V', 'D', 'V', 'E',    'R',
                                                       'I',    'N', 'F', 'O', '\x1a', '\x00'};

struct VersionEntry {
    std::string_view path;
    std::string_view value; // raw bytes; text values carry their terminating zero
};

template <size_t N> constexpr size_t VersionBlockSize(const std::array<VersionEntry, N>& entries) {
    size_t size = kVersionMagic.size() + 2;
    for (const VersionEntry& e : entries)
        size += 2 + e.path.size() + 2 + e.value.size();
    return size + 2;
}

template <size_t Size, size_t N>
constexpr std::array<char, Size> PackVersionBlock(const std::array<VersionEntry, N>& entries) {
    std::array<char, Size> out{};
    size_t at = 0;
    auto put16 = [&](size_t v) {
        out[at++] = static_cast<char>(v & 0xFF);
        out[at++] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto putBytes = [&](std::string_view bytes) {
        for (char c : bytes)
            out[at++] = c;
    };
    for (char c : kVersionMagic)
        out[at++] = c;
    put16(Size);
    for (const VersionEntry& e : entries) {
        put16(e.path.size());
        putBytes(e.path);
        put16(e.value.size());
        putBytes(e.value);
    }
    put16(0);
    return out;
}

// The same at run time (for tests that write executables of their own).
template <size_t N> std::string PackVersionBlockString(const std::array<VersionEntry, N>& entries) {
    std::string out(kVersionMagic.data(), kVersionMagic.size());
    auto put16 = [&](size_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(VersionBlockSize(entries));
    for (const VersionEntry& e : entries) {
        put16(e.path.size());
        out.append(e.path);
        put16(e.value.size());
        out.append(e.value);
    }
    put16(0);
    return out;
}

// Translation value of Japanese (0x0411) in code page 932 (0x03A4): language in the low 16 bits.
inline constexpr std::string_view kTranslationJapanese{"\x11\x04\xA4\x03", 4};

} // namespace veldramor::ui
