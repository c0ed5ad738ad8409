// The choice between the OpenGL and the raster presentation: a real GPU draws with OpenGL, an
// emulated or missing OpenGL gets the raster path, and the variable forces either.

#include "test_support.h"

#include "media/video_presentation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using nuvra::VideoPresentation;

// Checks the two decisions that lead to a way of drawing. The first table gives
// choose_video_presentation a forced value and a renderer name and expects OpenGL or raster. The
// second builds a small imitation of a device folder for each row and asks gpu_device_present
// whether it holds a GPU.
class TestVideoPresentation : public QObject {
    Q_OBJECT

private slots:
    void chooses_data() {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<VideoPresentation>("presentation");
        const auto raster = VideoPresentation::Raster, gl = VideoPresentation::OpenGL;
        QTest::newRow("Mesa's llvmpipe") << ""
                                         << "llvmpipe (LLVM 15.0.6, 256 bits)" << raster;
        QTest::newRow("softpipe") << ""
                                  << "softpipe" << raster;
        QTest::newRow("swrast") << ""
                                << "Software Rasterizer" << raster;
        // An empty renderer name stands for missing OpenGL and leads to raster.
        QTest::newRow("no OpenGL at all") << ""
                                          << "" << raster;
        QTest::newRow("an Intel GPU") << ""
                                      << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << gl;
        // This hardware renderer names LLVM too, so that word alone must not count as a sign of
        // emulation.
        QTest::newRow("an AMD GPU") << ""
                                    << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << gl;
        QTest::newRow("forced software on a GPU") << "software"
                                                  << "NVIDIA GeForce GTX 1060/PCIe" << raster;
        // The forced value wins over the renderer name, and upper case is accepted.
        QTest::newRow("forced OpenGL on llvmpipe") << "GL"
                                                   << "llvmpipe (LLVM 15.0.6)" << gl;
        // An unknown value is ignored, so the emulated renderer decides and the result is raster.
        QTest::newRow("an unknown value chooses by itself") << "vulkan"
                                                            << "llvmpipe" << raster;
    }
    void chooses() {
        QFETCH(QString, forced);
        QFETCH(QString, renderer);
        QFETCH(VideoPresentation, presentation);
        QCOMPARE(nuvra::choose_video_presentation(forced, renderer), presentation);
    }

    // Without a GPU's device node the renderer is not asked (asking starts llvmpipe's threads).
    void gpu_devices_data() {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<bool>("present");
        QTest::newRow("a virtual machine's /dev") << QStringList{"null", "tty0", "fb0"} << false;
        // The trailing slash asks the slot for a folder without a file. The folder alone must not
        // count as a GPU.
        QTest::newRow("an empty dri folder") << QStringList{"dri/"} << false;
        QTest::newRow("a render node") << QStringList{"dri/renderD128"} << true;
        QTest::newRow("a card node alone") << QStringList{"dri/card0"} << true;
        QTest::newRow("NVIDIA's driver") << QStringList{"nvidia0", "nvidiactl"} << true;
    }
    void gpu_devices() {
        QFETCH(QStringList, nodes);
        QFETCH(bool, present);
        // Each row gets a new folder, so nodes of an earlier row cannot affect it.
        QTemporaryDir devices;
        QVERIFY(devices.isValid());
        for (const QString &node : nodes) {
            const QString path = devices.filePath(node);
            // For "dri/card0" this creates "dri"; for "dri/" the path before the last slash is
            // that folder itself.
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (!node.endsWith('/')) {
                QFile file(path);
                // Opening for writing creates the file. An empty ordinary file is enough to stand
                // for a device node here.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(nuvra::gpu_device_present(devices.path()), present);
    }
};

QTEST_GUILESS_MAIN(TestVideoPresentation)
#include "tst_video_presentation.moc"
