/*
 * Chooses between the OpenGL and raster paths from text alone: a recognised forced value wins,
 * otherwise the renderer's name decides. The check for GPU device files stands apart and is not
 * consulted by that choice.
 */
#include "media/video_presentation.h"

#include <QDir>
#include <QFileInfo>

namespace nuvra {

bool is_software_renderer(const QString &renderer) {
    // Lower case and a substring search let the version details around a renderer's name vary.
    const QString name = renderer.trimmed().toLower();
    if (name.isEmpty())
        return true;
    // Mesa's: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast);
    // Microsoft's "GDI Generic" on Windows without a driver.
    for (const char *software :
         {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic", "swiftshader"})
        if (name.contains(QLatin1String(software)))
            return true;
    return false;
}

std::optional<VideoPresentation> forced_video_presentation(const QString &value) {
    const QString choice = value.trimmed().toLower();
    if (choice == QLatin1String("software"))
        return VideoPresentation::Raster;
    if (choice == QLatin1String("gl"))
        return VideoPresentation::OpenGL;
    return std::nullopt;
}

bool gpu_device_present(const QString &devices) {
#ifdef Q_OS_LINUX
    // QDir::System is needed to list device nodes, which are not regular files; an empty or
    // missing dri folder leaves only nvidia0 to tell.
    const QDir root(devices);
    return !QDir(root.filePath(QStringLiteral("dri")))
                .entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty() ||
           QFileInfo::exists(root.filePath(QStringLiteral("nvidia0")));
#else
    Q_UNUSED(devices)
    return true;
#endif
}

VideoPresentation choose_video_presentation(const QString &forced, const QString &renderer) {
    return forced_video_presentation(forced).value_or(
        is_software_renderer(renderer) ? VideoPresentation::Raster : VideoPresentation::OpenGL);
}

} // namespace nuvra
