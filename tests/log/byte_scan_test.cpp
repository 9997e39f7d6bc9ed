// Every vector kernel of the reader's byte scans against its plain twin, on the inputs where
// they could part: bytes around the borders of their vector widths, every byte value.
#include "log/ByteScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace veldramor;

TEST(SlashScanners, EveryWayListsTheSameSlashes) {
    std::mt19937 rng(11);
    std::string bytes(64 * 40 + 7, '\0');
    for (char& c : bytes) {
        // About one byte in eight is a slash. The others take any value, so some of them are
        // slashes too, and the plain loop below counts those as well.
        const auto r = rng() % 8;
        c = r == 0 ? '/' : static_cast<char>(rng() % 256);
    }
    std::vector<uint32_t> expected;
    // The expected list comes from a plain loop over the same half-open range, starting at 3,
    // which is off any vector alignment, and stopping 4 bytes before the buffer ends.
    for (size_t p = 3; p < 3 + 64 * 40; ++p) {
        if (bytes[p] == '/') {
            expected.push_back(static_cast<uint32_t>(p));
        }
    }
    for (const SlashScanner scan : SlashScanners()) {
        // This holds kScanSlack spare entries past the largest count the range can give, then
        // shrinks to the count the scanner returns.
        std::vector<uint32_t> got(64 * 40 + kScanSlack);
        got.resize(scan(bytes.data(), 3, 3 + 64 * 40, got.data()));
        EXPECT_EQ(got, expected);
    }
}

TEST(TrimHandle, VectorKernelAgreesWithItsTwin) {
    // Values on each side of 0x20, control bytes, and bytes from 0x80 up, which are negative as a
    // signed char.
    const std::string bytes = {' ',    '\t',   '\r',   '\n',   '\0',   'a',    '!',
                               '\x20', '\x21', '\x7f', '\x80', '\x82', '\xa0', '\xff'};
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) {
        std::string field;
        // Every fourth field has a random length from 0 to 19 bytes, so it can be shorter or
        // longer than 16.
        const size_t length = i % 4 == 0 ? rng() % 20 : 16; // the kernel takes 16 bytes
        for (size_t k = 0; k < length; ++k) {
            field += bytes[rng() % bytes.size()];
        }
        ASSERT_EQ(TrimHandle(field), TrimHandlePlain(field)) << i;
    }
    EXPECT_EQ(TrimHandlePlain("  ab c\x20\t"), "ab c");
    EXPECT_EQ(TrimHandlePlain(std::string(16, ' ')), "");
}

TEST(FindByte, AgreesWithAPlainSearchAcrossVectorBorders) {
    std::mt19937 rng(17);
    for (int i = 0; i < 2000; ++i) {
        std::string text(rng() % 70, 'x');
        for (char& c : text) {
            c = rng() % 9 == 0 ? '\n' : static_cast<char>(rng() % 256);
        }
        const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        // When no line feed follows from, find gives npos, and the minimum turns it into the text
        // size.
        const size_t expected = std::min(text.find('\n', from), text.size());
        ASSERT_EQ(FindLineFeed(text.data(), from, text.size()), expected) << i;
    }
}

TEST(LineEndSeeing, VectorKernelAgreesWithItsTwin) {
    std::mt19937 rng(23);
    const char wanted = '\xd6';
    for (int i = 0; i < 4000; ++i) {
        std::string text(rng() % 80, 'x');
        for (char& c : text) {
            const auto r = rng() % 16;
            c = r == 0 ? '\n' : r == 1 ? wanted : static_cast<char>(rng() % 256);
        }
        const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        // Both flags start true and must end equal.
        bool seen = true;
        bool seenPlain = true;
        const size_t end = LineEndSeeing(text.data(), from, text.size(), wanted, seen);
        ASSERT_EQ(end, LineEndSeeingPlain(text.data(), from, text.size(), wanted, seenPlain)) << i;
        ASSERT_EQ(seen, seenPlain) << i;
        ASSERT_EQ(end, std::min(text.find('\n', from), text.size())) << i;
    }
}
