// The main window over time and identities: the period rebuilds the tables from the messages
// read, the activity chart follows it and chooses one by a drag, and merged identities are kept
// per input beside the settings file, come back with the input and can be undone.
#include "ActivityChartWindow.h"
#include "ChannelFilterDialog.h"
#include "MainWindow.h"
#include "UiText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"

#include <memory>

using veldramor::ui::MainWindow;

namespace {

// Four authors over three months; dan@home and dan@work are one person who wrote as "Dan".
QByteArray DatedChat() {
    struct Line {
        const char* id;
        const char* author;
        const char* name;
        const char* reply;
        const char* time;
    };
    const Line lines[] = {
        {"1", "11", "Ann", "", "2024-01-05T10:00:00+00:00"},
        {"2", "12", "Dan", "1", "2024-01-06T10:00:00+00:00"},
        {"3", "13", "Bob", "2", "2024-02-07T10:00:00+00:00"},
        {"4", "14", "Dan", "3", "2024-02-08T10:00:00+00:00"},
        {"5", "11", "Ann", "4", "2024-03-09T10:00:00+00:00"},
        {"6", "13", "Bob", "5", "2024-03-10T10:00:00+00:00"},
    };
    QByteArray json = "{\"guild\": {\"id\": \"1\", \"name\": \"g\"}, \"channel\": {\"id\": \"2\", "
                      "\"name\": \"general\"}, \"messages\": [";
    bool first = true;
    for (const Line& l : lines) {
        json += first ? "" : ",";
        first = false;
        json += QByteArray("{\"id\": \"") + l.id + "\", \"type\": \"" +
                (l.reply[0] != 0 ? "Reply" : "Default") + "\", \"timestamp\": \"" + l.time +
                "\", \"content\": \"hello there\", \"author\": {\"id\": \"" + l.author +
                "\", \"name\": \"" + l.name + "\"}";
        if (l.reply[0] != 0)
            json += QByteArray(", \"reference\": {\"messageId\": \"") + l.reply + "\"}";
        json += "}";
    }
    return json + "]}";
}

} // namespace

class TestTimeAndIdentity : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<vdtest::ScriptedDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;
    QString chat_;
    QString settings_;

    MainWindow& w() { return *window_; }
    void makeWindow() {
        window_.reset();
        dialogs_ = std::make_unique<vdtest::ScriptedDialogs>();
        veldramor::ui::MainWindowOptions options;
        options.settingsFile = veldramor::ui::ToLocalPath(settings_);
        window_ = std::make_unique<MainWindow>(*dialogs_, options);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    QAction* action(const char* name) { return w().findChild<QAction*>(QString::fromLatin1(name)); }
    void selectMembers(const QStringList& ids) {
        veldramor::ui::ReportTable* table = w().warriorTable();
        table->clearSelection();
        const QStringList all = vdtest::Ids(table);
        for (const QString& id : ids) {
            const auto row = static_cast<int>(all.indexOf(id));
            QVERIFY2(row >= 0, qPrintable(id));
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        }
    }
    QString memberOf(const char* source) {
        for (const veldramor::ImportIdentity& i : w().session().Identities())
            if (i.Source == source)
                return QString::fromStdString(i.ID);
        return {};
    }

private Q_SLOTS:
    void init() {
        chat_ = dir_.filePath(QStringLiteral("chat.json"));
        settings_ = dir_.filePath(QStringLiteral("v.ini"));
        QFile::remove(settings_);
        QDir(settings_ + QStringLiteral(".aliases")).removeRecursively();
        QVERIFY(vdtest::WriteFile(chat_, DatedChat()));
        makeWindow();
    }

    // Nothing dated loaded: the views over time wait; a dated import enables them.
    void actionsFollowTheImport() {
        QVERIFY(!action("activityAction")->isEnabled());
        QVERIFY(!action("periodAction")->isEnabled());
        QVERIFY(w().loadLog(chat_));
        QVERIFY(action("activityAction")->isEnabled());
        QVERIFY(action("periodAction")->isEnabled());
        QVERIFY(action("mergeAction")->isEnabled());
        QVERIFY(!action("unmergeAction")->isEnabled());
    }

    // A period rebuilds the tables from the messages read, the chart shows the period's months,
    // a drag over it narrows the period, and the whole discussion comes back.
    void periodAndActivity() {
        QVERIFY(w().loadLog(chat_));
        QCOMPARE(w().members().size(), size_t{4});
        QVERIFY(QFile::remove(chat_)); // never read again
        QVERIFY(w().applyPeriod(QDate(2024, 2, 1), QDate(2024, 4, 1)));
        QCOMPARE(w().members().size(), size_t{3}); // the January-only identity is gone
        QVERIFY(w().parametersUnsaved());

        w().showActivity();
        auto* chart = w().activityWindow();
        QVERIFY(chart != nullptr);
        chart->setStep(veldramor::ui::ActivityStep::Month);
        QCOMPARE(chart->lines().front()->count(), 2); // February and March

        chart->choosePeriods(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(w().session().CurrentPeriod().Since,
                 std::optional<int64_t>(
                     QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
        QCOMPARE(w().members().size(), size_t{2});
        QCOMPARE(chart->lines().front()->count(), 1);

        // A period without a message fails and keeps what is shown.
        QVERIFY(!w().applyPeriod(QDate(2030, 1, 1), std::nullopt));
        QCOMPARE(w().members().size(), size_t{2});
        QVERIFY(dialogs_->shown.last().startsWith(QStringLiteral("error:")));

        QVERIFY(w().applyPeriod(std::nullopt, std::nullopt));
        QCOMPARE(w().members().size(), size_t{3 + 1});
    }

    // Two identities merged are one member, the merge is kept for the input and comes back when
    // it is read again, it can be written as an aliases file, and undone.
    void mergeKeepAndUnmerge() {
        QVERIFY(w().loadLog(chat_));
        const QString dan = memberOf("12");
        const QString dan2 = memberOf("14");
        QVERIFY(!dan.isEmpty() && !dan2.isEmpty() && dan != dan2);
        selectMembers({dan, dan2});
        w().mergeSelectedMembers();
        QCOMPARE(w().members().size(), size_t{3});
        QCOMPARE(memberOf("14"), memberOf("12"));
        QVERIFY(action("unmergeAction")->isEnabled());

        // Written beside the settings, in the aliases file's own format.
        const QString saved = dir_.filePath(QStringLiteral("aliases.txt"));
        dialogs_->saveNames.push_back(saved);
        QVERIFY(w().exportAliases());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("14 = 12") || text.contains("12 = 14"), text.constData());

        // Another window reading the same input merges them again.
        makeWindow();
        QVERIFY(w().loadLog(chat_));
        QCOMPARE(w().members().size(), size_t{3});
        selectMembers({memberOf("12")});
        w().unmergeSelectedMembers();
        QCOMPARE(w().members().size(), size_t{4});
        makeWindow();
        QVERIFY(w().loadLog(chat_));
        QCOMPARE(w().members().size(), size_t{4});

        // One member alone is no merge.
        selectMembers({memberOf("12")});
        w().mergeSelectedMembers();
        QCOMPARE(w().members().size(), size_t{4});
        QVERIFY(dialogs_->shown.last().startsWith(QStringLiteral("info:")));
    }

    // The rule that finds replies is kept in the settings file and read back by the next window;
    // a text that names no rule changes nothing.
    void replyRuleKept() {
        QVERIFY(w().setReplyRule(QStringLiteral("adjacent:10")));
        QVERIFY(!w().setReplyRule(QStringLiteral("nearby")));
        QFile file(settings_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("ReplyRule=adjacent:10"));
        makeWindow();
        QCOMPARE(w().session().ImportOptionsSet().ReplyRule,
                 std::optional<veldramor::ReplyRule>(veldramor::ReplyRule::Adjacent(10)));
        QVERIFY(w().setReplyRule(QString()));
        makeWindow();
        QVERIFY(!w().session().ImportOptionsSet().ReplyRule);
    }

    // The channels of an account export are offered with their messages; reading some of them
    // reads the inputs again with those alone, until other inputs are read.
    void channelChoiceRereadsTheInputs() {
        const QString sample = QStringLiteral(VD_SOURCE_DIR "/examples/sample-telegram.json");
        QVERIFY(w().loadLog(sample));
        QVERIFY(action("channelAction")->isEnabled());
        const size_t all = w().members().size();
        QTimer::singleShot(0, this, [this] {
            auto* dialog = w().findChild<veldramor::ui::ChannelFilterDialog*>();
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->list()->count(), 3);
            dialog->list()->item(1)->setCheckState(Qt::Unchecked);
            dialog->list()->item(2)->setCheckState(Qt::Unchecked);
            dialog->accept();
        });
        w().chooseChannels();
        QCOMPARE(w().channelChoice(), std::vector<std::string>{"general"});
        QVERIFY(w().members().size() < all);
        for (const veldramor::ImportIdentity& i : w().session().Identities())
            QCOMPARE(i.Channels, std::vector<std::string>{"general"});
        // A rebuild for a period keeps what the identities wrote in.
        QVERIFY(w().applyPeriod(QDate(2000, 1, 1), QDate(2100, 1, 1)));
        QVERIFY(!w().session().Identities().empty());
        for (const veldramor::ImportIdentity& i : w().session().Identities())
            QCOMPARE(i.Channels, std::vector<std::string>{"general"});
        QVERIFY(w().loadLog(chat_));
        QVERIFY(w().channelChoice().empty());
    }
};

QTEST_MAIN(TestTimeAndIdentity)
#include "test_ui_time_and_identity.moc"
