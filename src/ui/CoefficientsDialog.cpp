/*
 * Shows one member's coefficient rows in a sortable report table with a single OK button. It keeps
 * the dialog's bounds, column widths and sort order in a settings section. The constructor applies
 * the stored state. Each change from hidden to visible rebuilds the title and rows from the
 * subject last given to setSubject or showFor, so the subject must be set before showing.
 * writeSettings copies the table's state back through collectState, at most once per dialog, and
 * the destructor is the last call to it.
 */
#include "CoefficientsDialog.h"

#include "Language.h"
#include "ScreenPlacement.h"
#include "UiText.h"
#include "settings/Profile.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace veldramor::ui {

namespace {

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 1024 × 768 when there is no primary screen.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

// Loads the profile once and hands it to the other constructor.
CoefficientsDialog::CoefficientsDialog(Dialogs& dialogs, const MemberList& members,
                                       CoefDialogOptions options, QWidget* parent)
    : CoefficientsDialog(dialogs, members, options, ProfileDocument::Load(options.settingsFile),
                         parent) {}

CoefficientsDialog::CoefficientsDialog(Dialogs& dialogs, const MemberList& members,
                                       CoefDialogOptions options, const ProfileDocument& settings,
                                       QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), members_(members), options_(std::move(options)) {
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("coefficientsDialog"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    coefficientTable_ = new ReportTable(this);
    coefficientTable_->setDialogs(&dialogs_);
    coefficientTable_->setObjectName(QStringLiteral("coefficientTable"));
    coefficientTable_->setColumns(ReportColumns(CoefColumns(), CoefDialogSettings().Lv1ColWidth));
    coefficientTable_->setFont(PixelFont(FaceMincho(), 16));
    layout->addWidget(coefficientTable_, 1);

    // The OK button, centred in the bottom panel; it is the default and the cancel button.
    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName(QStringLiteral("buttonPanel"));
    buttonPanel_->setFixedHeight(32);
    auto* panelLayout = new QHBoxLayout(buttonPanel_);
    panelLayout->setContentsMargins(0, 3, 0, 3);
    okButton_ = new QPushButton(tr("OK"), buttonPanel_);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    panelLayout->addStretch(1);
    panelLayout->addWidget(okButton_);
    panelLayout->addStretch(1);
    layout->addWidget(buttonPanel_);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // Settings: the bounds only when they fit the screen.
    if (!options_.settingsFile.empty()) {
        const QSize screen = ScreenSize();
        // Without a settings file state_ keeps its defaults, which the following lines still
        // apply.
        state_.Read(settings, screen.width(), screen.height());
    }
    PlaceAtStoredBounds(
        this, {state_.Bounds.Left, state_.Bounds.Top, state_.Bounds.Width, state_.Bounds.Height});
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()); ++i)
        coefficientTable_->setColumnWidth(
            i, ColumnWidthWithin(state_.Lv1ColWidth[static_cast<size_t>(i)]));
    coefficientTable_->setSortState(state_.SortColumn1, state_.SortDir1);
}

CoefficientsDialog::~CoefficientsDialog() {
    writeSettings();
}

bool CoefficientsDialog::writeSettings() {
    // Returns true when there is nothing to write: either it was already written or there is no
    // settings file. The flag is set before writing, so a failed write is not attempted again by
    // the destructor.
    if (written_ || options_.settingsFile.empty())
        return true;
    written_ = true;
    collectState();
    // The write's result is returned; each failure message also goes to dialogs_.error with no
    // parent widget.
    return state_.Write(ProfileFile(options_.settingsFile), [this](const std::string& message) {
        dialogs_.error(nullptr, SettingsErrorText(message));
    });
}

void CoefficientsDialog::collectState() {
    const QRect bounds = BoundsToStore(this);
    state_.Bounds = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    const QList<int> widths = coefficientTable_->columnWidths();
    // Copies only as many widths as both the settings and the table have; any further stored
    // widths stay unchanged.
    for (int i = 0; i < static_cast<int>(state_.Lv1ColWidth.size()) && i < widths.size(); ++i)
        state_.Lv1ColWidth[static_cast<size_t>(i)] = widths[i];
    state_.SortColumn1 = coefficientTable_->sortColumn();
    state_.SortDir1 = coefficientTable_->sortDirection();
}

void CoefficientsDialog::setSubject(const Member* member, const IndividualSayList* sayList) {
    member_ = member;
    sayList_ = sayList;
}

int CoefficientsDialog::showFor(const Member* member, const IndividualSayList* sayList) {
    setSubject(member, sayList);
    return exec();
}

void CoefficientsDialog::setVisible(bool visible) {
    // prepareShowing runs only on the change from hidden to shown, so exec() and show() refresh
    // the contents while repeated calls on a visible dialog do not.
    if (visible && !isVisible())
        prepareShowing();
    QDialog::setVisible(visible);
}

void CoefficientsDialog::reject() {
    // The OK button is the cancel button too: Esc and the close box end with OK.
    accept();
}

void CoefficientsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred_)
        return;
    // Centred on the screen the first time it is shown.
    centred_ = true;
    const QSize screen = ScreenSize();
    // Uses the frame size so the title bar counts; e.g. a 600 × 400 frame on a 1920 × 1080 screen
    // lands at (660, 340). This runs after the stored bounds were applied, so the first showing
    // ends centred.
    move((screen.width() - frameGeometry().width()) / 2,
         (screen.height() - frameGeometry().height()) / 2);
}

void CoefficientsDialog::prepareShowing() {
    // A null member gives an empty id and handle in the title; a null list leaves the table empty.
    const QString id = member_ ? FromSjis(member_->ID) : QString();
    const QString handle = member_ ? FromSjis(member_->Handle) : QString();
    setWindowTitle(tr("%1 : %2  個別戦闘能力補正係数").arg(id, handle));
    ReportTableModel* model = coefficientTable_->reportModel();
    model->clear();
    if (sayList_) {
        const char separator = UserDecimalSeparator();
        for (const IndividualSay& entry : *sayList_)
            model->appendRow(CoefRow(entry, members_, separator));
    }
    // Sorting after the rows are in applies the current sort column and direction to the new
    // contents.
    coefficientTable_->sortNow();
}

} // namespace veldramor::ui
