// The battle window's message pane: one styled line per battle event.
// - The pane keeps the Shift-JIS bytes, the kind and the language of every line: the restyling
//   of a kind reaches a Japanese line holding the kind's keyword, an English line of the kind.
//   Lines are collected and written in one edit block per flush, then the caret sits after the
//   newest line; the pane scrolls to it when that was asked for.
// - A right button released over the pane is reported (rightReleased); selectLineAt is the hit
//   test that the window's right-click handler uses.
// - The restyling walk gives every line that a kind's restyling reaches a new format, letting
//   window events run at a pacer's pace; stopWalk ends it early.
// - The written lines leave as an HTML page in the styles they show, or as plain text. The
//   pane's context menu (the menu key, or Shift with the right button, as the right button alone
//   restyles) offers saving them and the energy chart.
#pragma once

#include "PacedEvents.h"
#include "battle/MessageKinds.h"
#include "settings/MessageFonts.h"

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextCharFormat>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor::ui {

// Where the pane's time goes, summed since the last reset (for benchmarks).
struct MessagePaneTimings {
    double textSeconds = 0; // writing collected lines into the pane, in edit blocks
    uint64_t lines = 0;
    uint64_t flushes = 0; // edit blocks written
};

// The character format of a kind's style. Sizes beyond 1000 points come only from an edited
// settings file; they are shown at 1000.
QTextCharFormat MessageFormat(const MessageFontStyle& style);

class MessagePane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MessagePane(QWidget* parent = nullptr);

    // The styles of the ten kinds (index 0 holds kind 1), for the lines written from now on.
    void setStyles(const std::array<MessageFontStyle, kMessageKindCount>& styles);
    // The format of a kind's lines: 1 to 10, 0 for lines of no kind.
    QTextCharFormat kindFormat(int kind) const;
    // The background, a Windows colour value.
    void setBackground(int32_t winColor);

    // The language of the lines stored from now on (Japanese at first): it decides which kinds'
    // restyling reaches a line, and is the language of the HTML page.
    void setLineLanguage(MessageLanguage language) { language_ = language; }
    MessageLanguage lineLanguage() const { return language_; }

    // Empties the pane and the store.
    void clearLines();
    // Stores a line of the kind (1 to 10, 0 for none); it goes into the pane at the next flush.
    void addLine(std::string_view bytes, int kind);
    size_t lineCount() const { return lineBytes_.size(); }
    const std::string& lineBytes(size_t line) const { return lineBytes_[line]; }
    int lineKind(size_t line) const { return lineKinds_[line]; }
    // The next flush scrolls to the newest line.
    void requestScroll() { scrollPending_ = true; }
    // Writes the lines stored since the last flush, in one edit block.
    void flush();

    // Puts the caret at the character nearest to the point (in viewport coordinates) and
    // selects its line whole. Returns the line's number when the point lies on the line's text,
    // -1 beyond the end of a line, below the last line or on an empty pane.
    int selectLineAt(const QPoint& viewportPos);

    // Gives every written line that the restyling of the kind reaches the format, the lines
    // stored when the walk starts, first to last; after each line the window's events run when
    // the pacer says so. The walk ends early when stopWalk is called or a new battle clears the
    // pane. Returns false when it was stopped.
    bool restyleLines(int kind, const QTextCharFormat& format, PacedEvents& events);
    void stopWalk() { stopWalk_ = true; }
    bool walking() const { return walking_; }

    // The written lines as a UTF-8 HTML page: each line in the font, size, colour and style it
    // shows, on the pane's background.
    QByteArray htmlText(const QString& title) const;
    // The written lines as UTF-8 text, each ended by a line break.
    QByteArray plainText() const;

    const MessagePaneTimings& timings() const { return timings_; }
    void resetTimings() { timings_ = MessagePaneTimings(); }

Q_SIGNALS:
    void rightReleased(const QPoint& viewportPos);
    // The context menu's items.
    void saveLogRequested();
    void chartRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<std::string> lineBytes_;
    std::vector<int> lineKinds_;
    std::vector<MessageLanguage> lineLanguages_;
    MessageLanguage language_ = MessageLanguage::Japanese;
    size_t flushed_ = 0; // lines from here on are not in the pane yet
    uint64_t generation_ = 0;
    bool scrollPending_ = false;
    QStringDecoder decoder_;
    std::array<QTextCharFormat, kMessageKindCount + 1> formats_; // 0: lines of no kind
    bool walking_ = false;
    bool stopWalk_ = false;
    MessagePaneTimings timings_;
};

} // namespace veldramor::ui
