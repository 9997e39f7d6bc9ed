// Helpers of the GUI tests: scripted dialogs and small forum logs written by the test.
#pragma once

#include "CsvColumnsDialog.h"
#include "Dialogs.h"
#include "ReportTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QTextBlock;

namespace vdtest {

// Answers every dialog from queues and records what was shown, in order: "ask:<text>",
// "info:<text>", "error:<text>", "open:<preset>", "save:<preset>", "font", "color",
// "input:<caption>|<prompt>|<text>", "csv:<file name>". An empty queue answers No or cancels.
class ScriptedDialogs : public veldramor::ui::Dialogs {
public:
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> openNames;
    std::deque<std::optional<QString>> saveNames;
    std::deque<std::optional<QFont>> fonts;
    std::deque<QColor> fontColors; // the colour chosen with the next font (else the preset one)
    std::deque<std::optional<QString>> inputs;
    QStringList shown;
    QStringList filters; // the filter of each file dialog, in order
    // The CSV column question: csvDriver, when set, gets the real dialog to work and says whether
    // to press OK; else csvColumns answers.
    std::deque<std::optional<std::vector<int>>> csvColumns;
    std::function<bool(veldramor::ui::CsvColumnsDialog&)> csvDriver;
    std::vector<veldramor::ui::CsvColumnsRequest> csvRequests;

    Answer askYesNo(QWidget*, const QString& text) override;
    void information(QWidget*, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    std::optional<QString> openFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest& r) override;
    std::optional<QString> saveFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest& r) override;
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override;
    std::optional<veldramor::ui::StyledFontChoice>
    chooseStyledFont(QWidget*, const veldramor::ui::StyledFontChoice& initial) override;
    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override;
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt,
                                     const QString& text, int maxLength) override;
    std::optional<std::vector<int>>
    chooseCsvColumns(QWidget* parent, const veldramor::ui::CsvColumnsRequest& request) override;
};

struct Article {
    int number;
    QByteArray id;
    QString handle;
    int commentTo = 0;
    int bodyLines = 1;
};

// A forum log in Shift-JIS: one header line of form A per article, line 2 "NNNNNへのコメント"
// for a comment, then body lines; a closing header line so that the last article is delivered.
QByteArray MakeLog(const std::vector<Article>& articles);
// Three members: AAA00001 writes most (and comments twice on BBB00002), CCC00003 is commented on
// most.
std::vector<Article> ThreeMembersLog();
bool WriteFile(const QString& path, const QByteArray& bytes);

// The lines of a text pane, none for an empty one; the format of a line's first character.
QStringList Lines(const QPlainTextEdit* pane);
QTextCharFormat LineFormat(const QTextBlock& block);
// The IDs (column 0) of a table's rows, in display order.
QStringList Ids(veldramor::ui::ReportTable* table);

} // namespace vdtest
