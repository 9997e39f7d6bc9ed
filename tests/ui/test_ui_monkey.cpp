// A seeded monkey in the windows: for a given time it does at random what a person can do (clicks
// on enabled controls, keys, typed text, drops of good and bad files, table sorts and selections,
// group buttons, battles started, paused, continued, aborted and closed, the coefficients dialog
// and the About box, loads while a load runs, the program closed and started again), answering
// every file, font, colour and input dialog at random too. After every action it checks that the
// tables agree with the member list and the groups, and after every settings write that the file
// reads back as it was written.
//
//   VD_MONKEY_SECONDS=3600 VD_MONKEY_SEED=random test_ui_monkey
//
// runs it for an hour; a seed "random" is taken from the clock and printed, so that a finding can
// be replayed with it. The defaults are 60 seconds and a fixed seed.
#include "ApplicationWindows.h"
#include "CsvColumnsDialog.h"
#include "ReportTable.h"
#include "UiText.h"
#include "settings/Profile.h"
#include "settings/WindowSettings.h"
#include "warrior/ParamFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "UiTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

using veldramor::ui::ApplicationWindows;
using veldramor::ui::ToLocalPath;

namespace {

std::mt19937_64 rng;

int Pick(int n) {
    return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng);
}
bool Chance(int percent) {
    return Pick(100) < percent;
}

// Peak resident memory of this process so far, in KiB.
long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every dialog answered at random from the monkey's files, fonts, colours and texts.
class RandomDialogs : public veldramor::ui::Dialogs {
public:
    QStringList openPool; // files offered by the open dialog
    QStringList savePool; // names offered by the save dialog
    QStringList inputPool;
    int shown = 0;

    Answer askYesNo(QWidget*, const QString&) override {
        ++shown;
        return Chance(50) ? Answer::Yes : Answer::No;
    }
    void information(QWidget*, const QString&) override { ++shown; }
    void error(QWidget*, const QString&) override { ++shown; }
    std::optional<QString> openFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        ++shown;
        if (Chance(15) || openPool.isEmpty())
            return std::nullopt;
        return openPool.at(Pick(static_cast<int>(openPool.size())));
    }
    std::optional<QString> saveFileName(QWidget*,
                                        const veldramor::ui::FileDialogRequest&) override {
        ++shown;
        if (Chance(15) || savePool.isEmpty())
            return std::nullopt;
        return savePool.at(Pick(static_cast<int>(savePool.size())));
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override {
        ++shown;
        if (Chance(30))
            return std::nullopt;
        static const char* const families[] = {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック",
                                               "DejaVu Sans", "no such font"};
        QFont font(initial);
        font.setFamily(QString::fromUtf8(families[Pick(5)]));
        font.setPointSize(Chance(10) ? 1 + Pick(200) : 6 + Pick(20));
        font.setBold(Chance(50));
        font.setItalic(Chance(30));
        font.setUnderline(Chance(20));
        font.setStrikeOut(Chance(10));
        return font;
    }
    std::optional<veldramor::ui::StyledFontChoice>
    chooseStyledFont(QWidget* parent, const veldramor::ui::StyledFontChoice& initial) override {
        const std::optional<QFont> font = chooseFont(parent, initial.font);
        if (!font)
            return std::nullopt;
        return veldramor::ui::StyledFontChoice{*font, randomColor()};
    }
    std::optional<std::vector<int>>
    chooseCsvColumns(QWidget*, const veldramor::ui::CsvColumnsRequest& request) override {
        ++shown;
        if (Chance(30))
            return std::nullopt;
        std::vector<int> roles = request.roles;
        for (int& role : roles) {
            if (Chance(40))
                role = Pick(7) - 1; // -1 ignored, 0..5 the roles
        }
        return roles;
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override {
        ++shown;
        if (Chance(30))
            return std::nullopt;
        return randomColor();
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&, const QString&,
                                     int maxLength) override {
        ++shown;
        if (Chance(20) || inputPool.isEmpty())
            return std::nullopt;
        return inputPool.at(Pick(static_cast<int>(inputPool.size()))).left(maxLength);
    }

private:
    static QColor randomColor() { return QColor::fromRgb(Pick(256), Pick(256), Pick(256)); }
};

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    RandomDialogs dialogs_;
    std::unique_ptr<ApplicationWindows> windows_;
    QString settings_;
    QStringList dropPool_;
    QElapsedTimer clock_;
    qint64 durationMs_ = 60000;
    quint64 seed_ = 20261214;
    int depth_ = 0; // actions in progress (a modal window or a run nests them)
    bool ending_ = false;
    bool done_ = false;
    long actions_ = 0;
    long restarts_ = 0;
    long settingsChecks_ = 0;
    std::map<QString, long> counts_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    veldramor::ui::MainWindow& main() { return windows_->mainWindow(); }
    veldramor::ui::BattleWindow& battle() { return windows_->battleWindow(); }

    void startWindows() {
        veldramor::ui::MainWindowOptions options;
        options.executablePath = QStringLiteral(VD_GUI_EXE);
        options.settingsFile = ToLocalPath(settings_);
        windows_ = std::make_unique<ApplicationWindows>(dialogs_, options);
        // The battle window writes its settings at every close.
        connect(&battle(), &QDialog::finished, this, [this] { checkSettings(); });
        main().show();
    }

    // The top window that takes input: the modal one, else the main window.
    QWidget* top() {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr ? modal : &main();
    }

    void step();
    void act();
    void checkTables();
    void checkSettings();
    void restart();
    void count(const char* what) { ++counts_[QString::fromLatin1(what)]; }

    template <typename T> QList<T*> usable(QWidget* in) {
        QList<T*> out;
        for (T* w : in->findChildren<T*>()) {
            if (w->isVisible() && w->isEnabled())
                out.append(w);
        }
        return out;
    }

    void clickButton(QWidget* in);
    void triggerAction();
    void pressKey(QWidget* in);
    void tableClick(QWidget* in);
    void dropFiles();
    void moveSlider(QWidget* in);
    void paneClick(QWidget* in);

private Q_SLOTS:
    void initTestCase();
    void run();
};

void TestMonkey::initTestCase() {
    QVERIFY(dir_.isValid());
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    const QString seconds = qEnvironmentVariable("VD_MONKEY_SECONDS");
    const QString seed = qEnvironmentVariable("VD_MONKEY_SEED");
    if (!seconds.isEmpty())
        durationMs_ = static_cast<qint64>(seconds.toDouble() * 1000);
    if (seed == QStringLiteral("random"))
        seed_ = static_cast<quint64>(std::chrono::steady_clock::now().time_since_epoch().count());
    else if (!seed.isEmpty())
        seed_ = seed.toULongLong();
    rng.seed(seed_);
    std::printf("monkey: seed %llu for %lld s\n", static_cast<unsigned long long>(seed_),
                static_cast<long long>(durationMs_ / 1000));

    // Two good logs, a damaged one, an empty one; a good .wrp and damaged ones; a folder and a
    // missing file. The open dialog and drops offer all of them.
    std::vector<vdtest::Article> one;
    std::vector<vdtest::Article> two;
    const QStringList handles = {QStringLiteral("たろう"),   QStringLiteral("じろう"),
                                 QStringLiteral("さぶろう"), QStringLiteral("はなこ"),
                                 QStringLiteral("ゆきこ"),   QStringLiteral("あるふぁ")};
    for (int i = 1; i <= 60; ++i) {
        const int who = Pick(6);
        one.push_back({i, QByteArray("AAA0000") + QByteArray::number(who), handles.at(who),
                       i > 1 && Chance(70) ? 1 + Pick(i - 1) : 0, 1 + Pick(3)});
    }
    for (int i = 1; i <= 30; ++i) {
        const int who = Pick(4);
        two.push_back({i, QByteArray("XYZ0001") + QByteArray::number(who), handles.at(who),
                       i > 1 && Chance(50) ? 1 + Pick(i - 1) : 0, 1});
    }
    QVERIFY(vdtest::WriteFile(path("one.log"), vdtest::MakeLog(one)));
    QVERIFY(vdtest::WriteFile(path("two.log"), vdtest::MakeLog(two)));
    QByteArray damaged = vdtest::MakeLog(one);
    for (int i = 0; i < 200; ++i)
        damaged[Pick(static_cast<int>(damaged.size()))] = static_cast<char>(Pick(256));
    QVERIFY(vdtest::WriteFile(path("damaged.log"), damaged));
    QVERIFY(vdtest::WriteFile(path("empty.log"), QByteArray()));
    {
        veldramor::Session session;
        QVERIFY(session.RunLog(ToLocalPath(path("one.log"))) == veldramor::LogRunResult::Completed);
        QVERIFY(veldramor::SaveParamFile(ToLocalPath(path("good.wrp")), session.Members()));
    }
    QFile goodFile(path("good.wrp"));
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    QByteArray bad = goodFile.readAll();
    QVERIFY(vdtest::WriteFile(path("truncated.wrp"), bad.left(bad.size() / 2)));
    bad[Pick(static_cast<int>(bad.size()))] = '\xff';
    QVERIFY(vdtest::WriteFile(path("damaged.wrp"), bad));
    QVERIFY(vdtest::WriteFile(path("claims.wrp"), QByteArray("\xff\xff\xff\x7f", 4)));
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.wrp")));
    // Imports: a chat export, a CSV whose column names tell nothing (the column dialog asks),
    // and a cut-off mail archive.
    QVERIFY(vdtest::WriteFile(
        path("chat.json"),
        "{\"messages\":[{\"id\":\"1\",\"content\":\"hello\",\"author\":{\"id\":\"7\",\"name\":"
        "\"kei\"}},{\"id\":\"2\",\"content\":\"yes\",\"author\":{\"id\":\"8\",\"name\":\"mio\"},"
        "\"reference\":{\"messageId\":\"1\"}}]}"));
    QVERIFY(vdtest::WriteFile(path("columns.csv"), "a,b,c,d\n1,u1,,hello\n2,u2,1,yes\n"));
    QVERIFY(vdtest::WriteFile(path("cut.mbox"),
                              "From a@example.org Mon Jan  1 00:00:00 2024\nFrom: A <a@exa"));

    for (const char* name : {"one.log", "two.log", "damaged.log", "empty.log", "good.wrp",
                             "truncated.wrp", "damaged.wrp", "claims.wrp", "folder.wrp",
                             "missing.log", "saved.wrp", "chat.json", "columns.csv", "cut.mbox"})
        dropPool_.append(path(name));
    dialogs_.openPool = dropPool_;
    dialogs_.savePool = {path("saved.wrp"), path("saved2.wrp"), path("folder.wrp"),
                         path("no-such-folder/x.wrp")};
    dialogs_.inputPool = {QStringLiteral("AAA00001"),
                          QStringLiteral("XYZ"),
                          QStringLiteral("たろう"),
                          QStringLiteral("ろう"),
                          QString(),
                          QStringLiteral("zzz"),
                          QStringLiteral("*")};
    settings_ = path("veldramor.ini");
}

void TestMonkey::run() {
    startWindows();
    QVERIFY(QTest::qWaitForWindowExposed(&main()));
    const long rssStart = PeakRssKiB();
    clock_.start();
    QTimer::singleShot(0, this, [this] { step(); });
    QTRY_VERIFY_WITH_TIMEOUT(done_, static_cast<int>(durationMs_) + 600000);
    windows_.reset();
    checkSettings();
    std::printf("monkey: %ld actions in %lld s, %ld restarts, %ld settings checks, %d dialogs "
                "answered; peak RSS %ld KiB after start-up, %ld KiB at the end\n",
                actions_, static_cast<long long>(clock_.elapsed() / 1000), restarts_,
                settingsChecks_, dialogs_.shown, rssStart, PeakRssKiB());
    for (const auto& [what, n] : counts_)
        std::printf("  %s %ld\n", qPrintable(what), n);
}

// One step: the next one is queued first, so that it runs inside whatever modal window or run
// this one's action starts.
void TestMonkey::step() {
    if (done_)
        return;
    if (!ending_ && clock_.elapsed() >= durationMs_)
        ending_ = true;
    if (ending_) {
        // Unwind: abort runs and battles, close modal windows, until none is left.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal == &battle())
                battle().requestAbort();
            modal->close();
        } else if (main().running()) {
            main().requestAbort();
        } else if (depth_ == 0) {
            done_ = true;
            return;
        }
        // The next look once the events the unwinding posted have run.
        QTimer::singleShot(0, this, [this] { step(); });
        return;
    }
    QTimer::singleShot(0, this, [this] { step(); });
    ++depth_;
    act();
    --depth_;
    checkTables();
    if (QTest::currentTestFailed())
        done_ = true;
}

void TestMonkey::act() {
    ++actions_;
    QWidget* in = top();
    // A restart (the program closed and started again) only between actions of the outermost
    // level, with nothing running.
    if (depth_ == 1 && in == &main() && !main().running() && Chance(1)) {
        restart();
        return;
    }
    // Battles need a filled group A; a person who has one often starts a battle.
    if (in == &main() && main().groups().A().size() >= 2 && Chance(10)) {
        count("battle start");
        main().startBattle();
        return;
    }
    switch (Pick(12)) {
    case 0:
    case 1:
    case 2:
        clickButton(in);
        break;
    case 3:
        if (in == &main())
            triggerAction();
        else
            clickButton(in);
        break;
    case 4:
    case 5:
        pressKey(in);
        break;
    case 6:
    case 7:
        tableClick(in);
        break;
    case 8:
        if (in == &main())
            dropFiles();
        break;
    case 9:
        moveSlider(in);
        break;
    case 10:
        paneClick(in);
        break;
    case 11:
        if (in != &main() && Chance(30)) {
            count("close");
            in->close();
        }
        break;
    }
}

void TestMonkey::clickButton(QWidget* in) {
    const QList<QAbstractButton*> buttons = usable<QAbstractButton>(in);
    if (buttons.isEmpty())
        return;
    QAbstractButton* b = buttons.at(Pick(static_cast<int>(buttons.size())));
    count(b->objectName().isEmpty() ? "click"
                                    : qPrintable(QStringLiteral("click ") + b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestMonkey::triggerAction() {
    QList<QAction*> actions;
    for (QAction* a : main().findChildren<QAction*>()) {
        // Exit ends the program: the restart does that in its own time.
        if (a->isEnabled() && !a->isSeparator() && !a->menu() &&
            a->objectName() != QStringLiteral("quitAction"))
            actions.append(a);
    }
    if (actions.isEmpty())
        return;
    QAction* a = actions.at(Pick(static_cast<int>(actions.size())));
    count(qPrintable(QStringLiteral("menu ") + a->objectName()));
    a->trigger();
}

void TestMonkey::pressKey(QWidget* in) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != in)
        target = in;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Key keys[] = {
        {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_F, Qt::AltModifier},
        {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_Down, Qt::ShiftModifier},
        {Qt::Key_Up, Qt::NoModifier},     {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_Delete, Qt::NoModifier},
    };
    if (Chance(20)) {
        count("type");
        if (Chance(50)) {
            QTest::keyClicks(target, QStringLiteral("AAA0"));
        } else {
            // Text beyond Latin-1, as an input method delivers it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ろう"));
            QApplication::sendEvent(target, &press);
        }
        return;
    }
    const Key& k = keys[Pick(static_cast<int>(std::size(keys)))];
    count(qPrintable(QStringLiteral("key ") + QKeySequence(k.key | k.modifiers).toString()));
    QTest::keyClick(target, k.key, k.modifiers);
}

void TestMonkey::tableClick(QWidget* in) {
    const QList<veldramor::ui::ReportTable*> tables = usable<veldramor::ui::ReportTable>(in);
    if (tables.isEmpty())
        return;
    veldramor::ui::ReportTable* table = tables.at(Pick(static_cast<int>(tables.size())));
    QHeaderView* header = table->horizontalHeader();
    const int columns = table->model()->columnCount();
    if (Chance(30) && columns > 0) {
        count("sort");
        const int column = Pick(columns);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 2, 2));
        return;
    }
    const int rows = table->model()->rowCount();
    if (rows == 0)
        return;
    const QRect cell =
        table->visualRect(table->model()->index(Pick(rows), columns > 1 ? Pick(2) : 0));
    if (!cell.isValid())
        return;
    static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier,
                                                      Qt::ShiftModifier};
    if (Chance(15)) {
        count("right press");
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, cell.center());
        QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, cell.center());
    } else {
        count("select");
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers[Pick(3)], cell.center());
    }
}

void TestMonkey::dropFiles() {
    QList<QUrl> urls;
    const int n = Chance(85) ? 1 : Pick(3);
    for (int i = 0; i < n; ++i)
        urls.append(QUrl::fromLocalFile(dropPool_.at(Pick(static_cast<int>(dropPool_.size())))));
    count(n == 1 ? "drop" : "drop several");
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(main().width() / 2, main().height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main(), &drop);
}

void TestMonkey::moveSlider(QWidget* in) {
    const QList<QSlider*> sliders = usable<QSlider>(in);
    if (sliders.isEmpty())
        return;
    count("slider");
    QSlider* s = sliders.at(Pick(static_cast<int>(sliders.size())));
    // Mostly fast, so that battles end within the run.
    s->setValue(Chance(80) ? Pick(5) : s->minimum() + Pick(s->maximum() - s->minimum() + 1));
}

void TestMonkey::paneClick(QWidget* in) {
    const QList<QPlainTextEdit*> panes = usable<QPlainTextEdit>(in);
    if (panes.isEmpty())
        return;
    count("pane right click");
    QPlainTextEdit* pane = panes.at(0);
    const QPoint at(Pick(std::max(1, pane->viewport()->width())),
                    Pick(std::max(1, pane->viewport()->height())));
    QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, at);
}

void TestMonkey::restart() {
    count("restart");
    ++restarts_;
    main().close();
    windows_.reset();
    checkSettings();
    startWindows();
}

// The tables show the member list and the groups, whatever was done.
void TestMonkey::checkTables() {
    if (!windows_ || main().running())
        return;
    std::set<QString> ids;
    for (const auto& m : main().members())
        ids.insert(QString::fromLatin1(m->ID.c_str()));
    std::set<QString> shown;
    auto* model = main().warriorTable()->reportModel();
    for (int r = 0; r < model->rowCount(); ++r)
        shown.insert(model->cell(r, 0));
    QCOMPARE(static_cast<size_t>(model->rowCount()), main().members().size());
    QVERIFY(shown == ids);
    for (int side : {1, 2}) {
        const auto& group = main().groups().BattleList[static_cast<size_t>(side)];
        auto* box = main().findChild<QListWidget*>(side == 1 ? QStringLiteral("groupAList")
                                                             : QStringLiteral("groupBList"));
        QVERIFY(box != nullptr);
        QCOMPARE(static_cast<size_t>(box->count()), group.size());
        for (size_t i = 0; i < group.size(); ++i) {
            QCOMPARE(box->item(static_cast<int>(i))->text(),
                     veldramor::ui::FromSjis(group[i]->Member->Handle));
            QVERIFY(ids.count(QString::fromLatin1(group[i]->Member->ID.c_str())) == 1);
        }
    }
}

// The settings file reads back as written: read, written elsewhere and read again, it is the
// same, and no temporary file is left beside it.
void TestMonkey::checkSettings() {
    ++settingsChecks_;
    const std::string file = ToLocalPath(settings_);
    const veldramor::ProfileFile profile(file);
    veldramor::MainWindowSettings read;
    read.Read(profile.Load(), "/");
    const std::string copy = ToLocalPath(path("copy.ini"));
    QFile::remove(path("copy.ini"));
    QVERIFY(read.Write(veldramor::ProfileFile(copy), [](const std::string&) {}));
    veldramor::MainWindowSettings again;
    again.Read(veldramor::ProfileFile(copy).Load(), "/");
    QVERIFY(again == read);
    // Reading the battle window's section drops its legacy twin: it reads from a copy.
    QFile::remove(path("read.ini"));
    if (QFile::exists(settings_))
        QVERIFY(QFile::copy(settings_, path("read.ini")));
    const auto ignore = [](const std::string&) {};
    veldramor::BattleWindowSettings battleRead;
    battleRead.Read(veldramor::ProfileFile(ToLocalPath(path("read.ini"))), ignore);
    QVERIFY(battleRead.Write(veldramor::ProfileFile(copy), ignore));
    veldramor::BattleWindowSettings battleAgain;
    battleAgain.Read(veldramor::ProfileFile(copy), ignore);
    QVERIFY(battleAgain == battleRead);
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files))
        QVERIFY2(!name.contains(QStringLiteral(".vdsave-")), qPrintable(name));
}

int main(int argc, char* argv[]) {
    // Qt Test ends a test function after five minutes; a long run needs its own time and more.
    const qint64 seconds = qEnvironmentVariableIntValue("VD_MONKEY_SECONDS");
    if (seconds > 0 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((seconds + 600) * 1000));
    QApplication app(argc, argv);
    TestMonkey test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_ui_monkey.moc"
