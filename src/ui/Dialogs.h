// Every message box, file dialog, font and colour dialog and input prompt of the windows goes
// through this interface. QtDialogs runs the real dialogs; tests give the windows a scripted one.
#pragma once

#include <QApplication>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace veldramor::ui {

struct CsvColumnsRequest;

struct FileDialogRequest {
    QString caption;
    // Filter in the stored form "description|pattern" (several pairs joined by '|'); empty
    // lists every file.
    QString filter;
    // File name preset in the dialog (may be a full path).
    QString fileName;
};

struct FontChoice {
    QFont font;
};

// A font with its colour, as the battle window's message styles hold them.
struct StyledFontChoice {
    QFont font;
    QColor color;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    enum class Answer { Yes, No };

    // Warning box with Yes (default) and No; Escape and the close box answer No.
    virtual Answer askYesNo(QWidget* parent, const QString& text) = 0;
    // Information and error boxes with an OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;

    // File dialogs; nothing when cancelled. The save dialog asks before overwriting.
    virtual std::optional<QString> openFileName(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    // An open dialog that takes one file or several; by default the one-file dialog.
    virtual std::optional<QStringList> openFileNames(QWidget* parent,
                                                     const FileDialogRequest& request);

    // Font and colour dialogs preset with the current value; nothing when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;

    // One-line input prompt: caption, prompt text, the text preset (all selected), at most
    // maxLength characters. Nothing when cancelled.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption,
                                             const QString& prompt, const QString& text,
                                             int maxLength) = 0;

    // Font dialog with a colour and the effects (underline, strike-out), preset with face, size,
    // style and colour; nothing when cancelled. By default the plain font dialog, keeping the
    // colour.
    virtual std::optional<StyledFontChoice> chooseStyledFont(QWidget* parent,
                                                             const StyledFontChoice& initial);

    // The role of each column of a CSV file (see CsvColumnsDialog); nothing when cancelled.
    virtual std::optional<std::vector<int>> chooseCsvColumns(QWidget* parent,
                                                             const CsvColumnsRequest& request);
};

// The real dialogs.
class QtDialogs : public Dialogs {
public:
    Answer askYesNo(QWidget* parent, const QString& text) override;
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    std::optional<QString> openFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QStringList> openFileNames(QWidget* parent,
                                             const FileDialogRequest& request) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& text, int maxLength) override;
    std::optional<StyledFontChoice> chooseStyledFont(QWidget* parent,
                                                     const StyledFontChoice& initial) override;

private:
    // The folder each save dialog (by caption and types) saved to last, in this session.
    QHash<QString, QString> lastSaveFolders_;
};

// The extension a save dialog adds for a Qt name filter ("PNG (*.png)" gives "png"); empty when
// its first pattern is no plain "*.ext".
QString SuffixOfFilter(const QString& nameFilter);

// "description|pattern|description|pattern" as a Qt name filter list ("description (pattern)"
// when the description does not already show the pattern).
QString QtNameFilter(const QString& storedFilter);

// The busy pointer for as long as the guard lives, whatever way the work ends.
class BusyCursorGuard {
public:
    BusyCursorGuard() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursorGuard() { QApplication::restoreOverrideCursor(); }
    BusyCursorGuard(const BusyCursorGuard&) = delete;
    BusyCursorGuard& operator=(const BusyCursorGuard&) = delete;
};

} // namespace veldramor::ui
