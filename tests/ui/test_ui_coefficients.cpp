// The coefficients dialog over the worked example (members AAA00001, BBB00002, CCC00003): its
// caption, rows, sort rules and settings section.
#include "CoefficientsDialog.h"
#include "Dialogs.h"
#include "UiText.h"
#include "log/LogRun.h"
#include "settings/Profile.h"
#include "warrior/Params.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "SjisText.h"

#include <memory>

using namespace veldramor;
using veldramor::ui::CoefficientsDialog;

namespace {

// Dialog answers: none is asked for here but a failed settings write's error box.
class QuietDialogs : public veldramor::ui::Dialogs {
public:
    // Each text passed to error() is appended in call order. Every other request is declined (No,
    // or no value), so no prompt can let the dialog go further.
    QStringList errors;
    Answer askYesNo(QWidget*, const QString&) override { return Answer::No; }
    void information(QWidget*, const QString&) override {}
    void error(QWidget*, const QString& text) override { errors.append(text); }
    std::optional<QString> openFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&, const QString&,
                                     int) override {
        return std::nullopt;
    }
};

// The model's cell texts are compared, so checks see formatted strings such as "5000.00" rather
// than the numbers behind them.
QStringList Row(veldramor::ui::ReportTable* t, int row) {
    return t->reportModel()->rowCells(row);
}

// Each literal is decoded as UTF-8, so rows holding Japanese handles compare equal to Row's
// output.
QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

// FindMember reports the position through index. A missing ID ends the whole run with qFatal
// instead of returning a reference.
const Member& Get(const MemberList& members, const char* id) {
    int index = 0;
    if (!FindMember(members, id, index))
        qFatal("member missing");
    return *members[static_cast<size_t>(index)];
}

} // namespace

class TestCoefficientsDialog : public QObject {
    Q_OBJECT
private:
    // The temporary directory holds both the generated log and the settings file, and is removed
    // with the test object.
    QTemporaryDir dir_;
    MemberList members_;
    ArticleList articles_;
    QuietDialogs dialogs_;

    // init() deletes this file before each test, so a dialog starts from its design settings
    // unless the test writes some first.
    QString settingsPath() const { return dir_.filePath(QStringLiteral("veldramor.ini")); }
    // A fresh dialog is built on each call. All of them share members_ as filled by initTestCase,
    // and this settings file.
    std::unique_ptr<CoefficientsDialog> make() {
        return std::make_unique<CoefficientsDialog>(
            dialogs_, members_,
            veldramor::ui::CoefDialogOptions{veldramor::ui::ToLocalPath(settingsPath())});
    }

private Q_SLOTS:
    // Runs once, before any test: the worked example log is written, run into members_ and
    // articles_, and must complete. WarriorPrmCalc must then succeed, since every test reads these
    // members.
    void initTestCase() {
        const std::string log = dir_.filePath(QStringLiteral("forum.log")).toStdString();
        vdtest::WriteFile(log, vdtest::WorkedExampleLog());
        QCOMPARE(RunLog(log, members_, articles_, LogRunHooks{}), LogRunResult::Completed);
        QVERIFY(WarriorPrmCalc(members_));
    }
    void init() { QFile::remove(settingsPath()); }

    // Member BBB00002 of the worked example has two targets, and both rows show 5000.00 under 係数１.
    // That tie is what lets the last click below test that equal values keep their order.
    void memberBOfTheWorkedExample() {
        auto dlg = make();
        const Member& b = Get(members_, "BBB00002");
        dlg->setSubject(&b, &b.SayList);
        dlg->show();
        // The title is built as "ID : handle", then two spaces, then the dialog's caption.
        QCOMPARE(dlg->windowTitle(), QStringLiteral("BBB00002 : ぶらぼー  個別戦闘能力補正係数"));
        veldramor::ui::ReportTable* t = dlg->table();
        QCOMPARE(t->reportModel()->rowCount(), 2);
        QCOMPARE(Row(t, 0), L({"AAA00001", "あるふぁ", "5000.00", "6000.00"}));
        QCOMPARE(Row(t, 1), L({"CCC00003", "ちゃーりー", "5000.00", "4000.00"}));
        QCOMPARE(t->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("係数１"));

        // 係数２ with direction 1: the largest share first; a second click reverses.
        t->horizontalHeader()->sectionClicked(3);
        // Emitting sectionClicked stands in for a header click without mouse events. Under 係数２,
        // AAA00001 at 6000.00 beats CCC00003 at 4000.00, so AAA00001 comes first.
        QCOMPARE(Row(t, 0).value(0), QStringLiteral("AAA00001"));
        t->horizontalHeader()->sectionClicked(3);
        QCOMPARE(Row(t, 0).value(0), QStringLiteral("CCC00003"));
        QCOMPARE(t->sortDirection(), -1);
        // Equal 係数１ values keep their order.
        t->horizontalHeader()->sectionClicked(2);
        QCOMPARE(Row(t, 0).value(0), QStringLiteral("CCC00003"));
        // accept() closes the dialog before it is destroyed at the end of the test.
        dlg->accept();
    }

    void okIsDefaultAndCancel() {
        auto dlg = make();
        const Member& a = Get(members_, "AAA00001");
        dlg->setSubject(&a, &a.SayList);
        dlg->show();
        // The OK button is the default one, so Enter in the dialog presses it.
        QVERIFY(dlg->okButton()->isDefault());
        // Escape must hide the dialog. The check after it expects Accepted, the same result as
        // pressing OK.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // A member whose comments all went to one target: one row of 10000.00.
        QCOMPARE(dlg->table()->reportModel()->rowCount(), 1);
        QCOMPARE(Row(dlg->table(), 0), L({"BBB00002", "ぶらぼー", "10000.00", "10000.00"}));
    }

    // Nobody commented on, and a target that is not a member.
    void emptyListAndUnknownTarget() {
        auto dlg = make();
        Member lonely;
        lonely.ID = "ZZZ00009";
        lonely.Handle = vdtest::Sjis("ひとり");
        IndividualSayList list;
        dlg->setSubject(&lonely, &list);
        dlg->show();
        QCOMPARE(dlg->windowTitle(), QStringLiteral("ZZZ00009 : ひとり  個別戦闘能力補正係数"));
        QCOMPARE(dlg->table()->reportModel()->rowCount(), 0);
        dlg->accept();
        // The dialog keeps the list pointer given to setSubject, so this entry is seen the next
        // time the dialog is shown. A share of 1.0f is shown as 10000.00, and an ID that is not
        // among the members gets "--" as its handle.
        list.push_back(IndividualSay{"XXX00001", 1, 10, 1.0f, 1.0f});
        dlg->show();
        QCOMPARE(Row(dlg->table(), 0), L({"XXX00001", "--", "10000.00", "10000.00"}));
        dlg->accept();
    }

    // A sort column outside 0 to 3 makes every comparison 0; the settings come back.
    void settingsSection() {
        {
            // The inner scope destroys this ProfileFile before make() reads the same file.
            ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "SortColumn1", 7));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Width", 400));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Height", 300));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Lv1ColWidth1", 150));
        }
        auto dlg = make();
        QCOMPARE(dlg->settings().Bounds.Width, 400);
        QCOMPARE(dlg->size(), QSize(400, 300));
        // Lv1ColWidth1 sets the width of column 1: the stored 150 is applied to the table.
        QCOMPARE(dlg->table()->columnWidths().value(1), 150);
        // Under a valid sort column, AAA00001 (0.8 against 0.2 in 係数１) would not stay behind
        // CCC00003. Under column 7 every comparison is 0, so the order given here stays and
        // CCC00003 is first.
        IndividualSayList list = {IndividualSay{"CCC00003", 1, 10, 0.2f, 0.7f},
                                  IndividualSay{"AAA00001", 1, 10, 0.8f, 0.3f}};
        const Member& b = Get(members_, "BBB00002");
        dlg->setSubject(&b, &list);
        dlg->show();
        QCOMPARE(Row(dlg->table(), 0).value(0), QStringLiteral("CCC00003"));
        dlg->accept();
        QVERIFY(dlg->writeSettings());
        ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
        // The out-of-range column is written back as 7, unchanged, not replaced by a valid one.
        QCOMPARE(profile.ReadInt("TIndividualPrmDspDlg", "SortColumn1", -1), 7);
        QCOMPARE(profile.ReadInt("TIndividualPrmDspDlg", "Width", -1), 400);
        // Lv1ColWidth3 was never stored, yet 64 is written for it. That is the width the dialog
        // gives column 3 when nothing is stored.
        QCOMPARE(profile.ReadInt("TIndividualPrmDspDlg", "Lv1ColWidth3", -1), 64);
    }

    // Stored bounds wider than the screen: all four design bounds stay.
    void boundsOutsideTheScreenAreIgnored() {
        // With the frame added, a stored width equal to the screen's width does not fit.
        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        {
            ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Left", 10));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Width", screenWidth));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Height", 200));
        }
        auto dlg = make();
        QCOMPARE(dlg->size(), QSize(365, 241));
        // Left was stored as 10 but comes back as 365. The stored left, top, width and height are
        // dropped together, not only the width.
        QCOMPARE(dlg->settings().Bounds.Left, 365);

        // Sizes of billions of pixels, whatever the other bounds say.
        {
            ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
            // Left plus Width is 0 here, so the size has to be rejected on its own, whatever the
            // position says.
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Left", -2000000000));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Width", 2000000000));
            QVERIFY(profile.WriteInt("TIndividualPrmDspDlg", "Height", 2000000000));
        }
        // Assigning make() builds the new dialog first, then destroys the old one. The new one
        // reads the values just written.
        dlg = make();
        // virtualSize spans every screen, so this only asks that the dialog fit the whole desktop.
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        QVERIFY(dlg->width() <= desktop.width() && dlg->height() <= desktop.height());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a test
// function.
QTEST_MAIN(TestCoefficientsDialog)
#include "test_ui_coefficients.moc"
