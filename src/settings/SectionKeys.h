// The keys of a settings section, described once.
//
// A section's description is a function template that names every key in writing order with its
// member, its default and its bounds:
//
//     template <class Keys, class S> void MainKeys(Keys& k, S& s) {
//         k.Bounds(s.Bounds);
//         k.Int("SortColumn1", s.SortColumn1, Default{0});
//         ...
//     }
//
// SectionReader walks it to fill the struct from a loaded document, SectionWriter walks it (over
// a const struct) to write every key into a document, so a key's name is spelled in one place.
//
// Defaults: a key that is missing or unreadable keeps the member's value from before the read,
// unless the description gives a fixed Default. Bounds: Within brings a value into a range, as
// the window's field would; Style keeps the low 8 bits of a font style. Text values have to be
// UTF-8; anything else (Shift-JIS from a file made on Windows) counts as missing.
#pragma once

#include "settings/Profile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veldramor {

// A fixed default, used instead of the member's current value.
struct Default {
    std::int32_t value;
};
struct DefaultText {
    std::string_view value;
};
// The range a read value is brought into.
struct Within {
    std::int32_t min;
    std::int32_t max;
};

// The key of the n-th entry of a numbered key ("Lv1ColWidth" and 3: "Lv1ColWidth3").
inline std::string NumberedKey(std::string_view word, std::size_t n) {
    return std::string(word) + std::to_string(n);
}

// The left, top, width and height of a window, in the order the section writes them.
inline constexpr const char* kBoundsKeys[] = {"Top", "Left", "Width", "Height"};

class SectionReader {
public:
    SectionReader(const ProfileDocument& document, std::string_view section)
        : doc_(document), section_(section) {}
    // The reader keeps a reference: the document has to outlive it.
    SectionReader(ProfileDocument&&, std::string_view) = delete;

    void Int(std::string_view key, std::int32_t& value) {
        value = doc_.ReadInt(section_, key, value);
    }
    void Int(std::string_view key, std::int32_t& value, Default def) {
        value = doc_.ReadInt(section_, key, def.value);
    }
    void Int(std::string_view key, std::int32_t& value, Within range) {
        value = std::clamp(doc_.ReadInt(section_, key, value), range.min, range.max);
    }
    void Style(std::string_view key, std::int32_t& value) {
        value = doc_.ReadInt(section_, key, value) & 0xFF;
    }
    void Flag(std::string_view key, bool& value, Default def) {
        value = doc_.ReadFlag(section_, key, def.value != 0);
    }
    void Text(std::string_view key, std::string& value) { value = Utf8Text(key, value); }
    // A value taken as the file's bytes, whatever they are.
    void Bytes(std::string_view key, std::string& value) {
        value = doc_.ReadText(section_, key, value);
    }
    void Text(std::string_view key, std::string& value, DefaultText def) {
        value = Utf8Text(key, def.value);
    }
    // Keys word0, word1, ... one per entry.
    template <std::size_t N> void Ints(std::string_view word, std::array<std::int32_t, N>& values) {
        for (std::size_t i = 0; i < N; ++i) {
            Int(NumberedKey(word, i), values[i]);
        }
    }
    // A WindowBounds.
    template <class WindowBounds> void Bounds(WindowBounds& bounds) {
        Int(kBoundsKeys[0], bounds.Top);
        Int(kBoundsKeys[1], bounds.Left);
        Int(kBoundsKeys[2], bounds.Width);
        Int(kBoundsKeys[3], bounds.Height);
    }

private:
    std::string Utf8Text(std::string_view key, std::string_view def) const {
        std::string value = doc_.ReadText(section_, key, def);
        return IsValidUtf8(value) ? value : std::string(def);
    }

    const ProfileDocument& doc_;
    std::string_view section_;
};

// Writes into the document; after the first failure it writes nothing more.
class SectionWriter {
public:
    SectionWriter(ProfileDocument& document, std::string_view section)
        : doc_(document), section_(section) {}

    // The defaults and bounds of a key matter to reading only.
    template <class... Rule> void Int(std::string_view key, std::int32_t value, Rule...) {
        ok_ = ok_ && doc_.WriteInt(section_, key, value);
    }
    void Style(std::string_view key, std::int32_t value) { Int(key, value); }
    void Flag(std::string_view key, bool value, Default) {
        ok_ = ok_ && doc_.WriteFlag(section_, key, value);
    }
    template <class... Rule> void Text(std::string_view key, std::string_view value, Rule...) {
        ok_ = ok_ && doc_.WriteText(section_, key, value);
    }
    void Bytes(std::string_view key, std::string_view value) { Text(key, value); }
    template <std::size_t N>
    void Ints(std::string_view word, const std::array<std::int32_t, N>& values) {
        for (std::size_t i = 0; i < N; ++i) {
            Int(NumberedKey(word, i), values[i]);
        }
    }
    template <class WindowBounds> void Bounds(const WindowBounds& bounds) {
        Int(kBoundsKeys[0], bounds.Top);
        Int(kBoundsKeys[1], bounds.Left);
        Int(kBoundsKeys[2], bounds.Width);
        Int(kBoundsKeys[3], bounds.Height);
    }

    bool Ok() const { return ok_; }

private:
    ProfileDocument& doc_;
    std::string_view section_;
    bool ok_ = true;
};

// Loads the file, lets describe write the section's keys through a SectionWriter, and replaces
// the file once. On failure the file stays as it was, "<path> に書き込めません" is reported once
// through onError, and the result is false.
template <class Describe>
bool WriteSection(const ProfileFile& file, std::string_view section, Describe&& describe,
                  const SettingsErrorSink& onError) {
    ProfileDocument document = ProfileDocument::Load(file.Path());
    SectionWriter writer(document, section);
    describe(writer);
    if (writer.Ok() && document.Save()) {
        return true;
    }
    if (onError) {
        onError(file.WriteErrorMessage());
    }
    return false;
}

} // namespace veldramor
