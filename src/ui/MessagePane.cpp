/*
 * Stores battle lines as raw bytes with their kind and language, and writes those stored since the
 * last flush into the read-only editor, decoded, one block per line. The first line fills the
 * document's initial empty block and each later one adds a block, so block number i is store index
 * i. flushed_ counts the written blocks, and selectLineAt, restyleLines, htmlText and plainText
 * rely on that match. generation_ lets a restyling walk, which runs window events mid-loop, notice
 * a clear made in those events.
 */
#include "MessagePane.h"

#include "Stopwatch.h"
#include "UiText.h"
#include "app/BattleExport.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace veldramor::ui {

// Only the low eight bits of FontStyle reach ApplyFontStyleBits, and the size passes through
// FontPointsWithin before it is set.
QTextCharFormat MessageFormat(const MessageFontStyle& style) {
    QFont font(QString::fromStdString(style.FontName));
    font.setPointSize(FontPointsWithin(style.FontSize));
    ApplyFontStyleBits(font, style.FontStyle & 0xFF);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(WinColorToQColor(style.FontColor));
    return format;
}

MessagePane::MessagePane(QWidget* parent) : QPlainTextEdit(parent), decoder_("windows-31j") {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setToolTip(tr("右クリックでフォント/背景色設定"));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setStyles(DefaultMessageFonts());
}

// Kind k takes styles[k - 1], so kind 3 is styled by styles[2], and slot 0 stays a plain format
// for lines of no kind. Lines already written keep their formats; only later flushes read the new
// ones.
void MessagePane::setStyles(const std::array<MessageFontStyle, kMessageKindCount>& styles) {
    formats_[0] = QTextCharFormat();
    for (int kind = 1; kind <= kMessageKindCount; ++kind)
        formats_[static_cast<size_t>(kind)] = MessageFormat(styles[static_cast<size_t>(kind - 1)]);
}

QTextCharFormat MessagePane::kindFormat(int kind) const {
    return kind >= 0 && kind <= kMessageKindCount ? formats_[static_cast<size_t>(kind)]
                                                  : QTextCharFormat();
}

void MessagePane::setBackground(int32_t winColor) {
    QPalette p = palette();
    p.setColor(QPalette::Base, WinColorToQColor(winColor));
    setPalette(p);
}

void MessagePane::clearLines() {
    lineBytes_.clear();
    lineKinds_.clear();
    lineLanguages_.clear();
    flushed_ = 0;
    ++generation_;
    scrollPending_ = false;
    clear();
}

void MessagePane::addLine(std::string_view bytes, int kind) {
    lineBytes_.emplace_back(bytes);
    lineKinds_.push_back(kind);
    lineLanguages_.push_back(language_);
}

void MessagePane::flush() {
    if (flushed_ < lineBytes_.size()) {
        const Stopwatch watch(timings_.textSeconds);
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (size_t i = flushed_; i < lineBytes_.size(); ++i) {
            const std::string& bytes = lineBytes_[i];
            // Resetting before each line keeps a multibyte sequence cut off at the end of one line
            // from running into the next.
            decoder_.resetState();
            const QString text =
                decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            const int kind = lineKinds_[i];
            const QTextCharFormat& format =
                formats_[static_cast<size_t>(kind >= 0 && kind <= kMessageKindCount ? kind : 0)];
            // A cleared or new document already holds one empty block. The first line fills it
            // instead of adding a second block, which keeps block numbers equal to store indices.
            if (i == 0) {
                cursor.setBlockCharFormat(format);
            } else {
                // The new block carries the kind's format, so an empty line still keeps its kind's
                // style, which htmlText reads back.
                cursor.insertBlock(QTextBlockFormat(), format);
            }
            cursor.insertText(text, format);
        }
        cursor.endEditBlock();
        timings_.lines += lineBytes_.size() - flushed_;
        ++timings_.flushes;
        flushed_ = lineBytes_.size();
        // A new line collapses the selection to the end, where the next line goes.
        setTextCursor(cursor);
    }
    if (scrollPending_) {
        scrollPending_ = false;
        ensureCursorVisible();
    }
}

// cursorForPosition picks the nearest block even for a point off the text. Below the last block
// the selection collapses to a caret at the document's end. Elsewhere the block is selected whole,
// and it counts as a hit only when x lies within the text of its single layout line.
int MessagePane::selectLineAt(const QPoint& viewportPos) {
    if (lineBytes_.empty())
        return -1;
    int line = -1;
    const QTextBlock block = cursorForPosition(viewportPos).block();
    const QRectF rect = blockBoundingGeometry(block).translated(contentOffset());
    const bool below = viewportPos.y() >= rect.bottom() && !block.next().isValid();
    QTextCursor select(block);
    select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (below) {
        select.movePosition(QTextCursor::End);
    } else if (block.layout() && block.layout()->lineCount() > 0) {
        const QTextLine textLine = block.layout()->lineAt(0);
        const qreal x = viewportPos.x() - rect.left();
        if (block.length() > 1 && x < textLine.x() + textLine.naturalTextWidth()) {
            const int i = textLine.xToCursor(x, QTextLine::CursorOnCharacter);
            // length() counts the block separator, so for a block "abc" of length 4 only positions
            // 0 to 2 are hits; an empty block, of length 1, never is.
            if (i >= 0 && i < block.length() - 1)
                line = block.blockNumber();
        }
    }
    setTextCursor(select);
    return line >= 0 && static_cast<size_t>(line) < lineBytes_.size() ? line : -1;
}

// A walk started from events run inside this one returns false at once. Only the lines flushed
// when the walk starts are visited. generation_ is checked before each line because clearLines may
// run in those events; a clear ends the walk yet still returns true.
bool MessagePane::restyleLines(int kind, const QTextCharFormat& format, PacedEvents& events) {
    if (walking_)
        return false;
    stopWalk_ = false;
    walking_ = true;
    const uint64_t generation = generation_;
    const size_t count = flushed_;
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    events.restart();
    for (size_t i = 0; i < count && !stopWalk_; ++i) {
        if (generation != generation_)
            break; // a new battle cleared the pane
        if (RestyleReaches(lineLanguages_[i], lineBytes_[i], lineKinds_[i], kind)) {
            const QTextBlock block = doc->findBlockByNumber(static_cast<int>(i));
            if (block.isValid()) {
                cursor.setPosition(block.position());
                // The selection stops before the block separator, so only the line's text takes
                // the format.
                cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
        }
        // The edit block is closed before events run and reopened after, so no edit block stays
        // open while other code works on the document.
        if (events.due()) {
            cursor.endEditBlock();
            events.run();
            cursor.beginEditBlock();
        }
    }
    cursor.endEditBlock();
    walking_ = false;
    return !stopWalk_;
}

namespace {

uint32_t Rgb(const QColor& color) {
    return static_cast<uint32_t>(color.rgb()) & 0xFFFFFFu;
}

// pointSize() is not positive for a font sized in pixels; such a font is written as 12 points.
HtmlStyle HtmlStyleOfFormat(const QTextCharFormat& format) {
    const QFont font = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    HtmlStyle style;
    style.Family = (families.isEmpty() ? font.family() : families.first()).toStdString();
    style.PointSize = font.pointSize() > 0 ? font.pointSize() : 12;
    style.Rgb = Rgb(format.foreground().color());
    style.StyleBits = FontStyleBits(font);
    return style;
}

} // namespace

// A block's style comes from its first fragment, or from its block format when it has no text.
// Equal styles are merged by a linear search: lines in formats A, B, A give styles [A, B] and
// indices 0, 1, 0.
QByteArray MessagePane::htmlText(const QString& title) const {
    std::vector<HtmlStyle> styles;
    std::vector<HtmlLine> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (static_cast<size_t>(block.blockNumber()) >= flushed_)
            break;
        const QTextBlock::iterator first = block.begin();
        const QTextCharFormat format =
            first.atEnd() ? block.charFormat() : first.fragment().charFormat();
        const HtmlStyle style = HtmlStyleOfFormat(format);
        size_t index = 0;
        while (index < styles.size() && !(styles[index] == style))
            ++index;
        if (index == styles.size())
            styles.push_back(style);
        lines.push_back({block.text().toStdString(), static_cast<int>(index)});
    }
    return QByteArray::fromStdString(BattleLogHtml(
        lines, styles, Rgb(palette().color(QPalette::Base)), title.toStdString(), language_));
}

// On an empty pane the lone empty block has number 0, which is not below flushed_, so the result
// is empty rather than a single line break.
QByteArray MessagePane::plainText() const {
    QByteArray text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (static_cast<size_t>(block.blockNumber()) >= flushed_)
            break;
        text += block.text().toUtf8();
        text += '\n';
    }
    return text;
}

// Accepting without showing a menu keeps the base class from opening its own.
void MessagePane::contextMenuEvent(QContextMenuEvent* event) {
    // The right button alone restyles when it is released.
    if (event->reason() == QContextMenuEvent::Mouse && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        return;
    }
    QMenu menu(this);
    menu.addAction(tr("ログを保存(&S)..."), this, &MessagePane::saveLogRequested)
        ->setObjectName(QStringLiteral("saveMessagesItem"));
    menu.addAction(tr("グラフ(&G)..."), this, &MessagePane::chartRequested)
        ->setObjectName(QStringLiteral("energyChartItem"));
    menu.exec(event->globalPos());
    event->accept();
}

// Shift with the right button belongs to the context menu, so its release is swallowed. A plain
// right release is reported in viewport coordinates and does not reach the editor.
void MessagePane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::ShiftModifier)) {
        event->accept(); // the context menu has been shown
        return;
    }
    if (event->button() == Qt::RightButton) {
        Q_EMIT rightReleased(event->position().toPoint());
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

} // namespace veldramor::ui
