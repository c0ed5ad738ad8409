// Gapless playback: the engine is handed what the end of the current media starts, ahead of
// time, and the session follows when the engine has gone on to it without a stop.

#include "media/playback_session.h"

#include "media/stream_url.h"
#include "storage/playback_position_manager.h"
#include "storage/track_choice_store.h"

#include <QUrl>

namespace nuvra {

QString PlaybackSession::media_after_end() const {
    // As media_ended() goes on: the media again with repeat, else the next entry, the first
    // after the last.
    if (current_.isEmpty() || is_stream())
        return {};
    QString next;
    if (options_.repeat)
        next = current_;
    else if (options_.play_next && playlist_.index_after_end() >= 0)
        next = playlist_.at(playlist_.index_after_end());
    // A file left in the middle starts where it was, after a stop.
    if (next.isEmpty() || is_stream_url(next) ||
        (next != current_ && options_.remember_positions && positions_ &&
         positions_->get_position(next) > 0))
        return {};
    return next;
}

void PlaybackSession::hand_over_next() {
    const QString next = media_after_end();
    engine_->set_next_source(next.isEmpty() ? QUrl() : QUrl::fromLocalFile(next));
}

void PlaybackSession::follow_engine_to(const QUrl &url) {
    error_reported_ = false;
    // The media before played to its end: its position goes, as at any end.
    if (!current_.isEmpty() && options_.remember_positions && positions_)
        positions_->set_position(current_, positions_->current_duration);
    if (choices_)
        choices_->flush();
    current_ = url.toLocalFile();
    loaded_current_ = true;
    playlist_.select(current_);
    playlist_.follow(current_, options_.folder_playlist);
    emit media_opened(current_);
    emit media_started(current_, Origin::User);
    emit playlist_changed();
    hand_over_next();
}

} // namespace nuvra
