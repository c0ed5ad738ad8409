/*
 * Holds what the engines share: comparisons of tracks and chapters, a black frame, the answers of
 * an engine without the optional effects, and the choice of engine. The list of built engines and
 * the creation by name must know the same names, since the default is created from the list's
 * first entry.
 */
#include "engine/media_engine.h"

#include "engine/blank_frame.h"
#include "engine/qt_media_engine.h"
#include "platform/engine_default.h"
#ifdef NUVRA_HAVE_GSTREAMER_ENGINE
#include "engine/gstreamer_engine.h"
#endif

#include <QVideoFrameFormat>
#include <QtGlobal>

#include <cstring>

namespace nuvra {

bool EngineTrack::operator==(const EngineTrack &other) const {
    return kind == other.kind && language == other.language && title == other.title &&
           codec == other.codec && is_default == other.is_default && forced == other.forced &&
           image == other.image;
}

bool EngineChapter::operator==(const EngineChapter &other) const {
    return title == other.title && start_ms == other.start_ms;
}

MediaEngine::~MediaEngine() = default;

QVideoFrame black_video_frame(QSize size) {
    // Small, of the picture's shape: a 1080p frame to fill and draw cost the window 30 ms.
    if (size.isEmpty())
        size = QSize(16, 16);
    // 1920x1080 becomes 64x36. A very flat 1000x10 would come out 64x0, so each side is kept to at
    // least 2.
    size = size.scaled(64, 64, Qt::KeepAspectRatio).expandedTo(QSize(2, 2));
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        // The format has a single plane, in which zero bytes are black.
        std::memset(frame.bits(0), 0, size_t(frame.mappedBytes(0)));
        frame.unmap();
    }
    return frame;
}

bool MediaEngine::set_next_source(const QUrl &) {
    return false;
}

bool MediaEngine::set_equalizer(const Equalizer &) {
    return false;
}

bool MediaEngine::set_volume_levelling(bool) {
    return false;
}

bool MediaEngine::set_picture_adjustments(const PictureAdjustments &) {
    return false;
}

bool MediaEngine::set_secondary_subtitle_track(int) {
    return false;
}

QStringList available_media_engines() {
    QStringList engines{QStringLiteral("qt")};
#ifdef NUVRA_HAVE_GSTREAMER_ENGINE
    engines.append(QStringLiteral("gstreamer"));
#endif
    // The platform's default first.
    const QString preferred = default_media_engine();
    // Moved to the front only if it is in the list, so a default this build lacks is not offered.
    if (engines.removeOne(preferred))
        engines.prepend(preferred);
    return engines;
}

std::unique_ptr<MediaEngine> create_media_engine(const QString &name) {
    if (name == QLatin1String("qt"))
        return std::make_unique<QtMediaEngine>();
#ifdef NUVRA_HAVE_GSTREAMER_ENGINE
    if (name == QLatin1String("gstreamer"))
        return std::make_unique<GStreamerEngine>();
#endif
    return nullptr;
}

std::unique_ptr<MediaEngine> create_media_engine() {
    const QString wanted = qEnvironmentVariable("NUVRA_ENGINE").trimmed().toLower();
    if (!wanted.isEmpty()) {
        // An unknown name gives null and falls through to the default.
        if (auto engine = create_media_engine(wanted))
            return engine;
    }
    // The list is never empty, as "qt" is in every build.
    return create_media_engine(available_media_engines().constFirst());
}

} // namespace nuvra
