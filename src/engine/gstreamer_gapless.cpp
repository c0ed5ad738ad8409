// Gapless playback on playbin3: the next media is handed over while the open one plays, and the
// pipeline goes on to it without a stop; the engine's state of the media follows once the new
// media is heard.

#include "engine/gstreamer_engine.h"
#include "engine/gstreamer_pipeline.h"

#include <QMetaObject>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <chrono>

namespace nuvra {

namespace {

// How long the stream's thread waits, at the end of what it reads, for the player to say what
// follows: a short media is read to its end before it is heard, and the player answers once it
// is. Called off by a seek and by the stop.
constexpr int next_answer_limit_ms = 5000;
// How long looking at a media's format may take.
constexpr GstClockTime format_look_limit = 5 * GST_SECOND;
// Formats kept, for the media of a playlist that come round again.
constexpr int kept_formats = 64;

} // namespace

void GStreamerEngine::Pipeline::offer_next(Next state, const QByteArray &uri) {
    {
        std::lock_guard<std::mutex> lock(next_mutex);
        next = state;
        next_uri = uri;
    }
    next_changed.notify_all();
}

void GStreamerEngine::Pipeline::call_off_next_wait() {
    {
        std::lock_guard<std::mutex> lock(next_mutex);
        ++next_wait_calls_off;
    }
    next_changed.notify_all();
}

void GStreamerEngine::Pipeline::close_next() {
    {
        std::lock_guard<std::mutex> lock(next_mutex);
        next_closed = true;
    }
    next_changed.notify_all();
}

void GStreamerEngine::Pipeline::on_about_to_finish(GstElement *playbin, gpointer data) {
    // On the thread that reads the media, once it has read all of it: the uri set here is read
    // next, and heard straight after the last sample of this one.
    auto *self = static_cast<Pipeline *>(data);
    if (self->seek_pending.load())
        return;
    std::unique_lock<std::mutex> lock(self->next_mutex);
    const quint64 calls_off = self->next_wait_calls_off;
    self->next_changed.wait_for(lock, std::chrono::milliseconds(next_answer_limit_ms), [&] {
        return self->next_closed || self->next_wait_calls_off != calls_off ||
               self->next != Next::Awaited;
    });
    if (self->next_closed || self->next_wait_calls_off != calls_off || self->next != Next::Ready)
        return;
    const QByteArray uri = self->next_uri;
    // What follows this one is asked for again once it is heard.
    self->next = Next::Awaited;
    self->next_uri.clear();
    lock.unlock();
    self->source_splits = true;
    // Posted before the uri is set, so that the engine hears of it before anything of the new
    // media.
    self->post([url = QUrl::fromEncoded(uri)](GStreamerEngine *owner) { owner->next_queued(url); });
    g_object_set(playbin, "uri", uri.constData(), nullptr);
}

bool GStreamerEngine::set_next_source(const QUrl &url) {
    player_gives_next_ = true;
    // Told again: what the pipeline has taken stays taken.
    if (next_told_ && url == next_source_)
        return true;
    next_told_ = true;
    next_source_ = url;
    if (!queued_source_.isEmpty()) {
        // playbin3 has the former next media already: the open one starts again where it is.
        reload_at(position(), SeekMode::Accurate);
        return true;
    }
    offer_next_source();
    return true;
}

namespace {

// Formats whose files hold one sound stream, and which GStreamer 1.22 plays on from one to the
// next. An MP4 (M4A) file may carry a chapter track beside its sound, which the source splitting
// it ends first: left to a new pipeline. An Ogg file may carry a picture: it follows another once
// it has been looked at.
bool holds_one_sound(const QString &suffix) {
    return suffix == QLatin1String("flac") || suffix == QLatin1String("mp3") ||
           suffix == QLatin1String("opus") || suffix == QLatin1String("wav");
}

bool holds_sound_first_look(const QString &suffix) {
    return suffix == QLatin1String("ogg") || suffix == QLatin1String("oga");
}

QString suffix_of(const QUrl &url) {
    const QString path = url.toLocalFile();
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

bool worth_looking_at(const QUrl &url) {
    return url.isLocalFile() &&
           (holds_one_sound(suffix_of(url)) || holds_sound_first_look(suffix_of(url)));
}

} // namespace

bool GStreamerEngine::may_follow_gaplessly(const QUrl &url) const {
    if (!worth_looking_at(url))
        return false;
    const auto known = formats_.constFind(url);
    if (known == formats_.constEnd())
        return holds_one_sound(suffix_of(url));
    return known->known && known->audio_only;
}

void GStreamerEngine::forget_next_source() {
    next_source_.clear();
    next_told_ = false;
    queued_source_.clear();
    held_messages_.clear();
    group_known_ = false;
    ++format_checks_;
    // A media read to its end before the player has said what follows waits for its word.
    if (player_gives_next_)
        pipeline_->offer_next(Pipeline::Next::Awaited);
}

void GStreamerEngine::offer_next_source() {
    if (!pipeline_->playbin)
        return;
    if (!next_told_) {
        pipeline_->offer_next(player_gives_next_ ? Pipeline::Next::Awaited
                                                 : Pipeline::Next::Unasked);
        return;
    }
    // Only local files of the formats that can follow each other, fed by playbin3 itself, at
    // the normal rate (the rate of a seek does not carry over to the next media).
    const bool possible = worth_looking_at(source_) && worth_looking_at(next_source_) &&
                          skip_to_byte_ < 0 && rate_ == 1.0;
    if (!possible) {
        pipeline_->offer_next(Pipeline::Next::None);
        return;
    }
    pipeline_->offer_next(Pipeline::Next::Awaited);
    const bool known = formats_.contains(source_) && formats_.contains(next_source_);
    if (known) {
        decide_next_source();
        return;
    }
    look_at_format(source_);
    look_at_format(next_source_);
}

void GStreamerEngine::look_at_format(const QUrl &url) {
    if (formats_.contains(url))
        return;
    const quint64 check = format_checks_;
    format_pool_.setMaxThreadCount(1);
    format_pool_.start([this, url, check] {
        if (check != format_checks_)
            return;
        const SourceFormat format = read_source_format(url);
        QMetaObject::invokeMethod(
            this,
            [this, url, check, format] {
                if (formats_.size() >= kept_formats)
                    formats_.clear();
                formats_.insert(url, format);
                if (check == format_checks_ && formats_.contains(source_) &&
                    formats_.contains(next_source_))
                    decide_next_source();
            },
            Qt::QueuedConnection);
    });
}

void GStreamerEngine::decide_next_source() {
    const SourceFormat now = formats_.value(source_);
    const SourceFormat next = formats_.value(next_source_);
    // playbin3 1.22 goes on from sound to sound of the same kind. A picture coming or going
    // stalls it; another sample rate makes the sound server's stream start again (about 100 ms of
    // silence, more than a new pipeline costs); with other channels the sound goes on but the new
    // media is told a second late.
    const bool follows = may_follow_gaplessly(source_) && may_follow_gaplessly(next_source_) &&
                         pipeline_->source_splits.load() && now.rate == next.rate &&
                         now.channels == next.channels && rate_ == 1.0;
    if (follows)
        pipeline_->offer_next(Pipeline::Next::Ready, next_source_.toEncoded());
    else
        pipeline_->offer_next(Pipeline::Next::None);
}

GStreamerEngine::SourceFormat GStreamerEngine::read_source_format(const QUrl &url) {
    SourceFormat format;
    GError *error = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(format_look_limit, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return format;
    }
    GstDiscovererInfo *info =
        gst_discoverer_discover_uri(discoverer, url.toEncoded().constData(), &error);
    g_clear_error(&error);
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        GList *audio = gst_discoverer_info_get_audio_streams(info);
        GList *video = gst_discoverer_info_get_video_streams(info);
        GList *text = gst_discoverer_info_get_subtitle_streams(info);
        format.known = true;
        format.audio_only = audio && !video && !text;
        if (audio) {
            auto *first = GST_DISCOVERER_AUDIO_INFO(audio->data);
            format.rate = int(gst_discoverer_audio_info_get_sample_rate(first));
            format.channels = int(gst_discoverer_audio_info_get_channels(first));
        }
        gst_discoverer_stream_info_list_free(audio);
        gst_discoverer_stream_info_list_free(video);
        gst_discoverer_stream_info_list_free(text);
    }
    if (info)
        gst_object_unref(info);
    gst_object_unref(discoverer);
    return format;
}

void GStreamerEngine::next_queued(const QUrl &url) {
    if (url != next_source_) {
        // The player changed what follows since.
        reload_at(position(), SeekMode::Accurate);
        return;
    }
    queued_source_ = url;
}

bool GStreamerEngine::hold_for_queued(void *data) {
    if (queued_source_.isEmpty())
        return false;
    auto *message = static_cast<GstMessage *>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STREAM_COLLECTION:
    case GST_MESSAGE_STREAMS_SELECTED:
    case GST_MESSAGE_TOC:
        break;
    case GST_MESSAGE_TAG: {
        // The sinks tell the tags in the order of the stream: those before the new media's start
        // are the open one's.
        GstObject *origin = GST_MESSAGE_SRC(message);
        if (origin && GST_IS_ELEMENT(origin) &&
            GST_OBJECT_FLAG_IS_SET(origin, GST_ELEMENT_FLAG_SINK))
            return false;
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        // Asked again when the new media starts.
        return true;
    default:
        return false;
    }
    held_messages_.push_back(std::shared_ptr<void>(gst_message_ref(message), [](void *m) {
        gst_message_unref(static_cast<GstMessage *>(m));
    }));
    return true;
}

void GStreamerEngine::handle_stream_start(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    guint group = 0;
    if (!gst_message_parse_group_id(message, &group))
        return;
    if (!group_known_) {
        group_known_ = true;
        group_id_ = group;
        return;
    }
    if (group == group_id_)
        return;
    group_id_ = group;
    if (!queued_source_.isEmpty())
        start_queued_media();
}

void GStreamerEngine::start_queued_media() {
    const QUrl url = queued_source_;
    queued_source_.clear();
    next_source_.clear();
    next_told_ = false;
    ++format_checks_;
    // The player says what follows this one in its answer to the signal, or soon after.
    pipeline_->offer_next(Pipeline::Next::Awaited);
    const std::vector<std::shared_ptr<void>> held = std::move(held_messages_);
    held_messages_.clear();
    source_ = url;
    headers_.clear();
    emit next_source_started(url);
    // The pipeline plays on: only what belongs to the media goes.
    const bool prerolled = prerolled_;
    const bool data_came = data_came_;
    reset_media_state();
    prerolled_ = prerolled;
    data_came_ = data_came;
    // The ReplayGain of the media before is not this one's (its own comes with its tags).
    pipeline_->set_replay_gain(0.0);
    for (const std::shared_ptr<void> &message : held)
        handle_message(message.get());
    query_duration_and_seeking();
    update_position_timer();
}

void GStreamerEngine::reload_at(qint64 position_ms, SeekMode mode) {
    rebuild_pipeline();
    if (!pipeline_->playbin)
        return;
    prerolled_ = false;
    preroll_answer_pending_ = false;
    seeking_ = false;
    buffering_ = false;
    data_came_ = false;
    pending_seek_ms_ = position_ms;
    pending_seek_mode_ = mode;
    last_position_ms_ = position_ms;
    // What the pipeline reads before the seek is read again after it.
    pipeline_->seek_pending = true;
    set_status(Status::Loading);
    start_loading();
    offer_next_source();
}

} // namespace nuvra
