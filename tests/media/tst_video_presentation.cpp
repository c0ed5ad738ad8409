// The choice between the OpenGL and the raster presentation: a real GPU draws with OpenGL, an
// emulated or missing OpenGL gets the raster path, and the variable forces either.

#include "test_support.h"

#include "media/video_presentation.h"

using nuvra::VideoPresentation;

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
        QTest::newRow("no OpenGL at all") << ""
                                          << "" << raster;
        QTest::newRow("an Intel GPU") << ""
                                      << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << gl;
        QTest::newRow("an AMD GPU") << ""
                                    << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << gl;
        QTest::newRow("forced software on a GPU") << "software"
                                                  << "NVIDIA GeForce GTX 1060/PCIe" << raster;
        QTest::newRow("forced OpenGL on llvmpipe") << "GL"
                                                   << "llvmpipe (LLVM 15.0.6)" << gl;
        QTest::newRow("an unknown value chooses by itself") << "vulkan"
                                                            << "llvmpipe" << raster;
    }
    void chooses() {
        QFETCH(QString, forced);
        QFETCH(QString, renderer);
        QFETCH(VideoPresentation, presentation);
        QCOMPARE(nuvra::choose_video_presentation(forced, renderer), presentation);
    }
};

QTEST_GUILESS_MAIN(TestVideoPresentation)
#include "tst_video_presentation.moc"
