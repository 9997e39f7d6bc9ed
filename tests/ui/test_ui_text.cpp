// The edge helpers: Shift-JIS text, Windows colour values, font style bits and file names.
#include "UiText.h"

#include <QPalette>
#include <QTest>

using namespace veldramor::ui;

class TestUiText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The byte string holds three characters and must map both ways; a string that ends on a lone
    // lead byte keeps only the complete characters before it.
    void sjis() {
        // あ, the circled 1 and the wave dash as CP932 has them; a handle cut after a lead byte.
        const std::string bytes("\x82\xa0\x87\x40\x81\x60", 6);
        QCOMPARE(FromSjis(bytes), QStringLiteral("あ①～"));
        QCOMPARE(ToSjis(QStringLiteral("あ①～")), bytes);
        QCOMPARE(FromSjis(std::string("A\x82", 2)), QStringLiteral("A"));
    }

    void colours_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("color");
        // Windows colour values keep red in the low byte and blue in the third, so 0x00808000
        // gives red 0x00, green 0x80 and blue 0x80, that is (0, 128, 128).
        QTest::newRow("red in the low byte") << 0x000000FF << QColor(255, 0, 0);
        QTest::newRow("blue in the third byte") << 0x00FF0000 << QColor(0, 0, 255);
        QTest::newRow("teal") << 0x00808000 << QColor(0, 128, 128);
        QPalette p;
        // Values with the top bit set name a system colour, resolved through the palette that is
        // passed in.
        QTest::newRow("window text (system colour 8)")
            << static_cast<int>(0x80000008u) << p.color(QPalette::Text);
        QTest::newRow("window (system colour 5)")
            << static_cast<int>(0x80000005u) << p.color(QPalette::Base);
    }
    void colours() {
        QFETCH(int, value);
        QFETCH(QColor, color);
        QCOMPARE(WinColorToQColor(value, QPalette()), color);
        // The round trip is checked only for plain colour values: the system-colour rows are
        // negative once cast to int, and their palette colour is not expected to come back as the
        // same number.
        if (value >= 0)
            QCOMPARE(QColorToWinColor(color), value);
    }

    void styleBits() {
        // Four bits give 16 combinations, and every one must survive being applied to a font and
        // read back.
        for (int bits = 0; bits < 16; ++bits) {
            QFont f;
            ApplyFontStyleBits(f, bits);
            QCOMPARE(FontStyleBits(f), bits);
        }
    }

    void fileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("asWrp");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/logs/forum0412.txt"
                               << ".txt"
                               << "/logs/forum0412.wrp"
                               << "/logs/";
        QTest::newRow("no extension") << "/d/result"
                                      << ""
                                      << "/d/result.wrp"
                                      << "/d/";
        // The extension is taken from the last path component only, so the dot in "a.b" is not
        // one.
        QTest::newRow("dot in a folder") << "/a.b/result"
                                         << ""
                                         << "/a.b/result.wrp"
                                         << "/a.b/";
        // FileExtension keeps the case it finds, while ChangeFileExt writes the new suffix exactly
        // as given.
        QTest::newRow("capitals kept") << "/x/c.WRP"
                                       << ".WRP"
                                       << "/x/c.wrp"
                                       << "/x/";
        // A name without a folder yields an empty folder rather than a separator.
        QTest::newRow("bare name") << "name.log"
                                   << ".log"
                                   << "name.wrp"
                                   << "";
    }
    void fileNames() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, asWrp);
        QFETCH(QString, folder);
        QCOMPARE(FileExtension(path), extension);
        QCOMPARE(ChangeFileExt(path, QStringLiteral(".wrp")), asWrp);
        QCOMPARE(FolderWithSeparator(path), folder);
    }
};

QTEST_MAIN(TestUiText)
#include "test_ui_text.moc"
