// Reads the version block of an executable file (see VersionBlock.h): its first translation and
// the values of that translation's string table.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldramor::ui {

class ExecutableVersion {
public:
    // Reads the version block of the file (by its full path). A file without a block, one that
    // cannot be read, or a block without a translation entry leaves the reader empty.
    explicit ExecutableVersion(const QString& fileName);

    bool hasInfo() const { return infoHandle_; }
    QString transKey() const { return transKey_; }
    uint16_t languageId() const { return langId_; }
    uint16_t codePage() const { return codePage_; }

    // The value under "\StringFileInfo\<TransKey>\<name>", up to its terminating zero; empty when
    // absent or empty.
    QString value(const QString& name) const;
    QString productName() const { return value(QStringLiteral("ProductName")); }
    QString fileVersion() const { return value(QStringLiteral("FileVersion")); }
    QString legalCopyright() const { return value(QStringLiteral("LegalCopyright")); }

    // Finds and checks a block in the bytes of a file; the block's bytes, or nothing.
    static std::optional<std::string> findBlock(std::string_view fileBytes);
    // The value of one look-up path inside a checked block.
    static std::optional<std::string_view> query(std::string_view block, std::string_view path);

private:
    bool infoHandle_ = false;
    std::string infoData_;
    uint16_t infoSize_ = 0;
    uint16_t langId_ = 0;
    uint16_t codePage_ = 0;
    QString transKey_;
};

} // namespace veldramor::ui
