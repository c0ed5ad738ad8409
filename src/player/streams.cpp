// Network streams: File > Open URL, buffering shown in the time label area, a stream that stops
// sending data ended with the error box, and the addresses kept without their credentials. A
// stream that is stopped, stalls or fails is unloaded, so that nothing keeps asking its server.

#include "player/media_player.h"

#include "dialogs/open_url_dialog.h"
#include "engine/media_engine.h"
#include "media/stream_url.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

void MediaPlayer::setup_streams() {
    stream_stall_timer = new QTimer(this);
    stream_stall_timer->setSingleShot(true);
    stream_stall_timer->setInterval(stream_stall_timeout_ms);
    connect(stream_stall_timer, &QTimer::timeout, this, &MediaPlayer::stream_stalled);
    connect(session_->engine(), &nuvra::MediaEngine::buffer_progress_changed, this,
            &MediaPlayer::show_buffering);
    connect(session_->engine(), &nuvra::MediaEngine::status_changed, this,
            &MediaPlayer::follow_stream_status);
    // While it plays, a stream whose position stands still has stopped sending too.
    connect(update_timer, &QTimer::timeout, this, &MediaPlayer::check_stream_progress);
}

void MediaPlayer::check_stream_progress() {
    if (!session_->is_stream() ||
        session_->engine()->state() != nuvra::MediaEngine::State::Playing) {
        stream_position_since.invalidate();
        return;
    }
    const qint64 position = session_->position();
    if (!stream_position_since.isValid() || position != stream_position) {
        stream_position = position;
        stream_position_since.start();
    } else if (stream_position_since.elapsed() > stream_stall_timeout_ms) {
        stream_position_since.invalidate();
        stream_stalled();
    }
}

void MediaPlayer::open_url() {
    OpenUrlDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        open_url_address(dialog.address());
}

bool MediaPlayer::open_url_address(const QString &address) {
    const QUrl url = nuvra::stream_url(address);
    if (!url.isValid())
        return false;
    session_->open(url.toString(QUrl::FullyEncoded));
    return true;
}

// Also works before setup_streams, which reads the field when it creates the timer.
void MediaPlayer::set_stream_stall_timeout(int milliseconds) {
    stream_stall_timeout_ms = milliseconds;
    if (stream_stall_timer)
        stream_stall_timer->setInterval(milliseconds);
}

void MediaPlayer::show_buffering(int percent) {
    if (!session_->is_stream())
        return;
    // Data arrives: the stream has not stalled.
    if (stream_stall_timer->isActive())
        stream_stall_timer->start();
    // Nor while it fills its buffer, its position standing.
    if (percent != buffering_percent)
        stream_position_since.invalidate();
    buffering_percent = percent;
    if (percent < 100)
        duration_label->setText(ui_text("buffering").arg(percent));
    else
        end_buffering_text();
}

void MediaPlayer::end_buffering_text() {
    if (buffering_percent < 0)
        return;
    buffering_percent = -1;
    duration_label->setText(format_time(session_->duration()));
}

void MediaPlayer::follow_stream_status(nuvra::MediaEngine::Status status) {
    using Status = nuvra::MediaEngine::Status;
    if (!session_->is_stream()) {
        stream_stall_timer->stop();
        end_buffering_text();
        return;
    }
    switch (status) {
    case Status::Loading:
    case Status::Stalled:
        // Waiting for data: the stream has this long to send some.
        if (!stream_stall_timer->isActive())
            stream_stall_timer->start();
        break;
    case Status::Buffering:
        break;
    default:
        stream_stall_timer->stop();
        end_buffering_text();
        break;
    }
}

void MediaPlayer::stream_stalled() {
    if (!session_->is_stream())
        return;
    end_buffering_text();
    session_->unload_stream();
    session_->fail(nuvra::MediaEngine::Error::Network, ui_text("stream_stalled"));
}
