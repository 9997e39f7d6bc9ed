// The real executable starts under the offscreen platform and keeps running until it is stopped.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSmoke : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAndRuns() {
        // A copy in a folder of its own, so that nothing is written beside the build's binary.
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("veldramor"));
        QVERIFY(QFile::copy(QStringLiteral(VD_GUI_EXE), exe));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(exe, {});
        QVERIFY(process.waitForStarted(10000));
        QVERIFY(!process.waitForFinished(2000)); // still running after two seconds
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "test_ui_smoke.moc"
