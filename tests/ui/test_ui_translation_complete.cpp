// The English translation is complete: every text of the windows' sources (src/ui, whatever files
// it holds now) has a finished English form in translations/veldramor_en.ts, and no Japanese text
// there bypasses the translation. The sources are read as the refresh of the .ts reads them: by
// lupdate, into a copy of the .ts, so the kept file is not touched.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kSourceDir = QStringLiteral(VD_SOURCE_DIR "/src/ui");
const QString kTsFile = QStringLiteral(VD_SOURCE_DIR "/translations/veldramor_en.ts");

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "context: source" of every message that has no finished translation.
QStringList Unfinished(const QString& tsPath) {
    QFile f(tsPath);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + tsPath};
    QStringList out;
    QXmlStreamReader xml(&f);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            const bool gone =
                type == QLatin1String("vanished") || type == QLatin1String("obsolete");
            if (!gone && (type == QLatin1String("unfinished") || text.isEmpty()))
                out << context + QStringLiteral(": ") + source;
        }
    }
    if (xml.hasError())
        out << QStringLiteral("XML error: ") + xml.errorString();
    return out;
}

// The string literals of a C++ source, comments left out, each with the code before it.
struct Literal {
    QString text;
    QString before;
    int line;
};
QList<Literal> Literals(const QString& code) {
    QList<Literal> out;
    QString plain; // the code without comments and literals' contents
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        if (c == QLatin1Char('\n'))
            ++line;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < code.size() && code[i] != QLatin1Char('\n'))
                ++i;
            --i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            line += static_cast<int>(code.mid(i, end - i).count(QLatin1Char('\n')));
            i = end < 0 ? code.size() : end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString text;
            qsizetype j = i + 1;
            for (; j < code.size() && code[j] != c && code[j] != QLatin1Char('\n'); ++j) {
                if (code[j] == QLatin1Char('\\'))
                    text += code[j++];
                text += code[j];
            }
            if (c == QLatin1Char('"'))
                out.append({text, plain.right(120), line});
            plain += QString(2, c);
            i = j;
        } else {
            plain += c;
        }
    }
    return out;
}

} // namespace

class TestTranslationComplete : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTextHasAFinishedEnglishForm() {
        QTemporaryDir dir;
        const QString ts = dir.filePath(QStringLiteral("veldramor_en.ts"));
        QVERIFY(QFile::copy(kTsFile, ts));
        QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
        QProcess lupdate;
        lupdate.start(QStringLiteral(VD_LUPDATE),
                      {QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-no-obsolete"), QStringLiteral("-silent"), kSourceDir,
                       QStringLiteral("-ts"), ts});
        QVERIFY2(lupdate.waitForFinished(-1), qPrintable(lupdate.errorString()));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        const QStringList unfinished = Unfinished(ts);
        QVERIFY2(unfinished.isEmpty(),
                 qPrintable(QStringLiteral("texts without a finished English form (refresh with "
                                           "`cmake --build build --target update_translations`, "
                                           "then translate them in translations/"
                                           "veldramor_en.ts):\n  ") +
                            unfinished.join(QStringLiteral("\n  "))));
    }

    // A Japanese text in a string literal is a window text, so it must go through tr(),
    // QCoreApplication::translate or QT_TRANSLATE_NOOP; only the stored font faces and the name
    // of the Japanese language (shown as it is in either language) stay as they are.
    void noJapaneseTextBypassesTheTranslation() {
        const QStringList kept = {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ 明朝"),
                                  QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ Ｐ明朝"),
                                  QStringLiteral("日本語"),
                                  // The note after a change of language is said in both.
                                  QStringLiteral("表示言語は次回の起動から切り替わります。")};
        const QRegularExpression japanese(
            QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        const QRegularExpression translated(QStringLiteral(
            "\\b(tr|translate|QT_TRANSLATE_NOOP|QT_TR_NOOP)\\s*\\(\\s*(\"\"\\s*,\\s*)?$"));
        QStringList bypassing;
        QDirIterator it(kSourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            for (const Literal& l : Literals(ReadText(path))) {
                if (!l.text.contains(japanese) || kept.contains(l.text) ||
                    l.before.contains(translated))
                    continue;
                bypassing << QStringLiteral("%1:%2: \"%3\"")
                                 .arg(QDir(kSourceDir).relativeFilePath(path))
                                 .arg(l.line)
                                 .arg(l.text);
            }
        }
        QVERIFY2(bypassing.isEmpty(), qPrintable(QStringLiteral("untranslated texts:\n  ") +
                                                 bypassing.join(QStringLiteral("\n  "))));
    }

    // The checks above see what they should: an unfinished entry and a bare Japanese literal.
    void checksFindWhatTheyLookFor() {
        QTemporaryDir dir;
        const QString ts = dir.filePath(QStringLiteral("t.ts"));
        QFile f(ts);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                "<TS version=\"2.1\" language=\"en\"><context><name>C</name>"
                "<message><source>済</source><translation>Done</translation></message>"
                "<message><source>未</source><translation type=\"unfinished\"></translation>"
                "</message><message><source>空</source><translation></translation></message>"
                "<message><source>古</source><translation type=\"vanished\">Old</translation>"
                "</message></context></TS>\n");
        f.close();
        QCOMPARE(Unfinished(ts), (QStringList{QStringLiteral("C: 未"), QStringLiteral("C: 空")}));

        const QList<Literal> literals = Literals(QStringLiteral(
            "// \"コメント\"\nx = tr(\"訳\");\n/* \"注\" */ y = QStringLiteral(\"生\");\n"
            "z = f('\"', \"a\\\"b\");"));
        QCOMPARE(literals.size(), 3);
        QCOMPARE(literals[0].text, QStringLiteral("訳"));
        QVERIFY(literals[0].before.endsWith(QStringLiteral("tr(")));
        QCOMPARE(literals[1].text, QStringLiteral("生"));
        QCOMPARE(literals[1].line, 3);
        QCOMPARE(literals[2].text, QStringLiteral("a\\\"b"));
    }
};

QTEST_GUILESS_MAIN(TestTranslationComplete)
#include "test_ui_translation_complete.moc"
