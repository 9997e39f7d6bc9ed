// The real dialogs behind the seam, driven through their controls: the font dialogs, the Yes/No
// warning box and the one-line input prompt.
#include "Dialogs.h"
#include "UiTestSupport.h"
#include "UiText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using veldramor::ui::Dialogs;
using veldramor::ui::QtDialogs;

class TestDialogs : public QObject {
    Q_OBJECT
private:
    // Runs keys against the modal dialog once it is up; gives up (rejecting it) if it is not.
    template <typename Keys> void whenModal(Keys keys) {
        // The zero-delay timer fires only once the event loop runs, which is inside the modal
        // dialog's own loop, because the test is blocked in the dialog call. So keys act on a
        // dialog that is already up. keys is captured by copy because this lambda outlives
        // whenModal. The locals it captures by reference stay alive because the dialog call blocks
        // the test's frame.
        QTimer::singleShot(0, this, [keys] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal up, nothing is done and the dialog call is left to return by itself.
            if (!modal)
                return;
            keys(modal);
            // A dialog that the keys did not close is rejected, so the blocking call returns
            // instead of hanging the test.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        });
    }

private Q_SLOTS:
    // Runs once before every slot; the font test needs the stored face to resolve through these
    // substitutions.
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
        // Only a face really picked in the dialog replaces the stored one; rows 1 and 2 expect the
        // stored name back unchanged.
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
            // When the modal is not a QFontDialog itself, one is looked for among its children, as
            // the styled chooser may hold one.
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
            // Clicks each visible OK of any button box, which accepts either kind of dialog
            // through its own buttons.
            for (auto* box : modal->findChildren<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->isVisible())
                    ok->click();
            // A plain dialog still showing is accepted directly; a styled one left open is
            // rejected by whenModal.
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
            // The key is stored as int in the data column and cast back for the click.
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
            // The prompt must open with its initial text selected, so typing replaces it rather
            // than appending.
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

        // Escape cancels the prompt, so inputText gives an empty optional.
        whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QVERIFY(!dialogs.inputText(nullptr, QStringLiteral("検索"), QString(), QStringLiteral("x"),
                                   255));
    }

    void filterForm() {
        // Only the part before the bar is kept as the Qt name filter; an empty filter stays empty.
        QCOMPARE(veldramor::ui::QtNameFilter(QStringLiteral("戦闘パラメータ (*.wrp)|*.wrp")),
                 QStringLiteral("戦闘パラメータ (*.wrp)"));
        QCOMPARE(veldramor::ui::QtNameFilter(QString()), QString());
    }

    void suffixOfEachFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("one pattern") << QStringLiteral("PNG (*.png)") << QStringLiteral("png");
        QTest::newRow("first of several")
            << QStringLiteral("CSV (*.csv *.txt)") << QStringLiteral("csv");
        // A bare "*" and a pattern like "*.log.*" have no plain extension, so they give an empty
        // suffix.
        QTest::newRow("every file") << QStringLiteral("All (*)") << QString();
        QTest::newRow("no plain extension") << QStringLiteral("Logs (*.log.*)") << QString();
    }
    void suffixOfEachFilter() {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(veldramor::ui::SuffixOfFilter(filter), suffix);
    }

    // A name typed without an extension gets the type's: a file of another kind under the bare
    // name is neither offered for overwriting nor replaced. The folder saved to is the next
    // dialog's start.
    void saveAddsTheTypesExtension() {
        QTemporaryDir dir;
        const QString bare = dir.filePath(QStringLiteral("result"));
        // A file under the bare name, with other content, stands where the typed name points.
        QVERIFY(vdtest::WriteFile(bare, "png bytes"));
        QtDialogs dialogs;
        QStringList shown;
        whenModal([&shown](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (files == nullptr)
                return;
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The name is typed without an extension; the CSV filter must add ".csv".
            name->setText(QStringLiteral("result"));
            // An overwrite question would be a message box on top; answer it No and note it.
            QTimer::singleShot(0, [&shown] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    shown << box->text();
                    box->reject();
                }
            });
            // accept is called by name through the meta-object, so the file dialog's own
            // acceptance checks run.
            QMetaObject::invokeMethod(files, "accept");
        });
        const std::optional<QString> chosen = dialogs.saveFileName(
            nullptr, {QStringLiteral("Save"), QStringLiteral("CSV|*.csv"), bare});
        // "result" becomes "result.csv", the first pattern's suffix of "CSV|*.csv".
        QCOMPARE(chosen, std::optional<QString>(bare + QStringLiteral(".csv")));
        // No overwrite question, because "result.csv" does not exist.
        QVERIFY(shown.isEmpty());
        QFile kept(bare);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The bare-named file keeps its bytes.
        QCOMPARE(kept.readAll(), QByteArray("png bytes"));
    }
};

// Creates the QApplication that the widget dialogs need and runs every slot.
QTEST_MAIN(TestDialogs)
#include "test_ui_dialogs.moc"
