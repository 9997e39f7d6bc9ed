// The battle window driven as a person would: battles with scripted random numbers, the buttons
// in each state, closing during a battle, the styles of the message kinds, the restyling walk
// and its abort, the background colour, sorting, search and the settings section.
#include "BattleWindow.h"
#include "Language.h"
#include "UiText.h"
#include "battle/BattleTexts.h"
#include "battle/MessageKinds.h"
#include "settings/Profile.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "UiTestSupport.h"

#include <deque>
#include <limits>
#include <memory>
#include <random>

using namespace veldramor;
using vdtest::LineFormat;
using vdtest::Lines;
using veldramor::ui::BattleWindow;
using veldramor::ui::FromSjis;
using veldramor::ui::StyledFontChoice;
using veldramor::ui::ToSjis;

namespace {

// Scripted numbers first, then a seeded generator, so that a battle always runs to its end.
class ScriptRandom final : public IRandomSource {
public:
    std::deque<double> script;
    std::mt19937_64 engine{42};
    double Random() override {
        if (!script.empty()) {
            const double v = script.front();
            script.pop_front();
            return v;
        }
        return static_cast<double>(engine() >> 11) * 0x1.0p-53;
    }
    int32_t RandomInt(int32_t n) override { return UniformToInt(Random(), n); }
};

// The scripted dialogs with answers for the styled font and colour dialogs.
class BattleDialogs : public vdtest::ScriptedDialogs {
public:
    std::deque<std::optional<StyledFontChoice>> styledFonts;
    std::deque<std::optional<QColor>> colors;
    QList<StyledFontChoice> presets;
    std::optional<StyledFontChoice> chooseStyledFont(QWidget*,
                                                     const StyledFontChoice& initial) override {
        shown.append(QStringLiteral("styledfont"));
        presets.append(initial);
        if (styledFonts.empty())
            return std::nullopt;
        auto v = styledFonts.front();
        styledFonts.pop_front();
        return v;
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override {
        shown.append(QStringLiteral("color"));
        if (colors.empty())
            return std::nullopt;
        auto v = colors.front();
        colors.pop_front();
        return v;
    }
};

struct Fighter {
    const char* id;
    QString handle;
    int life, armament, destructive, retaliation, defence;
};

// Members and groups made from fighters: group A the first `countA`, group B the rest.
struct Roster {
    MemberList members;
    BattleGroups groups;

    Roster(const std::vector<Fighter>& fighters, size_t countA, bool groupMode) {
        for (const Fighter& f : fighters) {
            auto m = std::make_unique<Member>();
            m->ID = f.id;
            m->Handle = ToSjis(f.handle);
            m->LifeForce = f.life;
            members.push_back(std::move(m));
        }
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a->ID < b->ID; });
        groups.GroupMode = groupMode;
        std::vector<WarriorRow> rowsA, rowsB;
        for (size_t i = 0; i < fighters.size(); ++i) {
            const Fighter& f = fighters[i];
            WarriorRow row{f.id,
                           {std::to_string(f.life), std::to_string(f.armament),
                            std::to_string(f.destructive), std::to_string(f.retaliation),
                            std::to_string(f.defence)}};
            (i < countA ? rowsA : rowsB).push_back(row);
        }
        GroupAdd(groups, 1, members, rowsA);
        if (!rowsB.empty())
            GroupAdd(groups, 2, members, rowsB);
        BattlePrepare(groups);
    }
};

// Fighters with moderate, varied parameters: battles end after a few hundred lines.
std::vector<Fighter> Crowd(int n) {
    std::vector<Fighter> out;
    static std::vector<QByteArray> ids;
    ids.clear();
    for (int i = 0; i < n; ++i)
        ids.push_back(QByteArray("AAA") + QByteArray::number(10001 + i).right(5));
    for (int i = 0; i < n; ++i)
        out.push_back({ids[static_cast<size_t>(i)].constData(), QStringLiteral("戦士%1").arg(i + 1),
                       100 + 37 * (i % 5), 50 + 13 * i, 80 + 29 * (i % 3), 40 + 11 * i,
                       20 + 7 * i});
    return out;
}

QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

QStringList Column(veldramor::ui::ReportTable* t, int column) {
    QStringList out;
    for (int r = 0; r < t->reportModel()->rowCount(); ++r)
        out.append(t->reportModel()->cell(r, column));
    return out;
}

bool IsPlacing(const QString& s) {
    bool ok = false;
    return s.toInt(&ok) > 0 && ok;
}

// What a battle left: every line's text, kind and font size and colour, and the tables' cells
// that do not depend on the clock (all but 活動時間).
struct BattleRecord {
    QStringList lines;
    QList<int> kinds;
    QList<QPair<int, QColor>> styles;
    QStringList cells;
};

BattleRecord Record(BattleWindow& w) {
    BattleRecord r;
    w.flushDisplay();
    veldramor::ui::MessagePane* pane = w.messagePane();
    r.lines = Lines(pane);
    for (size_t i = 0; i < pane->lineCount(); ++i) {
        r.kinds.append(pane->lineKind(i));
        const QTextCharFormat f =
            LineFormat(pane->document()->findBlockByNumber(static_cast<int>(i)));
        r.styles.append({f.font().pointSize(), f.foreground().color()});
    }
    for (veldramor::ui::ReportTable* t : {w.upperTable(), w.lowerTable()})
        for (int row = 0; row < t->reportModel()->rowCount(); ++row)
            for (int c = 0; c < 10; ++c)
                if (c != 4)
                    r.cells.append(t->reportModel()->cell(row, c));
    return r;
}

// A line without the handles it names ("【handle】").
QString WithoutHandles(QString line) {
    static const QRegularExpression handle(QStringLiteral("【[^】]*】"));
    return line.remove(handle);
}

// Buttons as a string: 戦闘開始, Pause, Continue, Abort, Close; 1 enabled, 0 disabled.
QString Buttons(BattleWindow& w) {
    QString s;
    for (QPushButton* b : {w.battleStartButton(), w.pauseButton(), w.continueButton(),
                           w.abortButton(), w.closeButton()})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// A point inside the first character of the line, in the pane's viewport (the line must be
// visible).
QPoint OnLine(QPlainTextEdit* pane, const QTextBlock& block) {
    QTextCursor c(block);
    const QRect r = pane->cursorRect(c);
    return QPoint(r.left() + 4, r.center().y());
}

// The last visible line holding the text.
QTextBlock VisibleLineWith(QPlainTextEdit* pane, const QString& text) {
    for (QTextBlock b = pane->document()->lastBlock(); b.isValid(); b = b.previous()) {
        if (!b.text().contains(text))
            continue;
        const QRect r = pane->cursorRect(QTextCursor(b));
        if (pane->viewport()->rect().contains(r.center()))
            return b;
    }
    return {};
}

} // namespace

class TestBattleWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<Roster> roster_;
    ScriptRandom random_;
    std::unique_ptr<BattleDialogs> dialogs_;
    std::unique_ptr<BattleWindow> window_;

    QString settingsPath() const { return dir_.filePath(QStringLiteral("veldramor.ini")); }

    BattleWindow& make(const std::vector<Fighter>& fighters, size_t countA, bool groupMode,
                       bool withSettings = true) {
        window_.reset();
        roster_ = std::make_unique<Roster>(fighters, countA, groupMode);
        dialogs_ = std::make_unique<BattleDialogs>();
        veldramor::ui::BattleFieldOptions options;
        if (withSettings)
            options.settingsFile = veldramor::ui::ToLocalPath(settingsPath());
        window_ = std::make_unique<BattleWindow>(*dialogs_, roster_->groups, random_, options);
        return *window_;
    }

    // Two warriors: AAA00001 strong, BBB00002 weak and harmless. The numbers make AAA00001
    // attack BBB00002, whose defence fails; the one hit stops it.
    BattleWindow& duel() {
        BattleWindow& w = make({{"AAA00001", QStringLiteral("たろう"), 100, 100, 100, 0, 0},
                                {"BBB00002", QStringLiteral("じろう"), 10, 0, 0, 0, 0}},
                               2, false);
        random_.script = {0.0, 0.75, 0.9};
        return w;
    }

private Q_SLOTS:
    void init() {
        QFile::remove(settingsPath());
        random_.script.clear();
        random_.engine.seed(42);
    }
    void cleanup() {
        window_.reset();
        roster_.reset();
        veldramor::ui::InstallInterfaceTranslation(*QCoreApplication::instance(),
                                                   UiLanguage::Japanese);
    }

    // A battle is told in the language of the interface in use when it starts. From the same
    // numbers, the English battle has the lines of the Japanese one, of the same kinds in the
    // same styles, and leaves the same tables; outside the handles its lines are ASCII.
    void battlesAreToldInTheInterfaceLanguage() {
        BattleWindow& w = make(Crowd(6), 3, true);
        w.show();
        w.startBattle();
        const BattleRecord japanese = Record(w);
        QVERIFY(japanese.lines.size() > 20);
        QCOMPARE(japanese.lines.last(), QStringLiteral("戦闘終了"));

        QVERIFY(veldramor::ui::InstallInterfaceTranslation(*QCoreApplication::instance(),
                                                           UiLanguage::English));
        random_.engine.seed(42);
        w.startBattle();
        const BattleRecord english = Record(w);
        QCOMPARE(english.lines.size(), japanese.lines.size());
        QCOMPARE(english.kinds, japanese.kinds);
        QCOMPARE(english.styles, japanese.styles);
        QCOMPARE(english.cells, japanese.cells);
        QCOMPARE(english.lines.last(), QStringLiteral("Battle over"));
        static const QRegularExpression ascii(QStringLiteral("^[\\x{20}-\\x{7e}]+$"));
        for (const QString& line : english.lines)
            QVERIFY2(ascii.match(WithoutHandles(line)).hasMatch(), qPrintable(line));
        QCOMPARE(w.messagePane()->lineLanguage(), MessageLanguage::English);

        // Back to Japanese: the next battle is Japanese again.
        veldramor::ui::InstallInterfaceTranslation(*QCoreApplication::instance(),
                                                   UiLanguage::Japanese);
        random_.engine.seed(42);
        w.startBattle();
        QCOMPARE(Record(w).lines, japanese.lines);
    }

    // Restyling a kind by right-clicking an English line reaches the English lines of that kind
    // and no other, also when the handles hold the Japanese keyword of the kind: an English line
    // carries its kind. In Japanese, a line holding the keyword counts, handles included.
    void restylingFindsTheLinesOfTheKindInBothLanguages_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Japanese") << false;
        QTest::newRow("English") << true;
    }
    void restylingFindsTheLinesOfTheKindInBothLanguages() {
        QFETCH(bool, english);
        std::vector<Fighter> crowd = Crowd(5);
        // Every handle holds the keyword of the energy losses.
        for (Fighter& f : crowd)
            f.handle = QStringLiteral("Energy Level 低下") + f.handle;
        BattleWindow& w = make(crowd, 5, false);
        w.show();
        w.resize(753, 900);
        QApplication::processEvents();
        if (english)
            QVERIFY(veldramor::ui::InstallInterfaceTranslation(*QCoreApplication::instance(),
                                                               UiLanguage::English));
        w.startBattle();
        QPlainTextEdit* pane = w.messagePane();
        const QString fall = english ? QStringLiteral(" energy level falls ")
                                     : QStringLiteral(" Energy Level 低下:");
        const QTextBlock target = VisibleLineWith(pane, fall);
        QVERIFY(target.isValid());
        const int kind = w.messagePane()->lineKind(static_cast<size_t>(target.blockNumber()));
        // A Japanese line takes the first keyword it holds: here the handle's, 6.
        QCOMPARE(kind, 6);

        QFont chosen(QStringLiteral("ＭＳ 明朝"));
        chosen.setPointSize(30);
        dialogs_->styledFonts.push_back(StyledFontChoice{chosen, QColor(0, 0, 255)});
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, OnLine(pane, target));
        QCOMPARE(dialogs_->presets.size(), 1);
        QCOMPARE(w.messageFont(6).FontSize, 30);
        int restyled = 0, others = 0;
        for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next()) {
            const bool big = LineFormat(b).font().pointSize() == 30;
            // Japanese: every line naming a warrior holds the keyword; English: the losses.
            const bool reached =
                english ? b.text().contains(fall) : b.text().contains(QStringLiteral("【"));
            QVERIFY2(big == reached, qPrintable(b.text()));
            restyled += big ? 1 : 0;
            others += !b.text().contains(fall) && big ? 1 : 0;
        }
        QVERIFY(restyled > 3);
        QCOMPARE(others > 0, !english);
    }

    // The saved log of an English battle: the lines as the pane shows them, on a page that says
    // it is English.
    void savedLogOfAnEnglishBattle() {
        BattleWindow& w = make(Crowd(4), 4, false);
        w.show();
        QVERIFY(veldramor::ui::InstallInterfaceTranslation(*QCoreApplication::instance(),
                                                           UiLanguage::English));
        w.startBattle();
        const QStringList lines = Lines(w.messagePane());
        QVERIFY(lines.size() > 3);
        const QString text = dir_.filePath(QStringLiteral("log.txt"));
        const QString page = dir_.filePath(QStringLiteral("log.html"));
        dialogs_->saveNames = {text, page};
        QVERIFY(w.saveMessages());
        QVERIFY(w.saveMessages());
        QFile textFile(text), pageFile(page);
        QVERIFY(textFile.open(QIODevice::ReadOnly) && pageFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(textFile.readAll()),
                 lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        const QString html = QString::fromUtf8(pageFile.readAll());
        QVERIFY(html.contains(QStringLiteral("<html lang=\"en\">")));
        QCOMPARE(html.count(QStringLiteral("<p class=")), lines.size());
        QVERIFY(html.contains(QStringLiteral("\">Battle over</p>")));
    }

    void showingFillsTablesAndStartsIdle() {
        BattleWindow& w = duel();
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Battle Field"));
        QCOMPARE(Column(w.upperTable(), 0), L({"AAA00001", "BBB00002"}));
        QCOMPARE(Column(w.upperTable(), 1), L({"たろう", "じろう"}));
        for (int c : {2, 3, 4})
            QCOMPARE(Column(w.upperTable(), c), L({"-", "-"}));
        QCOMPARE(Column(w.upperTable(), 5), L({"100", "10"}));
        QVERIFY(!w.lowerTable()->isVisible());
        QCOMPARE(Buttons(w), QStringLiteral("10001"));
        QCOMPARE(w.speedBar()->minimum(), 0);
        QCOMPARE(w.speedBar()->maximum(), 1000);
        QCOMPARE(w.speedBar()->width(), 265);
        QCOMPARE(w.messagePane()->toolTip(), QStringLiteral("右クリックでフォント/背景色設定"));
        QVERIFY(w.messagePane()->isReadOnly());
        QCOMPARE(w.messagePane()->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(Lines(w.messagePane()), QStringList());
        // Ctrl+F is the search command.
        auto* find = w.findChild<QAction*>(QStringLiteral("findAction"));
        QVERIFY(find);
        QCOMPARE(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    }

    // The scripted duel: each line in its kind's default style, the winner and the placing.
    void scriptedDuelWritesStyledLines() {
        BattleWindow& w = duel();
        w.show();
        w.startBattle();
        const QStringList lines = Lines(w.messagePane());
        QCOMPARE(lines, L({"【たろう】 から 【じろう】 への攻撃 [1000.000]",
                           "【じろう】 被弾  Energy Level 低下:0.000", "【じろう】 活動停止",
                           "戦闘終了"}));
        QCOMPARE(Column(w.upperTable(), 3), L({"WIN", "2"}));
        QCOMPARE(Column(w.upperTable(), 2), L({"1000.000", "0.000"}));
        QCOMPARE(Buttons(w), QStringLiteral("10001"));

        struct Style {
            int line;
            int points;
            QColor color;
        };
        const Style styles[] = {{0, 12, QColor(255, 255, 255)},
                                {1, 12, QColor(255, 255, 0)},
                                {2, 20, QColor(255, 0, 0)},
                                {3, 24, QColor(0, 128, 128)}};
        for (const Style& s : styles) {
            const QTextCharFormat f =
                LineFormat(w.messagePane()->document()->findBlockByNumber(s.line));
            QCOMPARE(f.font().family(), QStringLiteral("ＭＳ ゴシック"));
            QCOMPARE(f.font().pointSize(), s.points);
            QCOMPARE(f.foreground().color(), s.color);
            QVERIFY(!f.font().bold() && !f.font().italic());
        }
        // The pane follows the newest line.
        QCOMPARE(w.messagePane()->textCursor().position(),
                 w.messagePane()->document()->characterCount() - 1);
    }

    void freeForAllBattleEndsWithOneWinnerAndPlacings() {
        BattleWindow& w = make(Crowd(5), 5, false);
        w.show();
        for (int battle = 0; battle < 2; ++battle) { // several battles in one showing
            w.startBattle();
            QStringList judge = Column(w.upperTable(), 3);
            QCOMPARE(judge.count(QStringLiteral("WIN")), 1);
            judge.removeAll(QStringLiteral("WIN"));
            std::sort(judge.begin(), judge.end());
            QCOMPARE(judge, L({"2", "3", "4", "5"}));
            QCOMPARE(Lines(w.messagePane()).last(), QStringLiteral("戦闘終了"));
            QCOMPARE(Lines(w.messagePane()).size(), w.messagePane()->document()->blockCount());
            QCOMPARE(Buttons(w), QStringLiteral("10001"));
        }
    }

    void groupBattleEndsWithTheWinningGroup() {
        BattleWindow& w = make(Crowd(6), 3, true);
        w.show();
        QVERIFY(w.lowerTable()->isVisible());
        QCOMPARE(w.lowerTable()->reportModel()->rowCount(), 3);
        w.startBattle();
        const QStringList a = Column(w.upperTable(), 3);
        const QStringList b = Column(w.lowerTable(), 3);
        const bool aWon = a.contains(QStringLiteral("WIN"));
        QVERIFY(aWon != b.contains(QStringLiteral("WIN")));
        for (const QString& s : aWon ? b : a)
            QVERIFY2(IsPlacing(s), qPrintable(s));
        for (const QString& s : aWon ? a : b)
            QVERIFY(s == QStringLiteral("WIN") || IsPlacing(s));
        QCOMPARE(Lines(w.messagePane()).last(), QStringLiteral("戦闘終了"));
    }

    // Running, paused, running again, aborted: the buttons of each state; the pause writes
    // nothing and Abort marks the survivors.
    void buttonStatesThroughPauseContinueAbort() {
        BattleWindow& w = make(Crowd(6), 6, false);
        w.setEventInterval(0);
        w.show();
        w.speedBar()->setValue(5);
        QStringList seen;
        int linesAtPause = -1;
        int linesAfterPause = -1;
        // Steps taken by the battle's own progress, never by time: pause between turns after the
        // second message (not inside the wait before a message, which the message follows),
        // stay paused while events run five times, continue, abort three messages later.
        int step = 0;
        int pausedRuns = 0;
        uint64_t pausesAtContinue = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (step == 0 && w.timings().pauses >= 2 && !w.speedPausing()) {
                seen << Buttons(w);
                w.pauseBattle();
                seen << Buttons(w);
                w.flushDisplay();
                linesAtPause = w.messagePane()->document()->blockCount();
                step = 1;
            } else if (step == 1 && ++pausedRuns == 5) {
                w.flushDisplay();
                linesAfterPause = w.messagePane()->document()->blockCount();
                seen << Buttons(w);
                w.continueBattle();
                seen << Buttons(w);
                pausesAtContinue = w.timings().pauses;
                step = 2;
            } else if (step == 2 && w.timings().pauses >= pausesAtContinue + 3) {
                w.requestAbort();
                step = 3;
            }
        });
        poll.start(0);
        w.startBattle();
        poll.stop();
        QCOMPARE(step, 3);
        QCOMPARE(seen, L({"01011", "00111", "00111", "01011"}));
        QCOMPARE(linesAtPause, linesAfterPause);
        QCOMPARE(Buttons(w), QStringLiteral("10001"));
        QVERIFY(w.engine().AbortFlag());
        // Aborted early: more than one survivor, all marked WIN with the same time.
        QStringList winners;
        for (int r = 0; r < 6; ++r)
            if (w.upperTable()->reportModel()->cell(r, 3) == QStringLiteral("WIN"))
                winners << w.upperTable()->reportModel()->cell(r, 4);
        QVERIFY(winners.size() >= 2);
        QCOMPARE(winners.count(winners.first()), winners.size());
    }

    // With the speed bar at 0 and the default pacing of events, a battle that nobody can end
    // (no destructive power) still sees its Abort button.
    void abortAtSpeedZero() {
        std::vector<Fighter> harmless = Crowd(40);
        for (Fighter& f : harmless)
            f.destructive = 0;
        BattleWindow& w = make(harmless, harmless.size(), false);
        w.show();
        QCOMPARE(w.speedBar()->value(), 0);
        // Abort once events have run a few times by the window's own pacing.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (w.timings().eventRuns >= 3 && w.abortButton()->isEnabled())
                w.abortButton()->click();
        });
        poll.start(0);
        w.startBattle();
        poll.stop();
        QVERIFY(w.engine().AbortFlag());
        QCOMPARE(Column(w.upperTable(), 3).count(QStringLiteral("WIN")), 40);
        QVERIFY(w.timings().eventRuns >= 2);
        QCOMPARE(Lines(w.messagePane()), L({"戦闘終了"}));
    }

    // The speed bar is read at every pause: moving it during a battle acts at the next message.
    void speedBarIsReadAtEveryPause() {
        BattleWindow& w = make(Crowd(5), 5, false);
        w.show();
        // Events run only in the pauses (and at the first turn), whatever the machine's speed.
        w.setEventInterval(std::numeric_limits<int>::max());
        w.speedBar()->setValue(1);
        // Every pause shows the lines written so far (one edit block each); once the bar is at
        // 0 there are no pauses, and lines go in only when events run.
        int pausedBlocks = -1;
        uint64_t pausesAtZero = 0;
        connect(&w, &BattleWindow::speedPauseBegun, &w, [&] {
            if (w.timings().pauses != 5)
                return;
            pausedBlocks = static_cast<int>(w.timings().flushes);
            pausesAtZero = w.timings().pauses;
            w.speedBar()->setValue(0);
        });
        w.resetTimings();
        w.startBattle();
        const int lines = w.messagePane()->document()->blockCount();
        const int blocks = static_cast<int>(w.timings().flushes);
        QVERIFY2(pausedBlocks >= 3, qPrintable(QString::number(pausedBlocks)));
        QCOMPARE(w.timings().pauses, pausesAtZero);
        QVERIFY2(blocks - pausedBlocks <= 2,
                 qPrintable(QStringLiteral("%1 blocks, %2 lines").arg(blocks).arg(lines)));
        QVERIFY(lines > 20);
        QCOMPARE(Lines(w.messagePane()).last(), QStringLiteral("戦闘終了"));
    }

    // Close during a running battle, then Esc while paused: the window stays until Abort has
    // ended the battle; the settings are written then.
    void closeDuringBattleWaitsForTheEnd() {
        BattleWindow& w = make(Crowd(6), 6, false);
        w.setEventInterval(0);
        w.show();
        w.speedBar()->setValue(5);
        QList<bool> visible;
        QTimer::singleShot(0, &w, [&] {
            w.closeWindow();
            visible << w.isVisible();
            w.pauseBattle();
            QTimer::singleShot(0, &w, [&] {
                QTest::keyClick(&w, Qt::Key_Escape);
                w.close(); // the close box
                visible << w.isVisible();
                QTimer::singleShot(0, &w, [&] {
                    visible << w.isVisible();
                    w.requestAbort();
                });
            });
        });
        w.startBattle();
        QCOMPARE(visible, QList<bool>({true, true, true}));
        QVERIFY(!w.isVisible());
        QVERIFY(QFile::exists(settingsPath()));
    }

    void escapeClosesWhenIdle() {
        BattleWindow& w = duel();
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Showing again works, and a new battle runs.
        random_.script = {0.0, 0.75, 0.9};
        w.show();
        w.startBattle();
        QCOMPARE(Column(w.upperTable(), 3), L({"WIN", "2"}));
    }

    // Right click on a line: the kind's style preset, then every line holding the kind's
    // keyword restyled; the new style is kept for later lines.
    void restylingWalkRestylesEveryLineOfTheKind() {
        BattleWindow& w = make(Crowd(5), 5, false);
        w.show();
        w.resize(753, 900);
        QApplication::processEvents();
        w.startBattle();
        QPlainTextEdit* pane = w.messagePane();
        const QString fall = QStringLiteral("Energy Level 低下");
        const QTextBlock target = VisibleLineWith(pane, fall);
        QVERIFY(target.isValid());

        QFont chosen(QStringLiteral("ＭＳ 明朝"));
        chosen.setPointSize(30);
        chosen.setBold(true);
        dialogs_->styledFonts.push_back(StyledFontChoice{chosen, QColor(0, 0, 255)});
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, OnLine(pane, target));

        QCOMPARE(dialogs_->presets.size(), 1);
        QCOMPARE(dialogs_->presets[0].font.pointSize(), 12);
        QCOMPARE(dialogs_->presets[0].color, QColor(255, 255, 0));
        QCOMPARE(pane->textCursor().selectedText(), target.text()); // the line stays selected
        QCOMPARE(w.messageFont(6).FontSize, 30);
        QCOMPARE(w.messageFont(6).FontStyle, 1);
        QCOMPARE(w.messageFont(6).FontColor, 0x00FF0000);
        QCOMPARE(w.messageFont(6).FontName, std::string("ＭＳ 明朝"));
        int restyled = 0;
        for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next()) {
            const QTextCharFormat f = LineFormat(b);
            const bool fallLine = b.text().contains(fall);
            QCOMPARE(f.font().pointSize() == 30, fallLine);
            restyled += fallLine ? 1 : 0;
        }
        QVERIFY(restyled > 3);
        QVERIFY(!w.abortButton()->isEnabled());

        // The next battle writes the kind in the new style (its last such line, seen or not).
        w.startBattle();
        QTextBlock next = pane->document()->lastBlock();
        while (next.isValid() && !next.text().contains(fall))
            next = next.previous();
        QVERIFY(next.isValid());
        QCOMPARE(LineFormat(next).font().pointSize(), 30);
        QVERIFY(LineFormat(next).font().bold());
    }

    // A retaliation line offers kind 2, and restyling it leaves the attack lines alone.
    void restylingRetaliationLeavesAttacks() {
        BattleWindow& w = make(Crowd(5), 5, false);
        w.show();
        w.resize(753, 900);
        QApplication::processEvents();
        w.startBattle();
        QPlainTextEdit* pane = w.messagePane();
        const QTextBlock target = VisibleLineWith(pane, QStringLiteral("への報復攻撃"));
        if (!target.isValid())
            QSKIP("no retaliation line in view");
        QFont chosen(QStringLiteral("ＭＳ ゴシック"));
        chosen.setPointSize(18);
        dialogs_->styledFonts.push_back(StyledFontChoice{chosen, QColor(255, 0, 0)});
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, OnLine(pane, target));
        QCOMPARE(w.messageFont(2).FontSize, 18);
        QCOMPARE(w.messageFont(1).FontSize, 12);
        for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().contains(QStringLiteral("への攻撃")))
                QCOMPARE(LineFormat(b).font().pointSize(), 12);
            if (b.text().contains(QStringLiteral("への報復攻撃")))
                QCOMPARE(LineFormat(b).font().pointSize(), 18);
        }
    }

    // Abort during the walk: the style of the kind stays; lines walked keep the new style, later
    // ones the old.
    void abortedWalkKeepsTheKindsStyle() {
        BattleWindow& w = make(Crowd(5), 5, false);
        w.show();
        w.resize(753, 900);
        QApplication::processEvents();
        w.startBattle();
        w.setEventInterval(0); // events after every line
        QPlainTextEdit* pane = w.messagePane();
        const QString fall = QStringLiteral("Energy Level 低下");
        const QTextBlock target = VisibleLineWith(pane, fall);
        QVERIFY(target.isValid());
        QFont chosen(QStringLiteral("ＭＳ ゴシック"));
        chosen.setPointSize(30);
        dialogs_->styledFonts.push_back(StyledFontChoice{chosen, QColor(0, 0, 255)});
        int walked = 0;
        bool abortEnabled = false;
        // Abort once the walk has passed its fourth energy line.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (!w.restyling())
                return;
            abortEnabled = w.abortButton()->isEnabled();
            walked = 0;
            for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
                walked += LineFormat(b).font().pointSize() == 30 ? 1 : 0;
            if (walked >= 4)
                w.requestAbort();
        });
        poll.start(0);
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, OnLine(pane, target));
        poll.stop();
        QVERIFY(abortEnabled);
        QVERIFY(!w.abortButton()->isEnabled());
        QCOMPARE(w.messageFont(6).FontSize, 12);
        // The last energy line was not reached.
        QTextBlock last = pane->document()->lastBlock();
        while (!last.text().contains(fall))
            last = last.previous();
        QCOMPARE(LineFormat(last).font().pointSize(), 12);
        QVERIFY(walked >= 4);
    }

    // A walk started during a running battle: at its end Abort stays enabled and the battle
    // runs on; Abort pressed during a walk stops the walk and the battle.
    void restylingDuringABattleSharesAbort() {
        BattleWindow& w = make(Crowd(6), 6, false);
        w.show();
        w.resize(753, 900);
        QApplication::processEvents();
        w.setEventInterval(0);
        w.speedBar()->setValue(2);
        QPlainTextEdit* pane = w.messagePane();
        const QString fall = QStringLiteral("Energy Level 低下");
        QFont chosen(QStringLiteral("ＭＳ ゴシック"));
        chosen.setPointSize(14);
        dialogs_->styledFonts = {StyledFontChoice{chosen, QColor(0, 255, 255)},
                                 StyledFontChoice{chosen, QColor(0, 255, 255)}};
        QStringList seen;
        int walks = 0;
        // A timer does not fire inside its own handler: one timer starts the walks, another
        // aborts the second.
        QTimer aborter;
        connect(&aborter, &QTimer::timeout, &w, [&] {
            if (w.restyling() && walks == 2)
                w.requestAbort();
        });
        aborter.start(0);
        QTimer poll;
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (w.restyling())
                return;
            if (walks >= 2)
                return;
            w.flushDisplay();
            const QTextBlock target = VisibleLineWith(pane, fall);
            if (!target.isValid())
                return;
            ++walks;
            QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, OnLine(pane, target));
            if (walks == 1) {
                seen << Buttons(w);
                seen << QString::fromLatin1(w.engine().Running() ? "running" : "ended");
                seen << QString::number(w.messageFont(6).FontSize);
            } else {
                seen << QString::fromLatin1(w.engine().AbortFlag() ? "aborted" : "not aborted");
                seen << QString::number(w.messageFont(6).FontSize);
            }
        });
        poll.start(0);
        w.startBattle();
        poll.stop();
        aborter.stop();
        QCOMPARE(walks, 2);
        QCOMPARE(seen, L({"01011", "running", "14", "aborted", "14"}));
        QCOMPARE(Buttons(w), QStringLiteral("10001"));
        QVERIFY(Column(w.upperTable(), 3).count(QStringLiteral("WIN")) >= 1);
    }

    // The real styled font dialog: preset, changed and confirmed.
    void realStyledFontDialog() {
        veldramor::ui::QtDialogs real;
        QFont initial(QStringLiteral("ＭＳ ゴシック"));
        initial.setPointSize(12);
        bool found = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            found = modal && modal->objectName() == QStringLiteral("styledFontDialog");
            if (!modal)
                return;
            auto* fonts = modal->findChild<QFontDialog*>(QStringLiteral("fontDialog"));
            if (fonts) {
                QFont f = fonts->currentFont();
                f.setPointSize(20);
                f.setUnderline(true);
                fonts->setCurrentFont(f);
            }
            auto* box = modal->findChild<QDialogButtonBox*>();
            if (box)
                box->button(QDialogButtonBox::Ok)->click();
        });
        const auto choice = real.chooseStyledFont(nullptr, StyledFontChoice{initial, Qt::red});
        QVERIFY(found);
        QVERIFY(choice.has_value());
        QCOMPARE(choice->font.pointSize(), 20);
        QVERIFY(choice->font.underline());
        QCOMPARE(choice->color, QColor(Qt::red));

        // Esc inside the embedded font lists cancels the whole dialog.
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* fonts = modal->findChild<QFontDialog*>(QStringLiteral("fontDialog"));
            QWidget* list = fonts ? fonts->focusWidget() : nullptr;
            QTest::keyClick(list ? list : modal, Qt::Key_Escape);
            closed = !modal->isVisible();
            if (!closed)
                static_cast<QDialog*>(modal)->reject(); // do not hang
        });
        QVERIFY(!real.chooseStyledFont(nullptr, StyledFontChoice{initial, Qt::red}).has_value());
        QVERIFY(closed);
    }

    // Beyond a line's end, below the last line or on an empty pane: the background colour.
    void rightClickBesideTheTextChangesTheBackground() {
        BattleWindow& w = duel();
        w.show();
        QPlainTextEdit* pane = w.messagePane();
        dialogs_->colors.push_back(QColor(0, 0, 255));
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(dialogs_->shown, L({"color"}));
        QCOMPARE(w.messageBackground(), 0x00FF0000);
        QCOMPARE(pane->palette().color(QPalette::Base), QColor(0, 0, 255));

        w.startBattle();
        const QTextBlock first = pane->document()->firstBlock();
        const QRect r = pane->cursorRect(QTextCursor(first));
        dialogs_->colors.push_back(QColor(0, 128, 0));
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {},
                          QPoint(pane->viewport()->width() - 5, r.center().y()));
        QCOMPARE(w.messageBackground(), 0x00008000);
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {},
                          QPoint(10, pane->viewport()->height() - 3));
        QCOMPARE(dialogs_->shown, L({"color", "color", "color"}));
        // A cancelled dialog changes nothing; a left click does nothing.
        QCOMPARE(w.messageBackground(), 0x00008000);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, OnLine(pane, first));
        QCOMPARE(dialogs_->shown.size(), 3);

        // Kept through closing and showing again.
        w.close();
        w.show();
        QCOMPARE(w.messageBackground(), 0x00008000);
        QCOMPARE(pane->palette().color(QPalette::Base), QColor(0, 128, 0));
    }

    void sortingByJudgeAndDirection() {
        BattleWindow& w = make(Crowd(4), 4, false);
        w.show();
        w.startBattle();
        w.sortByColumn(3);
        QStringList judge = Column(w.upperTable(), 3);
        QCOMPARE(judge.first(), QStringLiteral("WIN"));
        QCOMPARE(judge.mid(1), L({"2", "3", "4"}));
        w.sortByColumn(3);
        QCOMPARE(Column(w.upperTable(), 3), L({"4", "3", "2", "WIN"}));
        QCOMPARE(w.sortDirection(), -1);
        // 防御性能 ascending: lowest first.
        w.sortByColumn(9);
        QCOMPARE(Column(w.upperTable(), 9), L({"20", "27", "34", "41"}));
        QCOMPARE(w.sortDirection(), 1);
    }

    void sortStateIsSharedByBothTables() {
        BattleWindow& w = make(Crowd(6), 3, true);
        w.show();
        w.lowerTable()->horizontalHeader()->sectionClicked(9); // the lower table's header
        QCOMPARE(w.sortColumn(), 9);
        w.lowerTable()->horizontalHeader()->sectionClicked(9);
        QCOMPARE(w.sortDirection(), -1);
        QCOMPARE(Column(w.upperTable(), 9), L({"34", "27", "20"}));
        QCOMPARE(Column(w.lowerTable(), 9), L({"55", "48", "41"}));
    }

    // A stored direction of 0 makes all rows equal; a click on the sort column sets 1.
    void storedDirectionZero() {
        ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
        QVERIFY(profile.WriteInt("TBattleFieldFm", "SortColumn1", 9));
        QVERIFY(profile.WriteInt("TBattleFieldFm", "SortDir1", 0));
        BattleWindow& w = make(Crowd(3), 3, false);
        w.show();
        QCOMPARE(Column(w.upperTable(), 0), L({"AAA10001", "AAA10002", "AAA10003"}));
        w.sortByColumn(9);
        QCOMPARE(w.sortDirection(), 1);
    }

    // A legacy section is taken over (but not its sort state and background) and erased; the
    // close writes the window's own section.
    void legacySectionIsTakenOverAndErased() {
        ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
        const char* legacy = "TBallleFieldFm";
        QVERIFY(profile.WriteInt(legacy, "Width", 700));
        QVERIFY(profile.WriteInt(legacy, "Height", 500));
        QVERIFY(profile.WriteInt(legacy, "BtlSpeed", 123));
        QVERIFY(profile.WriteInt(legacy, "SortColumn1", 3));
        QVERIFY(profile.WriteInt(legacy, "MsgBackCol", 255));
        QVERIFY(profile.WriteInt(legacy, "FontSize1", 30));
        QVERIFY(profile.WriteInt(legacy, "Lv1ColWidth4", 99));
        BattleWindow& w = duel();
        w.show();
        QCOMPARE(w.speedBar()->value(), 123);
        QCOMPARE(w.size(), QSize(700, 500));
        QCOMPARE(w.sortColumn(), 0);
        QCOMPARE(w.messageBackground(), 0);
        QCOMPARE(w.messageFont(1).FontSize, 30);
        QCOMPARE(w.upperTable()->columnWidths().value(4), 99);
        QCOMPARE(w.lowerTable()->columnWidths().value(4), 99);
        QCOMPARE(profile.ReadInt(legacy, "BtlSpeed", -1), -1);
        w.speedBar()->setValue(0);
        w.startBattle();
        QCOMPARE(LineFormat(w.messagePane()->document()->firstBlock()).font().pointSize(), 30);
        w.close();
        QCOMPARE(profile.ReadInt("TBattleFieldFm", "FontSize1", -1), 30);
        QCOMPARE(profile.ReadInt("TBattleFieldFm", "Width", -1), 700);
        QCOMPARE(profile.ReadInt("TBattleFieldFm", "BtlSpeed", -1), 0);
        QCOMPARE(profile.ReadInt("TBattleFieldFm", "Lv1ColWidth4", -1), 99);
    }

    // Values no window could use: shown within what the desktop and the fonts allow.
    void hostileSettingsValues() {
        ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
        for (const char* key : {"Width", "Height", "Lv1ColWidth0", "FontSize1"})
            QVERIFY(profile.WriteInt("TBattleFieldFm", key, 2000000000));
        QVERIFY(profile.WriteInt("TBattleFieldFm", "Lv1Height", -5));
        QVERIFY(profile.WriteText("TBattleFieldFm", "FontName1", "\xff\xfe"));
        BattleWindow& w = duel();
        w.show();
        const QSize desktop = w.screen()->virtualSize();
        QVERIFY(w.width() <= desktop.width() && w.height() <= desktop.height());
        QVERIFY(w.upperTable()->columnWidths().value(0) <= 10000);
        w.startBattle();
        QCOMPARE(Column(w.upperTable(), 3), L({"WIN", "2"}));
        QCOMPARE(LineFormat(w.messagePane()->document()->firstBlock()).font().pointSize(), 1000);
        w.close();
        QVERIFY(!w.isVisible());
    }

    void failedSettingsWriteIsReportedAndTheWindowCloses() {
        QFile blocker(dir_.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        window_.reset();
        roster_ = std::make_unique<Roster>(Crowd(2), 2, false);
        dialogs_ = std::make_unique<BattleDialogs>();
        const QString path = dir_.filePath(QStringLiteral("file/veldramor.ini"));
        window_ = std::make_unique<BattleWindow>(
            *dialogs_, roster_->groups, random_,
            veldramor::ui::BattleFieldOptions{veldramor::ui::ToLocalPath(path), nullptr});
        window_->show();
        window_->close();
        QVERIFY(!window_->isVisible());
        QVERIFY(dialogs_->shown.contains(QStringLiteral("error:") + path +
                                         QStringLiteral(" に書き込めません")));
    }

    // Ctrl+F: the prompt, then the lower table first, then the upper, alternately; the state
    // survives closing and showing again.
    void searchAlternatesBetweenTheTables() {
        BattleWindow& w = make({{"AAA00001", QStringLiteral("たろう"), 100, 10, 10, 10, 10},
                                {"AAA00002", QStringLiteral("じろう"), 100, 10, 10, 10, 10},
                                {"AAA00003", QStringLiteral("たろう２"), 100, 10, 10, 10, 10}},
                               3, false);
        w.show();
        auto selected = [&] { return w.upperTable()->selectedRowNumbers(); };
        dialogs_->inputs = {QStringLiteral("たろう"), QStringLiteral("たろう"), std::nullopt,
                            QStringLiteral("aaa00002"), QStringLiteral("ABC")};
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialogs_->shown.last(), QStringLiteral("input:検索|検索キーを入力して下さい。|"));
        QVERIFY(!w.searchUpperFirst());
        QCOMPARE(selected(), QList<int>({0}));
        w.close();
        w.show();
        w.findWarrior();
        QCOMPARE(dialogs_->shown.last(),
                 QStringLiteral("input:検索|検索キーを入力して下さい。|たろう"));
        QVERIFY(w.searchUpperFirst());
        QCOMPARE(selected(), QList<int>({2}));
        w.findWarrior(); // cancelled: nothing changes
        QVERIFY(w.searchUpperFirst());
        QCOMPARE(selected(), QList<int>({2}));
        w.findWarrior(); // the ID step, ignoring case
        QCOMPARE(selected(), QList<int>({1}));
        w.findWarrior(); // no hit: no selection
        QCOMPARE(selected(), QList<int>());
        QCOMPARE(w.searchKey(), QStringLiteral("ABC"));
    }

    // Right press with one row selected: the warrior's comment-target list over the roster.
    void rightPressOnABattleRowRequestsCoefficients() {
        BattleWindow& w = make(Crowd(3), 3, false);
        w.show();
        QSignalSpy spy(&w, &BattleWindow::coefficientsRequested);
        veldramor::ui::ReportTable* t = w.upperTable();
        const QRect row1 = t->visualRect(t->reportModel()->index(1, 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, row1.center());
        QTest::mousePress(t->viewport(), Qt::RightButton, {}, row1.center());
        QCOMPARE(spy.count(), 1);
        Warrior& warrior = *roster_->groups.A()[1];
        QCOMPARE(spy[0][0].value<Member*>(), warrior.Member);
        QCOMPARE(spy[0][1].value<const IndividualSayList*>(), &warrior.SayList);
        // Two rows selected: nothing.
        t->selectAll();
        QTest::mousePress(t->viewport(), Qt::RightButton, {}, row1.center());
        QCOMPARE(spy.count(), 1);
    }

    // Moving the splitter in group mode keeps both tables equally high; the upper table's
    // height comes back at the next showing.
    void splitterKeepsTablesEquallyHigh() {
        BattleWindow& w = make(Crowd(6), 3, true);
        w.show();
        QCOMPARE(w.upperTable()->height(), 217);
        QCOMPARE(w.lowerTable()->height(), 217);
        w.splitter()->setSizes({300, w.splitter()->height() - 303});
        QApplication::processEvents();
        QVERIFY(qAbs(w.upperTable()->height() - w.lowerTable()->height()) <= 1);
        QCOMPARE(w.upperTable()->height(), 150);
        w.close();
        ProfileFile profile(veldramor::ui::ToLocalPath(settingsPath()));
        QCOMPARE(profile.ReadInt("TBattleFieldFm", "Lv1Height", -1), 150);
        w.show();
        QCOMPARE(w.upperTable()->height(), 150);
    }
};

QTEST_MAIN(TestBattleWindow)
#include "test_ui_battle.moc"
