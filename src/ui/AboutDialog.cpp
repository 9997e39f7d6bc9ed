/*
 * Builds a fixed-size modal box: a sunken panel with three centred labels and an OK button. The
 * labels are filled once, at the end of the constructor, from the executable's version data. The
 * OK button carries an event filter. showEvent resets the typed text, centres the box and gives OK
 * the focus, so the filter sees each key press. The filter passes printable keys to keyTyped,
 * which calls the debug toggle when the typed text matches a fixed word.
 */
#include "AboutDialog.h"

#include "ExecutableVersion.h"
#include "UiText.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace veldramor::ui {

// Every size and position is in fixed pixels. The labels start with placeholder texts that the
// version data replaces at the end.
AboutDialog::AboutDialog(const QString& executablePath, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));
    setModal(true);
    setFixedSize(439, 186);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(PixelFont(FacePGothic(), 12));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 425, 137);

    productNameLabel_ = new QLabel(QStringLiteral("Product"), panel);
    productNameLabel_->setObjectName(QStringLiteral("productNameLabel"));
    productNameLabel_->setGeometry(8, 16, 409, 65);
    productNameLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont productFont = PixelFont(FacePMincho(), 48);
    productFont.setBold(true);
    productFont.setItalic(true);
    productNameLabel_->setFont(productFont);
    QPalette purple = productNameLabel_->palette();
    purple.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x80));
    productNameLabel_->setPalette(purple);

    versionLabel_ = new QLabel(QStringLiteral("Version"), panel);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setGeometry(8, 87, 409, 14);
    versionLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    copyrightLabel_ = new QLabel(QStringLiteral("Copyright"), panel);
    copyrightLabel_->setObjectName(QStringLiteral("copyrightLabel"));
    copyrightLabel_->setGeometry(8, 110, 409, 14);
    copyrightLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(187, 151, 64, 33);
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    // The filter on OK is how typed keys are seen: showEvent gives this button the focus, so key
    // presses reach it before the dialog.
    okButton_->installEventFilter(this);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // The texts are read once, from the executable's own file.
    const ExecutableVersion version(executablePath);
    productNameLabel_->setText(version.productName());
    versionLabel_->setText(tr("Version %1").arg(version.fileVersion()));
    copyrightLabel_->setText(version.legalCopyright());
}

// These return what the labels show, which after construction is the version data read from the
// file.
QString AboutDialog::productText() const {
    return productNameLabel_->text();
}
QString AboutDialog::versionText() const {
    return versionLabel_->text();
}
QString AboutDialog::copyrightText() const {
    return copyrightLabel_->text();
}

// The typed text is cleared on each showing, so keys typed during an earlier opening never count
// towards a match.
void AboutDialog::showEvent(QShowEvent* event) {
    typedKeys_.clear();
    // Centred on the screen (not on the main window).
    if (QScreen* s = (parentWidget() ? parentWidget()->screen() : screen()))
        move(s->availableGeometry().center() - rect().center());
    okButton_->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

// Only key presses on the OK button are inspected; every other event goes straight to the base
// filter.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == okButton_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Enter and Return press the button and Tab moves the focus, as in every dialog; any
        // other character counts towards the sequence, Esc included: the box has no cancel
        // button, so Esc does not close it.
        const bool control = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!text.isEmpty() && !control)
            keyTyped(text);
        // Consuming Escape keeps QDialog from rejecting, so only OK or the close button shuts the
        // box.
        if (key->key() == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The whole accumulated text is compared, not its tail, and it is cleared only here on a match or
// in showEvent. So "moray" matches, but a stray key typed first prevents a match until the box is
// shown again.
void AboutDialog::keyTyped(const QString& text) {
    typedKeys_ += text;
    QString upper = typedKeys_;
    // Only ASCII a to z are upper-cased; other characters stay as typed.
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    if (upper == QStringLiteral("MORAY")) {
        typedKeys_.clear();
        // The callback may be empty if setDebugToggle was never called, so it is checked first.
        if (debugToggle_)
            debugToggle_();
    }
}

} // namespace veldramor::ui
