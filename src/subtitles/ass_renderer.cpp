/*
 * Draws ASS/SSA subtitles through libass into a premultiplied image just large enough for what
 * shows at a given time. A track comes either from a whole script or from a header followed by
 * single events, and starting one frees the one before. Fonts added in between are only marked as
 * new; the next render sets them up, passes on changed sizes, asks libass for its coverage bitmaps
 * and blends them together. The methods test the libass handles for null, so without a library or
 * track the result is an empty picture.
 */
#include "subtitles/ass_renderer.h"

#include <QFileInfo>

#include <ass/ass.h>

#include <algorithm>

namespace nuvra {

namespace {

// libass speaks only on request: its messages are left unsaid (a script with a style it lacks, a
// font it falls back from), as every player does unless asked for verbose output.
void quiet(int, const char *, va_list, void *) {}

// Blends one of libass's single-colour coverage bitmaps over `picture`, whose top-left corner is
// `origin` in the frame.
void blend(QImage &picture, const QPoint &origin, const ASS_Image &part) {
    // The colour is packed as RGBA with its last byte a transparency, not an opacity: 0xFF000080
    // is red with opacity 255 - 128 = 127.
    const quint32 colour = part.color;
    const int red = int(colour >> 24);
    const int green = int((colour >> 16) & 0xFF);
    const int blue = int((colour >> 8) & 0xFF);
    const int opacity = 255 - int(colour & 0xFF);
    if (opacity == 0)
        return;
    for (int y = 0; y < part.h; ++y) {
        // Rows lie `stride` bytes apart, which may be more than the width `w`.
        const unsigned char *coverage = part.bitmap + qsizetype(y) * part.stride;
        auto *line = reinterpret_cast<quint32 *>(picture.scanLine(part.dst_y - origin.y() + y)) +
                     (part.dst_x - origin.x());
        for (int x = 0; x < part.w; ++x) {
            // Adding 127 before dividing rounds to nearest: coverage 128 at opacity 128 gives
            // 16511 / 255 = 64.
            const int alpha = (coverage[x] * opacity + 127) / 255;
            if (alpha == 0)
                continue;
            const quint32 under = line[x];
            const int keep = 255 - alpha;
            // Source-over on premultiplied values: the colour is scaled by alpha, what lies under
            // it by 255 - alpha. The two rounded terms add up to at most 255, so no channel spills
            // into the next. White at alpha 128 over a transparent pixel gives 128 in all four
            // channels.
            const auto channel = [&](int value, int shift) {
                return quint32(((value * alpha + 127) / 255) +
                               ((int((under >> shift) & 0xFF) * keep + 127) / 255));
            };
            line[x] = (channel(255, 24) << 24) | (channel(red, 16) << 16) |
                      (channel(green, 8) << 8) | channel(blue, 0);
        }
    }
}

} // namespace

AssRenderer::AssRenderer() {
    library = ass_library_init();
    if (!library)
        return;
    ass_set_message_cb(library, &quiet, nullptr);
    // Fonts in a script's own [Fonts] section are used like attached ones.
    ass_set_extract_fonts(library, 1);
    renderer = ass_renderer_init(library);
}

// The track and the renderer belong to the library, so it goes last.
AssRenderer::~AssRenderer() {
    free_track();
    if (renderer)
        ass_renderer_done(renderer);
    if (library)
        ass_library_done(library);
}

void AssRenderer::free_track() {
    if (track)
        ass_free_track(track);
    track = nullptr;
}

bool AssRenderer::load_script(const QByteArray &script) {
    free_track();
    if (!library || script.isEmpty())
        return false;
    // libass changes the buffer it reads from: it gets a copy of its own.
    QByteArray copy = script;
    // The non-const data() detaches the copy from the bytes it shares with `script`, so the
    // caller's array stays untouched.
    track = ass_read_memory(library, copy.data(), size_t(copy.size()), nullptr);
    return track != nullptr;
}

// Begins an empty track for events that arrive one by one; the header supplies its styles and
// script resolution.
void AssRenderer::start_track(const QByteArray &header) {
    free_track();
    if (!library)
        return;
    track = ass_new_track(library);
    if (track && !header.isEmpty()) {
        QByteArray copy = header;
        ass_process_codec_private(track, copy.data(), int(copy.size()));
    }
}

// A packet carries no times of its own, as in Matroska, so they come as arguments. A negative
// duration counts as 0.
void AssRenderer::add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms) {
    if (!track || packet.isEmpty())
        return;
    QByteArray copy = packet;
    ass_process_chunk(track, copy.data(), int(copy.size()), start_ms,
                      std::max<qint64>(duration_ms, 0));
}

void AssRenderer::add_font(const QString &name, const QByteArray &data) {
    if (!library || data.isEmpty())
        return;
    QByteArray file_name = name.toUtf8();
    ass_add_font(library, file_name.data(), data.constData(), int(data.size()));
    // Makes the next render run the font setup again, so that this font is found.
    fonts_ready = false;
}

// The scale is held by the renderer, not the track, so it outlives a change of script.
void AssRenderer::set_font_scale(double scale) {
    if (renderer)
        ass_set_font_scale(renderer, scale);
}

int AssRenderer::event_count() const {
    return track ? track->n_events : 0;
}

// An invalid QSize, not 0 x 0, when there is no track.
QSize AssRenderer::play_resolution() const {
    return track ? QSize(track->PlayResX, track->PlayResY) : QSize();
}

// Put off until a render needs it, so that several fonts added in a row cost one setup.
void AssRenderer::ensure_fonts() {
    if (fonts_ready || !renderer)
        return;
    // The system's fonts through fontconfig, after the media's own; "sans-serif" for a family
    // that is nowhere.
    ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    fonts_ready = true;
}

AssPicture AssRenderer::render(qint64 time_ms, QSize frame, QSize video, bool *changed) {
    AssPicture picture;
    picture.frame = frame;
    picture.time_ms = time_ms;
    // Stays true on the early return below, so that a caller redraws with the empty picture.
    if (changed)
        *changed = true;
    if (!track || !renderer || frame.width() <= 0 || frame.height() <= 0)
        return picture;
    ensure_fonts();
    if (frame != last_frame || video != last_video) {
        ass_set_frame_size(renderer, frame.width(), frame.height());
        // libass takes the video's own size as the reference for effects that depend on it; the
        // frame stands in while that size is unknown.
        if (video.width() > 0 && video.height() > 0)
            ass_set_storage_size(renderer, video.width(), video.height());
        else
            ass_set_storage_size(renderer, frame.width(), frame.height());
        last_frame = frame;
        last_video = video;
    }
    int change = 0;
    ASS_Image *parts = ass_render_frame(renderer, track, time_ms, &change);
    if (changed)
        *changed = change != 0;
    // The first pass only measures. Parts of 200x50 at (100,900) and 100x30 at (320,910) give a
    // 320x50 image with its origin at (100,900).
    QRect bounds;
    for (const ASS_Image *part = parts; part; part = part->next) {
        if (part->w > 0 && part->h > 0)
            bounds |= QRect(part->dst_x, part->dst_y, part->w, part->h);
    }
    bounds &= QRect(QPoint(0, 0), frame);
    if (bounds.isEmpty())
        return picture;
    picture.origin = bounds.topLeft();
    picture.image = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    // List order is paint order: later parts, such as the letters over their outline, must be
    // blended last.
    for (const ASS_Image *part = parts; part; part = part->next) {
        if (part->w > 0 && part->h > 0)
            blend(picture.image, picture.origin, *part);
    }
    return picture;
}

// Goes by the last suffix alone, in any letter case, without opening the file: "film.en.ASS"
// counts.
bool is_ass_file(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("ass") || suffix == QLatin1String("ssa");
}

} // namespace nuvra
