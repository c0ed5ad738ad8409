/*
 * Turns moments of playback into picture requests and puts the answers on the overlay. Frames from
 * the sink, positions from the engine and explicit refreshes end in request(), which takes off the
 * delay and asks either the worker or source_; starting one drops the other, so at most one is
 * set. Answers come back through picture_ready or show_picture() and are dropped while shown_ is
 * false. Layers go to the overlay directly and can keep it visible with no script at all. The
 * event filter and video_rect_changed keep the overlay over the video.
 */
#include "widgets/styled_subtitles.h"

#include "engine/media_engine.h"
#include "widgets/subtitle_overlay.h"
#include "widgets/video_view.h"

#include <QEvent>
#include <QVideoFrame>
#include <QVideoSink>

StyledSubtitles::StyledSubtitles(nuvra::MediaEngine *engine, VideoView *video,
                                 std::function<qint64()> delay_ms, QObject *parent)
    : QObject(parent), engine(engine), sink(video->videoSink()), video(video),
      delay_ms(std::move(delay_ms)) {
    // Parented to the video, which deletes it; there is no delete here.
    overlay_ = new SubtitleOverlay(video);
    overlay_->hide();
    video->installEventFilter(this);
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &StyledSubtitles::frame_shown);
    connect(video, &VideoView::video_rect_changed, this, &StyledSubtitles::place_overlay);
    connect(engine, &nuvra::MediaEngine::position_changed, this,
            [this](qint64 position) { request(position, false); });
    // Paused, the picture is of the moment the engine stands at.
    connect(engine, &nuvra::MediaEngine::state_changed, this, [this] { refresh(); });
    place_overlay();
}

StyledSubtitles::~StyledSubtitles() = default;

// Replaces any earlier worker and leaves file_ alone, so show_file() and show_track() must each
// set it afterwards.
void StyledSubtitles::start_worker() {
    source_ = nullptr;
    worker = std::make_unique<nuvra::AssWorker>();
    connect(worker.get(), &nuvra::AssWorker::picture_ready, this,
            [this](const nuvra::AssPicture &picture) {
                // A picture drawn before the user hid the script is not shown.
                if (shown_)
                    overlay_->show_picture(picture);
            });
    // The user's scale outlives each worker, so a new one is given it before it has a script.
    if (font_scale_ != 1.0)
        worker->set_font_scale(font_scale_);
    show_overlay();
}

// The old picture goes first, so nothing of the previous script stays up until the new one
// answers.
void StyledSubtitles::show_overlay() {
    overlay_->clear_picture();
    follow_native_video();
    update_visibility();
    overlay_->raise();
}

// Qt counts a minimized window's widgets as visible, hence the separate test. A hidden script with
// one layer set still shows the overlay; a hidden script without layers does not.
void StyledSubtitles::update_visibility() {
    const QWidget *window = video->window();
    overlay_->setVisible(video->isVisible() && !window->isMinimized() &&
                         ((active() && shown_) || overlay_->has_layers()));
}

// source_ is in place before refresh(), so a source that answers at once through show_picture() is
// accepted. An empty source leaves active() false and nothing is asked for.
void StyledSubtitles::show_pictures(PictureSource source) {
    worker.reset();
    file_.clear();
    source_ = std::move(source);
    show_overlay();
    refresh();
}

// A picture that arrives after stop() or after a script took over finds source_ empty and is
// dropped.
void StyledSubtitles::show_picture(const nuvra::AssPicture &picture) {
    if (source_ && shown_)
        overlay_->show_picture(picture);
}

// Called again at each start, layer and show, because the native child may appear later than the
// overlay. Once the overlay is shaped the early return holds, so the window's filter is installed
// here one time.
void StyledSubtitles::follow_native_video() {
    // A video drawn in a native window of its own (the OpenGL path: Qt's video widget inside the
    // surface holds one in a window container) covers every plain widget over it; the surface's
    // own painting (the raster path) does not.
    if (overlay_->shaped())
        return;
    bool native_video = false;
    for (QWidget *child : video->findChildren<QWidget *>())
        native_video =
            native_video || (child != overlay_ && (child->inherits("QWindowContainer") ||
                                                   child->testAttribute(Qt::WA_NativeWindow)));
    if (!native_video)
        return;
    overlay_->set_shaped(true);
    video->window()->installEventFilter(this);
    // The overlay is a window now, so its geometry has to be set again in global coordinates.
    place_overlay();
}

void StyledSubtitles::show_file(const QString &path) {
    start_worker();
    // A non-empty file_ also tells add_font() that the worker draws a file, which gets none of the
    // media's fonts.
    file_ = path;
    worker->load_file(path);
    connect(worker.get(), &nuvra::AssWorker::file_loaded, this, [this] { refresh(); });
}

// Fonts collected so far are handed over before the track starts and before the first picture is
// asked for.
void StyledSubtitles::show_track(const QByteArray &header) {
    start_worker();
    file_.clear();
    for (const auto &font : std::as_const(fonts))
        worker->add_font(font.first, font.second);
    worker->start_track(header);
    refresh();
}

void StyledSubtitles::add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms) {
    if (!worker)
        return;
    // Times go in as the media has them; the delay is taken off in request(). The refresh lets an
    // event that covers the current moment show while paused.
    worker->add_event(packet, start_ms, duration_ms);
    refresh();
}

// Duplicates are told by their bytes, not their name: the same data under a second name is
// ignored, while different data under one name is kept twice.
void StyledSubtitles::add_font(const QString &name, const QByteArray &data) {
    for (const auto &font : std::as_const(fonts)) {
        if (font.second == data)
            return;
    }
    fonts.append({name, data});
    if (worker && file_.isEmpty()) {
        worker->add_font(name, data);
        refresh();
    }
}

// Clears the list for later tracks; a running worker is not told.
void StyledSubtitles::forget_fonts() {
    fonts.clear();
}

// Fonts, scale and the shown switch survive for the next script. Layers survive too, so the
// overlay may stay visible.
void StyledSubtitles::stop() {
    worker.reset();
    source_ = nullptr;
    file_.clear();
    overlay_->clear_picture();
    update_visibility();
}

// Clearing on hide keeps an outdated line from flashing up when the script is shown again; the
// refresh then brings the current one, even when paused.
void StyledSubtitles::set_shown(bool shown) {
    shown_ = shown;
    if (!shown)
        overlay_->clear_picture();
    update_visibility();
    if (shown)
        refresh();
}

// Without a worker the value is just kept, and start_worker() passes it on.
void StyledSubtitles::set_font_scale(double scale) {
    if (scale == font_scale_)
        return;
    font_scale_ = scale;
    if (worker) {
        worker->set_font_scale(scale);
        refresh();
    }
}

// A layer can come with no script started, so the check for a native video cannot be left to
// show_overlay().
void StyledSubtitles::set_layer(int layer, const nuvra::AssPicture &picture) {
    follow_native_video();
    overlay_->set_layer(layer, picture);
    update_visibility();
    overlay_->raise();
}

void StyledSubtitles::remove_layer(int layer) {
    overlay_->remove_layer(layer);
    update_visibility();
}

QSize StyledSubtitles::frame_size() const {
    return overlay_->frame_size();
}

// Forced, because what changed is something other than the time: an event, a font, the scale or
// the switch.
void StyledSubtitles::refresh() {
    request(engine->position(), true);
}

qint64 StyledSubtitles::last_render_us() const {
    return worker ? worker->last_render_us() : 0;
}

void StyledSubtitles::frame_shown() {
    request(engine->position(), false);
}

QSize StyledSubtitles::video_size() const {
    const nuvra::VideoGeometry &geometry = video->video_geometry();
    return geometry.is_valid() ? geometry.display_size().toSize() : QSize();
}

// A positive delay shows lines later: at position 10000 with a delay of 500 the picture for 9500
// is asked for. Near the start the time can go negative, 200 becoming -300. An empty delay_ms
// counts as 0.
void StyledSubtitles::request(qint64 position_ms, bool force) {
    if (!active() || !shown_)
        return;
    const QSize frame = overlay_->frame_size();
    if (frame.isEmpty())
        return;
    const qint64 time_ms = position_ms - (delay_ms ? delay_ms() : 0);
    // active() held above, so without a worker source_ is callable.
    if (worker)
        worker->request(time_ms, frame, video_size(), force);
    else
        source_(time_ms, frame, video_size(), force);
}

// The overlay covers the same area as the video in both modes, so video_rect() fits it without
// conversion.
void StyledSubtitles::place_overlay() {
    if (overlay_->isWindow())
        overlay_->setGeometry(QRect(video->mapToGlobal(QPoint(0, 0)), video->size()));
    else
        overlay_->setGeometry(video->rect());
    // Where the surface shows picture; a surface without a picture yet, whole.
    const QRect shown = video->video_rect().isEmpty() ? video->rect() : video->video_rect();
    // Only a new size needs new pictures. A rectangle that just moves is repainted by
    // set_video_rect(); a resized one has the script asked again here, and frame_changed has the
    // layers drawn again by their owners.
    const QSize before = overlay_->frame_size();
    overlay_->set_video_rect(shown);
    if (overlay_->frame_size() != before) {
        request(engine->position(), true);
        emit frame_changed();
    }
}

// A Show of the video passes through both of the first two tests, so the overlay may turn into a
// window before it is placed. Events are observed and passed on, not consumed.
bool StyledSubtitles::eventFilter(QObject *watched, QEvent *event) {
    if (watched == video && event->type() == QEvent::Show && (active() || overlay_->has_layers())) {
        follow_native_video();
        update_visibility();
    }
    if (watched == video && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place_overlay();
    // A window over the video follows the main window as it moves, and hides with it.
    if (overlay_->isWindow() && watched == video->window()) {
        if (event->type() == QEvent::Move)
            place_overlay();
        else if (event->type() == QEvent::Hide || event->type() == QEvent::WindowStateChange)
            update_visibility();
    }
    return QObject::eventFilter(watched, event);
}
