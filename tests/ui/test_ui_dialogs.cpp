// The real dialogs behind the seam, driven through their controls: the font dialogs, the Yes/No
// warning box and the one-line input prompt.
#include "Dialogs.h"
#include "UiText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using veldramor::ui::Dialogs;
using veldramor::ui::QtDialogs;

class TestDialogs : public QObject {
    Q_OBJECT
private:
    // Runs keys against the modal dialog once it is up; gives up (rejecting it) if it is not.
    template <typename Keys> void whenModal(Keys keys) {
        QTimer::singleShot(0, this, [keys] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            keys(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        });
    }

private Q_SLOTS:
    void initTestCase() { veldramor::ui::InstallFontSubstitutions(); }

    // Both font dialogs, confirmed with only the size changed, keep the stored face (which
    // exists here only as a substitution); a face really chosen is taken.
    void fontDialogsKeepTheStoredFace_data() {
        QTest::addColumn<bool>("styled");
        QTest::addColumn<bool>("changeFace");
        QTest::addColumn<QString>("expected");
        const QString stored = QStringLiteral("ＭＳ 明朝");
        QTest::newRow("plain, size only") << false << false << stored;
        QTest::newRow("styled, size only") << true << false << stored;
        QTest::newRow("styled, another face") << true << true << QStringLiteral("IPAGothic");
    }
    void fontDialogsKeepTheStoredFace() {
        QFETCH(bool, styled);
        QFETCH(bool, changeFace);
        QFETCH(QString, expected);
        QtDialogs dialogs;
        QFont initial(QStringLiteral("ＭＳ 明朝"));
        initial.setPointSize(12);
        QString presetFace;
        whenModal([&](QWidget* modal) {
            auto* fonts = qobject_cast<QFontDialog*>(modal);
            if (!fonts)
                fonts = modal->findChild<QFontDialog*>();
            if (!fonts)
                return;
            QFont f = fonts->currentFont();
            presetFace = QFontInfo(f).family();
            f.setPointSize(20);
            if (changeFace)
                f.setFamily(QStringLiteral("IPAGothic"));
            fonts->setCurrentFont(f);
            for (auto* box : modal->findChildren<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->isVisible())
                    ok->click();
            if (fonts->isVisible() && !styled)
                fonts->accept();
        });
        QFont chosen;
        if (styled) {
            const auto choice = dialogs.chooseStyledFont(
                nullptr, veldramor::ui::StyledFontChoice{initial, Qt::red});
            QVERIFY(choice.has_value());
            chosen = choice->font;
        } else {
            const auto font = dialogs.chooseFont(nullptr, initial);
            QVERIFY(font.has_value());
            chosen = *font;
        }
        QCOMPARE(presetFace, QFontInfo(QFont(QStringLiteral("IPAMincho"))).family());
        QCOMPARE(chosen.pointSize(), 20);
        QCOMPARE(chosen.family(), expected);
    }

    void yesNoBox_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter takes the default Yes") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape answers No") << int(Qt::Key_Escape) << false;
        QTest::newRow("N answers No") << int(Qt::Key_N) << false;
    }
    void yesNoBox() {
        QFETCH(int, key);
        QFETCH(bool, yes);
        QtDialogs dialogs;
        QString shownText;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            shownText = box->text();
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        const Dialogs::Answer answer = dialogs.askYesNo(
            nullptr, QStringLiteral("表示中のパラメータは未保存です。\r\n保存しますか？"));
        QCOMPARE(answer == Dialogs::Answer::Yes, yes);
        QCOMPARE(shownText, QStringLiteral("表示中のパラメータは未保存です。\n保存しますか？"));
    }

    void inputPrompt() {
        QtDialogs dialogs;
        QString title;
        bool allSelected = false;
        whenModal([&](QWidget* modal) {
            title = modal->windowTitle();
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("inputEdit"));
            if (!edit)
                return;
            allSelected = edit->selectedText() == QStringLiteral("old");
            QTest::keyClicks(edit, QString(300, QLatin1Char('k')));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        const std::optional<QString> text = dialogs.inputText(
            nullptr, QStringLiteral("検索"), QStringLiteral("検索キーを入力して下さい。"),
            QStringLiteral("old"), 255);
        QCOMPARE(title, QStringLiteral("検索"));
        QVERIFY(allSelected);
        QVERIFY(text.has_value());
        QCOMPARE(*text, QString(255, QLatin1Char('k'))); // typed over the selection, cut at 255

        whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QVERIFY(!dialogs.inputText(nullptr, QStringLiteral("検索"), QString(), QStringLiteral("x"),
                                   255));
    }

    void filterForm() {
        QCOMPARE(veldramor::ui::QtNameFilter(QStringLiteral("戦闘パラメータ (*.wrp)|*.wrp")),
                 QStringLiteral("戦闘パラメータ (*.wrp)"));
        QCOMPARE(veldramor::ui::QtNameFilter(QString()), QString());
    }
};

QTEST_MAIN(TestDialogs)
#include "test_ui_dialogs.moc"
