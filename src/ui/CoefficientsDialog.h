// The coefficients dialog: for one member, the members it commented on with its two shares of
// comments (係数１ by number, 係数２ by volume), each × 10000. Opened from the warrior table (the
// member's shares over the whole log) and from the battle tables (a warrior's shares recomputed
// over the roster). It keeps its own settings section, read at creation and written at the end.
#pragma once

#include "Dialogs.h"
#include "ReportTable.h"
#include "log/Member.h"
#include "settings/WindowSettings.h"

#include <QDialog>

#include <filesystem>

class QPushButton;
class QWidget;

namespace veldramor::ui {

struct CoefDialogOptions {
    // The settings file; empty for none.
    std::filesystem::path settingsFile;
};

class CoefficientsDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the settings file once for its start-up.
    CoefficientsDialog(Dialogs& dialogs, const MemberList& members, CoefDialogOptions options,
                       QWidget* parent = nullptr);
    // Starts up from the settings as loaded already (from options.settingsFile).
    CoefficientsDialog(Dialogs& dialogs, const MemberList& members, CoefDialogOptions options,
                       const ProfileDocument& settings, QWidget* parent = nullptr);
    ~CoefficientsDialog() override;

    // The member shown and the entries shown, set anew before every showing.
    void setSubject(const Member* member, const IndividualSayList* sayList);
    // Sets the subject and shows the dialog modally.
    int showFor(const Member* member, const IndividualSayList* sayList);

    ReportTable* table() const { return coefficientTable_; }
    QPushButton* okButton() const { return okButton_; }
    const CoefDialogSettings& settings() const { return state_; }
    // Writes the settings section now (the end of the application does it); false on failure.
    bool writeSettings();

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareShowing();
    void collectState();

    Dialogs& dialogs_;
    const MemberList& members_;
    CoefDialogOptions options_;
    CoefDialogSettings state_;
    const Member* member_ = nullptr;
    const IndividualSayList* sayList_ = nullptr;
    bool centred_ = false;
    bool written_ = false;

    ReportTable* coefficientTable_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace veldramor::ui
