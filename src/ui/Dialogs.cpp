/*
 * Runs the program's dialogs with Qt. Message boxes go through one helper that sets line ends and
 * the default and escape buttons. File dialogs turn the stored "description|pattern" filter into
 * Qt name filters. Font dialogs show the face a stored substitute resolves to, then put the stored
 * face back. The save dialog keeps state in lastSaveFolders_, keyed by caption and filter, so each
 * kind of save reopens in the folder it last saved to. The base Dialogs defaults here are built on
 * the virtual chooseFont and the real CSV dialog, so a scripted subclass overrides only the pure
 * methods.
 */
#include "Dialogs.h"

#include "CsvColumnsDialog.h"
#include "UiText.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldramor::ui {

namespace {

// Returns exec()'s result, the StandardButton pressed; with escapeButton set, Escape and the close
// box also return that button.
int RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
           QMessageBox::StandardButton escapeButton) {
    // Texts are kept with Windows line ends; the box wants plain line feeds.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, caption, shown, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    return box.exec();
}

// The stored faces ("ＭＳ ゴシック", ...) exist here only as substitutions, which Qt's font dialog
// does not know: it is preset with the face really used.
QFont FaceShown(const QFont& font) {
    QFont shown = font;
    // The face it resolves to, as the font database spells it (substitutes are kept in lower
    // case, which the dialog's lists do not match).
    if (!QFont::substitutes(font.family()).isEmpty())
        shown.setFamily(QFontInfo(font).family());
    return shown;
}

// The chosen font, with the stored face kept when the user left the face as it was shown.
QFont FaceKept(const QFont& chosen, const QFont& initial, const QFont& shown) {
    // The dialog may name the face shown in another of its names (a translated one): the face
    // it resolves to decides.
    const bool same = chosen.family().compare(shown.family(), Qt::CaseInsensitive) == 0 ||
                      QFontInfo(chosen).family() == QFontInfo(shown).family();
    // Example: a stored substitute face resolves to face X and the dialog opens on X; the user
    // changes only the size, so same is true and the result has the new size under the stored
    // family name again.
    if (!same)
        return chosen;
    QFont kept = chosen;
    kept.setFamily(initial.family());
    return kept;
}

} // namespace

// Yes is the default, so Enter answers Yes; No is the escape button, so Escape and closing the box
// return No, and any result but Yes maps to No.
Dialogs::Answer QtDialogs::askYesNo(QWidget* parent, const QString& text) {
    const int r =
        RunBox(parent, QMessageBox::Warning, QCoreApplication::translate("Dialogs", "警告"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No);
    return r == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtDialogs::information(QWidget* parent, const QString& text) {
    RunBox(parent, QMessageBox::Information, QCoreApplication::translate("Dialogs", "情報"), text,
           QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::error(QWidget* parent, const QString& text) {
    RunBox(parent, QMessageBox::Critical, QCoreApplication::translate("Dialogs", "エラー"), text,
           QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

QString QtNameFilter(const QString& storedFilter) {
    if (storedFilter.isEmpty())
        return QString();
    // Read in pairs; a trailing description without a pattern is dropped by the i + 1 < size
    // bound. Example: "Text (*.txt)|*.txt;*.log" gives "Text (*.txt *.log)", the bracketed part
    // replaced by the patterns with ';' made a space; "Images|*.png" gives "Images (*.png)".
    // Entries are joined by ";;", Qt's separator.
    const QStringList parts = storedFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')')))
            filters.append(description.left(description.lastIndexOf(QLatin1Char('('))) +
                           QLatin1Char('(') + patterns + QLatin1Char(')'));
        else
            filters.append(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> QtDialogs::openFileName(QWidget* parent, const FileDialogRequest& request) {
    const QString name = QFileDialog::getOpenFileName(parent, request.caption, request.fileName,
                                                      QtNameFilter(request.filter));
    // QFileDialog gives an empty name on cancel.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString SuffixOfFilter(const QString& nameFilter) {
    // "description (*.png *.PNG)": the first pattern's extension, when it has a plain one.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    // Without a '(' the whole filter is the pattern list; the closing ')' is chopped only when
    // present. Example: "SVG (*.svg)" gives first pattern "*.svg" and suffix "svg"; "All (*)"
    // lacks the "*." prefix and "*.tar.gz" has a '.' in its suffix, so both give an empty suffix.
    const QString patterns =
        open < 0 ? nameFilter : nameFilter.mid(open + 1).chopped(nameFilter.endsWith(u')') ? 1 : 0);
    const QString first = patterns.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QStringLiteral("*.")))
        return QString();
    const QString suffix = first.mid(2);
    for (const QChar c : suffix)
        if (!c.isLetterOrNumber())
            return QString();
    return suffix;
}

std::optional<QString> QtDialogs::saveFileName(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.caption);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With no stored filter no name filters are set and the dialog lists every file.
    const QString filters = QtNameFilter(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    // A name typed without an extension gets the chosen type's, before the overwrite question:
    // leaving it out never offers to overwrite a file of another kind.
    dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter()));
    // The suffix follows the type the user picks, so switching from PNG to SVG makes a bare name
    // end in .svg; capturing the dialog by reference holds because it lives until exec returns.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOfFilter(filter)); });
    // Each dialog (by caption and types) starts in the folder it saved to last, when the caller
    // names no folder of its own.
    const QString key = request.caption + QLatin1Char('\n') + request.filter;
    QString preset = request.fileName;
    // Only a bare name gets the remembered folder in front; a preset with a '/' is the caller's
    // own path and wins. The folder stored below comes from FolderWithSeparator and is joined here
    // without adding a separator.
    if (!preset.contains(QLatin1Char('/')) && lastSaveFolders_.contains(key))
        preset = lastSaveFolders_.value(key) + preset;
    if (preset.contains(QLatin1Char('/')))
        dialog.setDirectory(FolderWithSeparator(preset));
    dialog.selectFile(FileNameOnly(preset));
    // Cancel, or an accept with no selected file, answers nothing and leaves the remembered folder
    // as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    if (name.isEmpty())
        return std::nullopt;
    // Only a completed save updates the folder, under the same caption-and-filter key used above.
    lastSaveFolders_.insert(key, FolderWithSeparator(name));
    return name;
}

// The dialog opens on the resolved face; FaceKept restores the stored face on OK unless the user
// picked another one.
std::optional<QFont> QtDialogs::chooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    const QFont shown = FaceShown(initial);
    const QFont font = QFontDialog::getFont(&ok, shown, parent,
                                            QCoreApplication::translate("Dialogs", "フォント"));
    if (!ok)
        return std::nullopt;
    return FaceKept(font, initial, shown);
}

std::optional<QColor> QtDialogs::chooseColor(QWidget* parent, const QColor& initial) {
    const QColor color =
        QColorDialog::getColor(initial, parent, QCoreApplication::translate("Dialogs", "色の設定"));
    // QColorDialog returns an invalid colour on cancel.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<QString> QtDialogs::inputText(QWidget* parent, const QString& caption,
                                            const QString& prompt, const QString& text,
                                            int maxLength) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("inputDialog"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("inputEdit"));
    // Set before the text, so a preset longer than maxLength is cut to it.
    edit->setMaxLength(maxLength);
    edit->setText(text);
    // Selected after setText, so the first key typed replaces the preset.
    edit->selectAll();
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("Dialogs", "キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The edit is read after exec while its parent dialog still exists; the widgets are children
    // of the stack dialog and go with it on return.
    return edit->text();
}

std::optional<std::vector<int>> Dialogs::chooseCsvColumns(QWidget* parent,
                                                          const CsvColumnsRequest& request) {
    // The roles are read from the dialog only after OK.
    CsvColumnsDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.roles();
}

std::optional<StyledFontChoice> Dialogs::chooseStyledFont(QWidget* parent,
                                                          const StyledFontChoice& initial) {
    // Default for dialogs without a styled font dialog: only the font goes through chooseFont, and
    // the initial colour comes back unchanged.
    const std::optional<QFont> font = chooseFont(parent, initial.font);
    if (!font)
        return std::nullopt;
    return StyledFontChoice{*font, initial.color};
}

std::optional<StyledFontChoice> QtDialogs::chooseStyledFont(QWidget* parent,
                                                            const StyledFontChoice& initial) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("styledFontDialog"));
    dialog.setWindowTitle(QCoreApplication::translate("Dialogs", "フォント"));
    auto* layout = new QVBoxLayout(&dialog);
    // Qt's font dialog, embedded without its own buttons; it offers the effects as well.
    const QFont shown = FaceShown(initial.font);
    auto* fonts = new QFontDialog(shown, &dialog);
    fonts->setObjectName(QStringLiteral("fontDialog"));
    // Qt::Widget makes the font dialog a child widget in the layout instead of a window; NoButtons
    // hides its own OK and Cancel, and the non-native dialog is the one that can be embedded.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // The embedded dialog still takes Esc (and Enter) itself: let them answer the whole dialog
    // instead of hiding the font lists.
    QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);
    QObject::connect(fonts, &QDialog::accepted, &dialog, &QDialog::accept);
    layout->addWidget(fonts);

    // color lives on this stack frame; the paint lambda and the click handler capture it by
    // reference, which holds because exec runs within this call.
    QColor color = initial.color;
    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QCoreApplication::translate("Dialogs", "色:"), &dialog);
    auto* colorButton = new QPushButton(&dialog);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setMinimumWidth(80);
    auto paint = [colorButton, &color] {
        // The button shows the colour as its background, in name()'s "#rrggbb" form.
        colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
    };
    paint();
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&dialog, &color, paint] {
        const QColor chosen = QColorDialog::getColor(
            color, &dialog, QCoreApplication::translate("Dialogs", "色の設定"));
        // A cancelled colour dialog gives an invalid colour and keeps the previous choice.
        if (chosen.isValid()) {
            color = chosen;
            paint();
        }
    });
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorButton);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("Dialogs", "キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The colour is the last accepted pick, or the initial one if none was made.
    return StyledFontChoice{FaceKept(fonts->currentFont(), initial.font, shown), color};
}

} // namespace veldramor::ui
