// The version block: found in the executable that the build makes, read from files the test
// writes, and absent or damaged blocks giving empty values.
#include "AboutDialog.h"
#include "ExecutableVersion.h"
#include "VersionBlock.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"

using veldramor::ui::AboutDialog;
using veldramor::ui::ExecutableVersion;
using veldramor::ui::VersionEntry;
using namespace std::string_view_literals;

namespace {

// Copies by size rather than as a C string, so embedded NUL bytes such as those in the packed
// values stay in the data.
QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

class TestVersion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void executableCarriesItsBlock();
    void files_data();
    void files();
    void aboutBoxLabels();
};

// VD_GUI_EXE is the path of the built GUI executable. An entry the block lacks, such as Comments
// here, reads as an empty QString rather than failing.
void TestVersion::executableCarriesItsBlock() {
    const ExecutableVersion v(QStringLiteral(VD_GUI_EXE));
    QVERIFY(v.hasInfo());
    QCOMPARE(v.transKey(), QStringLiteral("041103A4"));
    QCOMPARE(v.productName(), QStringLiteral("Veldramor"));
    QVERIFY(!v.fileVersion().isEmpty());
    QVERIFY(v.legalCopyright().startsWith(QStringLiteral("Copyright")));
    QCOMPARE(v.value(QStringLiteral("Comments")), QString());
}

// In every row, an empty expected transKey also means hasInfo() must be false (see files()).
void TestVersion::files_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("transKey");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");

    // Values are cut at their first NUL, so "2.5\0tail" must read back as "2.5" and "Prog\0" as
    // "Prog".
    const std::string ja = veldramor::ui::PackVersionBlockString(std::array<VersionEntry, 3>{{
        {"\\VarFileInfo\\Translation"sv, veldramor::ui::kTranslationJapanese},
        {"\\StringFileInfo\\041103A4\\ProductName"sv, "Prog\0"sv},
        {"\\StringFileInfo\\041103A4\\FileVersion"sv, "2.5\0tail"sv},
    }});
    // The block sits after unrelated leading bytes and before 300 filler bytes, so the reader has
    // to find it inside the file rather than expect it at offset 0.
    QTest::newRow("block amid other bytes")
        << (QByteArray("\x7f"
                       "ELF junk \x7fVDVERINFO") +
            Bytes(ja) + QByteArray(300, 'x'))
        << QStringLiteral("041103A4") << QStringLiteral("Prog") << QStringLiteral("2.5");

    // The first translation decides which string table is read.
    const std::string us = veldramor::ui::PackVersionBlockString(std::array<VersionEntry, 3>{{
        {"\\VarFileInfo\\Translation"sv, "\x09\x04\xB0\x04\x11\x04\xA4\x03"sv},
        {"\\StringFileInfo\\041103A4\\ProductName"sv, "Japanese\0"sv},
        {"\\StringFileInfo\\040904B0\\ProductName"sv, "English\0"sv},
    }});
    // The version is expected to be empty because the 040904B0 table holds only a ProductName.
    QTest::newRow("first translation")
        << Bytes(us) << QStringLiteral("040904B0") << QStringLiteral("English") << QString();

    // A string table without a Translation entry yields nothing at all, not even the product name.
    const std::string noTranslation =
        veldramor::ui::PackVersionBlockString(std::array<VersionEntry, 1>{{
            {"\\StringFileInfo\\041103A4\\ProductName"sv, "Prog\0"sv},
        }});
    QTest::newRow("no translation entry")
        << Bytes(noTranslation) << QString() << QString() << QString();
    QTest::newRow("no block") << QByteArray("plain bytes") << QString() << QString() << QString();
    // Only the first 30 bytes of a valid block are kept, so the reader must reject a truncated
    // block instead of reading past its end.
    QTest::newRow("cut block") << Bytes(ja).left(30) << QString() << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << QString() << QString() << QString();
}

void TestVersion::files() {
    QFETCH(QByteArray, content);
    QFETCH(QString, transKey);
    QFETCH(QString, product);
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prog"));
    QVERIFY(vdtest::WriteFile(path, content));
    const ExecutableVersion v(path);
    // hasInfo() is expected to be true exactly when a translation key is found.
    QCOMPARE(v.hasInfo(), !transKey.isEmpty());
    QCOMPARE(v.transKey(), transKey);
    QCOMPARE(v.productName(), product);
    QCOMPARE(v.fileVersion(), version);
}

void TestVersion::aboutBoxLabels() {
    // No translator is installed in this test, so the window title is compared against its source
    // text.
    const AboutDialog withBlock(QStringLiteral(VD_GUI_EXE));
    QCOMPARE(withBlock.productText(), QStringLiteral("Veldramor"));
    QVERIFY(withBlock.versionText().startsWith(QStringLiteral("Version ")));
    // "Version " is 8 characters, so a longer text proves that a version number follows the
    // prefix.
    QVERIFY(withBlock.versionText().size() > 8);
    QCOMPARE(withBlock.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare"));
    QVERIFY(vdtest::WriteFile(path, QByteArray("no version here")));
    const AboutDialog without(path);
    QCOMPARE(without.productText(), QString());
    QCOMPARE(without.versionText(), QStringLiteral("Version "));
    QCOMPARE(without.copyrightText(), QString());
}

QTEST_MAIN(TestVersion)
#include "test_ui_version.moc"
