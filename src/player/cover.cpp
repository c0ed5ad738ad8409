// The cover and the tags of the media playing: the cover view in the video area, the window
// title and what the desktop's media controls show.

#include "player/media_player.h"

#include "media/cover_art.h"
#include "media/media_utils.h"
#include "media/stream_url.h"
#include "player/mpris.h"
#include "widgets/cover_view.h"
#include "widgets/video_view.h"

#include <QFileInfo>
#include <QWindow>

namespace {

const QString app_name_suffix = QStringLiteral(" - Nuvra Media Player");

bool is_audio_file(const QString &path) {
    if (nuvra::is_stream_url(path))
        return false;
    return MediaUtils::get_supported_formats()
        .value(QStringLiteral("audio"))
        .contains(QFileInfo(path).suffix().toLower());
}

} // namespace

void MediaPlayer::setup_cover() {
    cover_art = new nuvra::CoverArt(this);
    cover_view_widget = new CoverView(video_widget);
    cover_view_widget->hide();
    update_cover_theme();

    using nuvra::MediaEngine;
    connect(session_->engine(), &MediaEngine::tags_changed, this, &MediaPlayer::follow_tags);
    connect(session_->engine(), &MediaEngine::has_video_changed, this,
            &MediaPlayer::update_cover_view);
    connect(session_->engine(), &MediaEngine::status_changed, this,
            &MediaPlayer::update_cover_view);
    connect(cover_art, &nuvra::CoverArt::changed, this, [this] {
        cover_view_widget->set_cover(
            cover_art->media_path() == session_->current() ? cover_art->image() : QImage());
        if (mpris_service)
            mpris_service->schedule_refresh();
    });
}

nuvra::TrackInfo MediaPlayer::now_playing() const {
    return nuvra::track_info(session_->engine()->tags(), session_->current());
}

QUrl MediaPlayer::cover_art_url() const {
    if (!cover_art || session_->current().isEmpty() ||
        cover_art->media_path() != session_->current())
        return {};
    return cover_art->art_url();
}

void MediaPlayer::follow_tags() {
    if (session_->current().isEmpty())
        return;
    update_window_title();
    const nuvra::TrackInfo info = now_playing();
    cover_view_widget->set_text(info.title, info.artist);
    // A new media, or a picture in its tags: the cover is looked for again.
    const QVariant embedded = session_->engine()->tags().value(QStringLiteral("image"));
    if (cover_media != session_->current() || (embedded.isValid() && embedded != cover_embedded)) {
        if (cover_media != session_->current())
            cover_view_widget->set_cover(QImage());
        cover_media = session_->current();
        cover_embedded = embedded;
        if (nuvra::is_stream_url(session_->current()) && !embedded.isValid())
            cover_art->clear();
        else
            cover_art->look_up(session_->current(), embedded);
    }
    if (mpris_service)
        mpris_service->schedule_refresh();
    update_cover_view();
}

void MediaPlayer::update_window_title() {
    if (session_->current().isEmpty())
        return;
    setWindowTitle(now_playing().heading() + app_name_suffix);
}

void MediaPlayer::update_cover_view() {
    using Status = nuvra::MediaEngine::Status;
    const Status status = session_->engine()->status();
    const bool loaded = status == Status::Loaded || status == Status::Buffered ||
                        status == Status::Buffering || status == Status::Stalled ||
                        status == Status::EndOfMedia;
    const bool audio = !session_->current().isEmpty() && !session_->engine()->has_video() &&
                       status != Status::Invalid && status != Status::NoMedia &&
                       (loaded || is_audio_file(session_->current()));
    if (audio == cover_view_widget->isVisibleTo(video_widget))
        return;
    if (audio) {
        // On the OpenGL path Qt's video widget draws in a native window of its own, which covers
        // every plain child: the cover view is a native window over it, letting the mouse through
        // to the video surface (the raster path paints in the window itself). Made when first
        // needed: a native child makes the whole window native before it is first shown.
        if (video_widget->presentation() == nuvra::VideoPresentation::OpenGL &&
            !cover_view_widget->testAttribute(Qt::WA_NativeWindow)) {
            cover_view_widget->setAttribute(Qt::WA_NativeWindow);
            if (QWindow *handle = cover_view_widget->windowHandle())
                handle->setFlag(Qt::WindowTransparentForInput);
        }
        cover_view_widget->setGeometry(video_widget->rect());
        cover_view_widget->show();
        cover_view_widget->raise();
    } else {
        cover_view_widget->hide();
    }
}

void MediaPlayer::update_cover_theme() {
    if (!cover_view_widget)
        return;
    cover_view_widget->set_colours(QColor(is_dark_theme ? "#1a202c" : "#e9ecef"),
                                   QColor(is_dark_theme ? "#e2e8f0" : "#2c3e50"));
}
