// Plain byte records for what the ranks send each other: whole numbers in the machine's order
// (every rank of a run is the same program on the same kind of machine) and texts with their
// lengths.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace veldramor::mpi {

class WireOut {
public:
    template <typename T> void Put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Text(std::string_view text) {
        Put(static_cast<uint64_t>(text.size()));
        bytes_.append(text);
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads what a WireOut wrote; a record that runs past the end throws (a fault of the program,
// never of its input).
class WireIn {
public:
    explicit WireIn(std::string_view bytes) : bytes_(bytes) {}
    template <typename T> T Get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        Need(sizeof value);
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::string_view Text() {
        const auto size = Get<uint64_t>();
        Need(size);
        const std::string_view text = bytes_.substr(at_, size);
        at_ += size;
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    void Need(uint64_t n) const {
        if (n > bytes_.size() - at_) {
            throw std::logic_error("a record from another rank ends early");
        }
    }
    std::string_view bytes_;
    size_t at_ = 0;
};

} // namespace veldramor::mpi
