// Qt's own dialogs speak the user's language: the translations that come with Qt are loaded for
// the locale, so a colour or file dialog under a Japanese locale has Japanese buttons. The test
// runs under LANG=ja_JP.UTF-8 (set by CTest).
#include "Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace {

// Returns a marker string instead of failing when the dialog has no button box or no such button,
// so a wrong layout shows up as a readable mismatch in the QCOMPARE.
QString ButtonText(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (box == nullptr || box->button(which) == nullptr)
        return QStringLiteral("<no button>");
    return box->button(which)->text();
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a locale, whether a Qt translator is expected for it, and the expected Cancel
    // text. The English row expects no translator, so the button keeps Qt's built-in "Cancel".
    void translationsPerLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Japanese") << QStringLiteral("ja_JP") << true
                                  << QStringLiteral("キャンセル");
        QTest::newRow("German") << QStringLiteral("de_DE") << true << QStringLiteral("Abbrechen");
        QTest::newRow("English: Qt's own texts")
            << QStringLiteral("en_US") << false << QStringLiteral("Cancel");
    }
    void translationsPerLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, found);
        QFETCH(QString, cancel);
        QTranslator* t = veldramor::ui::InstallQtTranslations(*qApp, QLocale(locale));
        QCOMPARE(t != nullptr, found);
        QColorDialog dialog;
        // The non-native dialog is built from Qt widgets, so findChild can reach its
        // QDialogButtonBox.
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        QCOMPARE(ButtonText(dialog, QDialogButtonBox::Cancel), cancel);
        // The translator is removed and then deleted, in that order, so the next row starts from
        // Qt's untranslated texts again.
        if (t != nullptr) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    // At start-up the locale comes from the environment.
    void userLocaleAtStartUp() {
        // This holds only because the process runs under a Japanese LANG. Without it, the call
        // below would use another locale.
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        // The overload without a locale uses the default locale. When it finds nothing, the
        // failure message names the folder that was searched.
        QTranslator* t = veldramor::ui::InstallQtTranslations(*qApp);
        QVERIFY2(t != nullptr, qPrintable(QStringLiteral("no qtbase_ja.qm in ") +
                                          veldramor::ui::QtTranslationsFolder()));
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(ButtonText(files, QDialogButtonBox::Cancel), QStringLiteral("キャンセル"));
        // The expected Open text keeps its "&O" mnemonic, because button text is compared as
        // stored.
        QCOMPARE(ButtonText(files, QDialogButtonBox::Open), QStringLiteral("開く(&O)"));
        QColorDialog colors;
        colors.setOption(QColorDialog::DontUseNativeDialog);
        QCOMPARE(ButtonText(colors, QDialogButtonBox::Cancel), QStringLiteral("キャンセル"));
        QCoreApplication::removeTranslator(t);
        delete t;
    }
};

QTEST_MAIN(TestTranslations)
#include "test_ui_translations.moc"
