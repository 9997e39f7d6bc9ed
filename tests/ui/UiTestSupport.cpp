/*
 * Implements the GUI test helpers: ScriptedDialogs answers each dialog call from the queues a test
 * filled beforehand and appends a tagged entry to shown, MakeLog turns Article records into a
 * Shift-JIS forum log, and small readers pull lines, formats and IDs out of panes and tables. A
 * test queues its answers, drives a window, then compares shown and filters with what it expects;
 * an exhausted queue gives No or an empty optional.
 */
#include "UiTestSupport.h"

#include "UiText.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace vdtest {

using veldramor::ui::FileDialogRequest;

namespace {
// An empty queue gives nullopt; a queued nullopt also gives nullopt but is consumed, so a test can
// script a cancel followed by a real answer.
template <typename T> std::optional<T> Next(std::deque<std::optional<T>>& queue) {
    if (queue.empty())
        return std::nullopt;
    const bool present = queue.front().has_value();
    // The value is copied out before pop_front destroys the front element.
    T value = present ? *queue.front() : T();
    queue.pop_front();
    return present ? std::optional<T>(std::move(value)) : std::nullopt;
}
} // namespace

// The text is recorded before answering; with no scripted answer left the question gets No.
ScriptedDialogs::Answer ScriptedDialogs::askYesNo(QWidget*, const QString& text) {
    shown.append(QStringLiteral("ask:") + text);
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::information(QWidget*, const QString& text) {
    shown.append(QStringLiteral("info:") + text);
}

void ScriptedDialogs::error(QWidget*, const QString& text) {
    shown.append(QStringLiteral("error:") + text);
}

std::optional<QString> ScriptedDialogs::openFileName(QWidget*, const FileDialogRequest& r) {
    shown.append(QStringLiteral("open:") + r.fileName);
    filters.append(r.filter);
    return Next(openNames);
}

std::optional<QString> ScriptedDialogs::saveFileName(QWidget*, const FileDialogRequest& r) {
    shown.append(QStringLiteral("save:") + r.fileName);
    filters.append(r.filter);
    return Next(saveNames);
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget*, const QFont&) {
    shown.append(QStringLiteral("font"));
    return Next(fonts);
}

// Goes through chooseFont, so it records "font" and takes from fonts; a cancelled font returns
// before any colour is taken from fontColors.
std::optional<veldramor::ui::StyledFontChoice>
ScriptedDialogs::chooseStyledFont(QWidget* parent, const veldramor::ui::StyledFontChoice& initial) {
    const std::optional<QFont> font = chooseFont(parent, initial.font);
    if (!font)
        return std::nullopt;
    QColor color = initial.color;
    if (!fontColors.empty()) {
        color = fontColors.front();
        fontColors.pop_front();
    }
    return veldramor::ui::StyledFontChoice{*font, color};
}

// The request is recorded and kept whatever the answer; with csvDriver set, the answer is the real
// dialog's roles, and only when the driver presses OK and the dialog names no problem.
std::optional<std::vector<int>>
ScriptedDialogs::chooseCsvColumns(QWidget* parent,
                                  const veldramor::ui::CsvColumnsRequest& request) {
    shown << QStringLiteral("csv:") + request.fileName;
    csvRequests.push_back(request);
    if (csvDriver) {
        veldramor::ui::CsvColumnsDialog dialog(request, parent);
        // OK cannot be pressed while the dialog names a problem.
        if (!csvDriver(dialog) || !dialog.problem().isEmpty())
            return std::nullopt;
        return dialog.roles();
    }
    return Next(csvColumns);
}

// Records the call and always cancels; no queue answers colours.
std::optional<QColor> ScriptedDialogs::chooseColor(QWidget*, const QColor&) {
    shown.append(QStringLiteral("color"));
    return std::nullopt;
}

// The maximum length is not recorded or used.
std::optional<QString> ScriptedDialogs::inputText(QWidget*, const QString& caption,
                                                  const QString& prompt, const QString& text, int) {
    shown.append(QStringLiteral("input:") + caption + QLatin1Char('|') + prompt + QLatin1Char('|') +
                 text);
    return Next(inputs);
}

// AAA00001 writes articles 1, 3 and 6, with 3, 2 and 1 body lines; articles 3 and 6 comment on
// BBB00002's articles 2 and 5.
std::vector<Article> ThreeMembersLog() {
    return {{1, "AAA00001", QStringLiteral("たろう"), 0, 3},
            {2, "BBB00002", QStringLiteral("じろう"), 1, 1},
            {3, "AAA00001", QStringLiteral("たろう"), 2, 2},
            {4, "CCC00003", QStringLiteral("さぶろう"), 0, 1},
            {5, "BBB00002", QStringLiteral("じろう"), 4, 1},
            {6, "AAA00001", QStringLiteral("たろう"), 5, 1},
            {7, "CCC00003", QStringLiteral("さぶろう"), 1, 1}};
}

QByteArray MakeLog(const std::vector<Article>& articles) {
    QByteArray out;
    // Writes "NNNNN/NNNNN ID  handle": article 7 starts "    7/    7 ", then the ID, two spaces,
    // the Shift-JIS handle padded to 16 bytes and CRLF.
    auto header = [&](int number, const QByteArray& id, const QString& handle) {
        const QByteArray num = QByteArray::number(number).rightJustified(5, ' ');
        out += num + '/' + num + ' ' + id + "  ";
        // The handle field is 16 bytes wide; pad it so it does not run into the next line.
        const std::string h = veldramor::ui::ToSjis(handle);
        // leftJustified only pads, so a handle over 16 bytes is kept whole.
        out += QByteArray(h.data(), static_cast<qsizetype>(h.size())).leftJustified(16, ' ');
        out += "\r\n";
    };
    for (const Article& a : articles) {
        header(a.number, a.id, a.handle);
        if (a.commentTo > 0) {
            const std::string marker = veldramor::ui::ToSjis(QStringLiteral("へのコメント"));
            out += QByteArray::number(a.commentTo).rightJustified(5, ' ') +
                   QByteArray(marker.data(), static_cast<qsizetype>(marker.size())) + "\r\n";
        }
        for (int i = 0; i < a.bodyLines; ++i) {
            const std::string body = veldramor::ui::ToSjis(QStringLiteral("本文の行です。"));
            out += QByteArray(body.data(), static_cast<qsizetype>(body.size())) + "\r\n";
        }
    }
    header(99999, "ZZZ99999", QStringLiteral("おわり"));
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Succeeds only when every byte was written.
    return f.write(bytes) == bytes.size();
}

// A QTextDocument always holds at least one block, so an empty pane shows a single empty line,
// reported here as none.
QStringList Lines(const QPlainTextEdit* pane) {
    QStringList out;
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        out.append(b.text());
    if (out.size() == 1 && out.first().isEmpty())
        out.clear();
    return out;
}

// The format of the block's first fragment.
QTextCharFormat LineFormat(const QTextBlock& block) {
    return block.begin().fragment().charFormat();
}

// Reads column 0 of each model row in row order.
QStringList Ids(veldramor::ui::ReportTable* table) {
    QStringList out;
    for (int r = 0; r < table->reportModel()->rowCount(); ++r)
        out.append(table->reportModel()->cell(r, 0));
    return out;
}

} // namespace vdtest
