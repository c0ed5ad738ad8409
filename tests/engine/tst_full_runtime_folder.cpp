// A full disk under the runtime folder (XDG_RUNTIME_DIR) does not kill the player: liborc, which
// compiles code for GStreamer's volume element there, faulted with a bus error on its first write.
// The runtime folder is a full 64 KiB tmpfs, mounted for the test (root only); the engine plays
// a sound file in a child process, whose end says whether it lived.

#include "engine/media_engine.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using nuvra::MediaEngine;

class TestFullRuntimeFolder : public QObject {
    Q_OBJECT

private slots:
    void engines_play_with_a_full_runtime_folder_data();
    void engines_play_with_a_full_runtime_folder();
    // Run by the test above in a child process, with the full runtime folder.
    void child_plays_data() { engines_play_with_a_full_runtime_folder_data(); }
    void child_plays();
};

void TestFullRuntimeFolder::engines_play_with_a_full_runtime_folder_data() {
    QTest::addColumn<QString>("engine");
    for (const QString &name : nuvra::available_media_engines())
        QTest::newRow(qPrintable(name)) << name;
}

void TestFullRuntimeFolder::engines_play_with_a_full_runtime_folder() {
    QFETCH(QString, engine);
    if (!nuvra::test::running_as_root())
        QSKIP("mounting the small file system needs the superuser");
    QTemporaryDir dir;
    const QString runtime = dir.filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k,mode=700", "tmpfs", runtime}) !=
        0)
        QSKIP("no tmpfs could be mounted here");
    {
        QFile fill(runtime + "/fill");
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("NUVRA_ENGINE", engine);
    environment.insert("NUVRA_FULL_RUNTIME_CHILD", "1");
    environment.remove("ORC_CODE");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"child_plays:" + engine});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    QProcess::execute("umount", {runtime});
    QVERIFY2(finished, output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestFullRuntimeFolder::child_plays"), output.constData());
}

void TestFullRuntimeFolder::child_plays() {
    QFETCH(QString, engine);
    if (qgetenv("NUVRA_FULL_RUNTIME_CHILD").isEmpty())
        QSKIP("run by engines_play_with_a_full_runtime_folder");
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    QVERIFY(player);
    player->set_volume(0.5f); // the volume element does the work, liborc's code
    player->open(QUrl::fromLocalFile(nuvra::test::data_file("long.ogg")));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500, 20000);
}

NUVRA_TEST_MAIN(TestFullRuntimeFolder)
#include "tst_full_runtime_folder.moc"
