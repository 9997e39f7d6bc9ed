/*
 * Finds a version block by scanning a file's bytes for the magic, then checks the entries that
 * follow it; it reads the block's first translation and looks up string values by path. The layout
 * walked here is the magic, a little-endian 16-bit total size, then entries made of a 16-bit path
 * length, the path, a 16-bit value length and the value. A zero path length ends the list and must
 * fall exactly at the block's end. The constructor keeps the checked block and builds the
 * translation key, and value() composes paths from that key, converting with ToSjis and FromSjis.
 */
#include "ExecutableVersion.h"

#include "UiText.h"
#include "VersionBlock.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace veldramor::ui {

namespace {

// Little-endian: the low byte is at at and the high byte at at + 1, so bytes 0x34 0x12 give
// 0x1234. Callers check that both bytes are in range.
uint16_t Get16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Walks the entries of a candidate block; calls visit for each. False when the block is malformed.
bool WalkEntries(std::string_view block,
                 const std::function<bool(std::string_view, std::string_view)>& visit) {
    // Entries begin after the magic and its two size bytes.
    size_t at = kVersionMagic.size() + 2;
    while (true) {
        if (at + 2 > block.size())
            return false;
        const size_t pathLength = Get16(block, at);
        at += 2;
        // A zero path length ends the list, and the block counts as well formed only if no bytes
        // follow it.
        if (pathLength == 0)
            return at == block.size();
        if (at + pathLength + 2 > block.size())
            return false;
        const std::string_view path = block.substr(at, pathLength);
        at += pathLength;
        const size_t valueLength = Get16(block, at);
        at += 2;
        if (at + valueLength > block.size())
            return false;
        // When visit returns false, the walk stops early and still reports a well-formed block.
        if (visit && !visit(path, block.substr(at, valueLength)))
            return true;
        at += valueLength;
    }
}

} // namespace

std::optional<std::string> ExecutableVersion::findBlock(std::string_view fileBytes) {
    const std::string_view magic(kVersionMagic.data(), kVersionMagic.size());
    size_t from = 0;
    while (true) {
        const size_t at = fileBytes.find(magic, from);
        if (at == std::string_view::npos)
            return std::nullopt;
        // The next search starts one past this hit, so a false match is skipped instead of ending
        // the search.
        from = at + 1;
        if (at + magic.size() + 2 > fileBytes.size())
            continue;
        const size_t size = Get16(fileBytes, at + magic.size());
        // The size counts the magic itself; anything below the magic plus four bytes (the size
        // field and the end marker) cannot be a block.
        if (size < magic.size() + 4 || at + size > fileBytes.size())
            continue;
        const std::string_view block = fileBytes.substr(at, size);
        if (WalkEntries(block, {}))
            return std::string(block);
    }
}

std::optional<std::string_view> ExecutableVersion::query(std::string_view block,
                                                         std::string_view path) {
    std::optional<std::string_view> found;
    WalkEntries(block, [&](std::string_view p, std::string_view value) {
        if (p != path)
            return true;
        found = value;
        return false;
    });
    return found;
}

ExecutableVersion::ExecutableVersion(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    if (size <= 0)
        return;
    // Mapping avoids copying the file, and findBlock copies the block out before the unmap; when
    // mapping fails, the whole file is read instead.
    uchar* mapped = file.map(0, size);
    std::optional<std::string> block;
    if (mapped) {
        block = findBlock(
            std::string_view(reinterpret_cast<const char*>(mapped), static_cast<size_t>(size)));
        file.unmap(mapped);
    } else {
        const QByteArray all = file.readAll();
        block = findBlock(std::string_view(all.constData(), static_cast<size_t>(all.size())));
    }
    if (!block)
        return;
    infoSize_ = static_cast<uint16_t>(block->size());
    infoData_ = std::move(*block);

    const std::optional<std::string_view> translation =
        query(infoData_, "\\VarFileInfo\\Translation");
    // Without a four-byte translation the block is dropped, so infoHandle_ stays false and every
    // value() is empty.
    if (!translation || translation->size() < 4) {
        infoData_.clear();
        return;
    }
    langId_ = Get16(*translation, 0);
    codePage_ = Get16(*translation, 2);
    // Each half is four upper-case hex digits; language 0x1a with code page 0x2bc gives
    // "001A02BC".
    transKey_ = QStringLiteral("%1%2")
                    .arg(langId_, 4, 16, QLatin1Char('0'))
                    .arg(codePage_, 4, 16, QLatin1Char('0'))
                    .toUpper();
    infoHandle_ = true;
}

QString ExecutableVersion::value(const QString& name) const {
    if (!infoHandle_)
        return QString();
    const std::string path =
        ToSjis(QStringLiteral("\\StringFileInfo\\") + transKey_ + QLatin1Char('\\') + name);
    const std::optional<std::string_view> value = query(infoData_, path);
    if (!value || value->empty())
        return QString();
    // The text is cut at the first zero byte; when there is none, find gives npos and min clamps
    // it to the full size.
    const std::string_view text = value->substr(0, std::min(value->find('\0'), value->size()));
    return FromSjis(text);
}

} // namespace veldramor::ui
