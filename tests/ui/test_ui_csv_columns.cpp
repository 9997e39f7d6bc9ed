// CSV files in the window: column names that tell every role import at once; others ask for the
// mapping, which is kept per header in the settings file.
#include "CsvColumnsDialog.h"
#include "MainWindow.h"
#include "UiText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"

#include <memory>

using vdtest::ScriptedDialogs;
using veldramor::ui::CsvColumnsDialog;
using veldramor::ui::MainWindow;

namespace {

// Three authors in every fixture: a and b write, c answers.
const char kStackExchange[] =
    "Id,PostTypeId,AcceptedAnswerId,ParentId,CreationDate,Score,ViewCount,Body,OwnerUserId,"
    "OwnerDisplayName,LastEditorUserId,LastEditorDisplayName,LastEditDate,LastActivityDate,Title,"
    "Tags,AnswerCount,CommentCount,FavoriteCount,ClosedDate,CommunityOwnedDate,ContentLicense\n"
    "1,1,,,2024-01-01,5,10,\"<p>hello, all</p>\",11,Ann,,,,,Q,<t>,2,0,0,,,CC BY-SA 4.0\n"
    "2,2,,1,2024-01-01,1,,<p>yes</p>,12,Bob,,,,,,,,,,,,CC BY-SA 4.0\n"
    "3,2,,1,2024-01-02,0,,<p>no</p>,,,,,,,,,,,,,,CC BY-SA 4.0\n";
const char kChat[] = "message_id,user,reply_to,text\nm1,ann,,hello\nm2,bob,m1,yes\nm3,kei,m2,ok\n";
const char kJapanese[] = "番号;投稿者;名前;返信先;本文\n1;u1;あん;;こんにちは\n2;u2;ぼぶ;1;はい\n"
                         "3;u3;けい;1;どうも\n";

// Two columns claim the id; the first has duplicates, so only message_id imports.
const char kTwoIds[] = "id,message_id,author,reply_to,text\n1,m1,a,,x\n1,m2,b,m1,y\n2,m3,c,m2,z\n";
// One role per header column, in order: 0 is the id, 1 the author, 4 the body and -1 ignored, as
// the tests below set them. This is the dialog's starting guess, with the id on the "id" column.
const std::vector<int> kTwoIdsGuess{0, -1, 1, 3, 4};
// The id moved to message_id and "id" ignored. The two SetRole calls in the uncertain-header test
// reach this same list.
const std::vector<int> kTwoIdsChosen{-1, 0, 1, 3, 4};

// Looks the combo up by object name, so column 2 is "Role2". Returns null if the dialog has no
// such child.
QComboBox* RoleBox(CsvColumnsDialog& dialog, int column) {
    return dialog.findChild<QComboBox*>(QStringLiteral("Role%1").arg(column));
}

// Selects the entry whose item data equals the role. If no entry carries that role, findData gives
// -1 and the selection is cleared.
void SetRole(CsvColumnsDialog& dialog, int column, int role) {
    QComboBox* box = RoleBox(dialog, column);
    box->setCurrentIndex(box->findData(role));
}

// The enabled state of Ok is the dialog's own verdict on whether the current mapping can import.
bool OkEnabled(CsvColumnsDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
}

} // namespace

class TestCsvColumns : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;

    MainWindow& w() { return *window_; }
    // Writes the bytes unchanged into the temporary folder. A failed write ends the whole run with
    // qFatal, because every test depends on its fixture.
    QString write(const char* name, const char* bytes) {
        const QString file = dir_.filePath(QString::fromLatin1(name));
        if (!vdtest::WriteFile(file, QByteArray(bytes)))
            qFatal("cannot write %s", name);
        return file;
    }
    // The old window is reset before dialogs_ is replaced, so no window outlives the
    // ScriptedDialogs it was built with. An empty settings path keeps the default settings file.
    void makeWindow(const QString& settings = QString()) {
        window_.reset();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        veldramor::ui::MainWindowOptions options;
        if (!settings.isEmpty())
            options.settingsFile = veldramor::ui::ToLocalPath(settings);
        window_ = std::make_unique<MainWindow>(*dialogs_, options);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    int rows() { return w().warriorTable()->reportModel()->rowCount(); }
    // Keeps only the "csv:" entries among the recorded dialogs, so error boxes or other prompts
    // don't count as being asked.
    QStringList asked() const { return dialogs_->shown.filter(QStringLiteral("csv:")); }

private Q_SLOTS:
    // Each test gets a fresh window and script, so a csvDriver or queued csvColumns answer never
    // carries into the next test.
    void init() { makeWindow(); }
    void cleanup() { window_.reset(); }

    void commonExportsImportWithoutAsking_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("stack exchange") << write("Posts.csv", kStackExchange);
        QTest::newRow("chat") << write("chat.csv", kChat);
        // Semicolon-separated and named .txt, yet still imported without asking.
        QTest::newRow("japanese") << write("発言.txt", kJapanese);
    }
    void commonExportsImportWithoutAsking() {
        QFETCH(QString, file);
        QVERIFY(w().loadLog(file));
        QCOMPARE(dialogs_->shown, QStringList());
        // Each fixture has three authors, so three rows.
        QCOMPARE(rows(), 3);
    }

    // The dialog shows the guess and the first rows; OK imports with the roles chosen.
    void uncertainHeaderAsksAndOkImportsTheChoice() {
        const QString file = write("two-ids.csv", kTwoIds);
        // The driver works on the live dialog and returns false at the first check that does not
        // hold.
        dialogs_->csvDriver = [](CsvColumnsDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("columns"));
            // Every role is offered, the date among them.
            if (RoleBox(dialog, 0)->findData(6) < 0)
                return false;
            // Four rows for three data lines: row 2, column 1 holds m2, the message_id of the
            // second data line.
            if (dialog.roles() != kTwoIdsGuess || table->rowCount() != 4 ||
                table->item(2, 1)->text() != QStringLiteral("m2") || !OkEnabled(dialog))
                return false;
            SetRole(dialog, 1, 0); // message_id is the id too: one role, two columns
            // Two columns on one role disable OK and set a problem text.
            if (OkEnabled(dialog) || dialog.problem().isEmpty())
                return false;
            // Ignoring "id" leaves roles equal to kTwoIdsChosen, which is valid again.
            SetRole(dialog, 0, -1);
            return OkEnabled(dialog);
        };
        QVERIFY(w().loadLog(file));
        // Asked once, and named by file name alone.
        QCOMPARE(asked(), QStringList{QStringLiteral("csv:two-ids.csv")});
        QCOMPARE(rows(), 3);
    }

    // Names that give no role: everything starts ignored and OK waits for id, author and body.
    void namesWithoutRolesStartIgnored() {
        const QString file = write("odd.csv", "post,who,words\np1,a,hello\np2,b,yes\n");
        dialogs_->csvDriver = [](CsvColumnsDialog& dialog) {
            if (dialog.roles() != std::vector<int>{-1, -1, -1} || OkEnabled(dialog))
                return false;
            SetRole(dialog, 0, 0);
            SetRole(dialog, 1, 1);
            // Id and author are not enough; the body is still missing.
            if (OkEnabled(dialog))
                return false;
            SetRole(dialog, 2, 4);
            return OkEnabled(dialog);
        };
        QVERIFY(w().loadLog(file));
        // Two rows, for authors a and b.
        QCOMPARE(rows(), 2);
        // Without the .csv name such a file is no CSV file; it is not asked about.
        const QString text = write("odd.txt", "post,who,words\np1,a,hello\n");
        // Cleared so asked() sees only the next load.
        dialogs_->shown.clear();
        w().loadLog(text);
        QCOMPARE(asked(), QStringList());
    }

    void cancelKeepsTheMembers() {
        QVERIFY(w().loadLog(write("chat.csv", kChat)));
        const QStringList before = vdtest::Ids(w().warriorTable());
        // A queued nullopt answers the dialog as cancelled. The load fails without an error box,
        // and the members from the chat import stay.
        dialogs_->csvColumns.push_back(std::nullopt);
        QVERIFY(!w().loadLog(write("two-ids.csv", kTwoIds)));
        QCOMPARE(asked().size(), 1);
        QCOMPARE(dialogs_->shown.filter(QStringLiteral("error:")), QStringList());
        QCOMPARE(vdtest::Ids(w().warriorTable()), before);
    }

    // The mapping chosen is preset for the same header after a restart, not for another header.
    void chosenMappingIsPresetNextTime() {
        const QString ini = dir_.filePath(QStringLiteral("remember.ini"));
        // A comment and a foreign section are seeded so the test can show that saving keeps them
        // in place at the top.
        QVERIFY(vdtest::WriteFile(ini, QByteArray("; kept\n[Other]\nKey=1\n")));
        makeWindow(ini);
        const QString file = write("two-ids.csv", kTwoIds);
        dialogs_->csvColumns.push_back(kTwoIdsChosen);
        QVERIFY(w().loadLog(file));
        QCOMPARE(rows(), 3);
        QFile saved(ini);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("; kept\n[Other]\nKey=1\n"));
        QVERIFY(bytes.contains("[CsvColumns]\n"));

        // A new window on the same ini acts as a restart.
        makeWindow(ini);
        const QString same = write("same-header.csv", kTwoIds);
        const QString other = write("other.csv", "id,message_id,author,body\n1,m1,a,x\n");
        // Both dialogs are cancelled; only the presets offered in csvRequests are checked.
        dialogs_->csvColumns = {std::nullopt, std::nullopt};
        w().loadLog(same);
        w().loadLog(other);
        QCOMPARE(dialogs_->csvRequests.size(), size_t{2});
        QCOMPARE(dialogs_->csvRequests[0].roles, kTwoIdsChosen);
        // The other header has body where the first had reply_to and text, so it gets a fresh
        // guess, not the stored mapping.
        QCOMPARE(dialogs_->csvRequests[1].roles, (std::vector<int>{0, -1, 1, 4}));
    }
};

QTEST_MAIN(TestCsvColumns)
#include "test_ui_csv_columns.moc"
