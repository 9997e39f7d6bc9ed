// Test helpers: Shift-JIS text from UTF-8 literals, temporary files and forum-log lines.
#pragma once

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vdtest {

// One conversion through iconv; throws when the text does not convert.
inline std::string Convert(std::string_view text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    std::string out(text.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(text.data());
    size_t srcLeft = text.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) {
        throw std::runtime_error(std::string("not convertible to ") + to);
    }
    out.resize(out.size() - dstLeft);
    return out;
}

// Shift-JIS bytes of a UTF-8 text, and back.
inline std::string Sjis(std::string_view utf8) {
    return Convert(utf8, "CP932", "UTF-8");
}
inline std::string Utf8(std::string_view sjis) {
    return Convert(sjis, "UTF-8", "CP932");
}

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vdtest.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A header line of form A (without its line feed): number, ID, the handle (Shift-JIS bytes)
// padded to its 16-byte field, and a date as forum logs carry after it.
inline std::string Header(int number, std::string_view id, std::string_view handleSjis) {
    char num[16];
    std::snprintf(num, sizeof num, "%05d", number);
    std::string handle(handleSjis);
    if (handle.size() < 16) {
        handle.resize(16, ' ');
    }
    return std::string(num) + "/00000 " + std::string(id) + "  " + handle + " 26/12/14 05:44";
}

// Line 2 of a comment on article `to`.
inline std::string CommentLine(int to) {
    char num[16];
    std::snprintf(num, sizeof num, "%05d", to);
    return std::string(num) + Sjis("へのコメント");
}

} // namespace vdtest

namespace vdtest {

// One article of exactly `size` bytes: header, line 2 (a comment marker when commentTo > 0),
// filler lines.
inline std::string ArticleText(int number, std::string_view id, std::string_view handleSjis,
                               size_t size, int commentTo = 0) {
    std::string text = Header(number, id, handleSjis) + "\n";
    text += (commentTo > 0 ? CommentLine(commentTo) : std::string("body")) + "\n";
    if (text.size() >= size) {
        throw std::runtime_error("article too small for its header");
    }
    const size_t rest = size - text.size();
    text += std::string(rest - 1, 'x') + "\n";
    return text;
}

// The three-member example: seven articles by A, B and C, and a closing header line (the text
// after the last header line is never delivered).
inline std::string WorkedExampleLog() {
    const std::string a = "AAA00001", b = "BBB00002", c = "CCC00003";
    const std::string ha = Sjis("あるふぁ"), hb = Sjis("ぶらぼー"), hc = Sjis("ちゃーりー");
    std::string log;
    log += ArticleText(1, a, ha, 500);
    log += ArticleText(2, b, hb, 300, 1);
    log += ArticleText(3, a, ha, 400, 2);
    log += ArticleText(4, c, hc, 600);
    log += ArticleText(5, b, hb, 200, 4);
    log += ArticleText(6, a, ha, 300, 5);
    log += ArticleText(7, c, hc, 250, 1);
    log += Header(8, "ZZZ99999", "end") + "\n";
    return log;
}

} // namespace vdtest
