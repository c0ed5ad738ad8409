// What the pipeline's bus tells the engine: state, end, errors and what they mean for the user.
#include "engine/gstreamer_engine.h"

#include "engine/blank_frame.h"
#include "engine/gstreamer_convert.h"
#include "engine/gstreamer_pipeline.h"
#include "engine/gstreamer_setup.h"
#include "engine/header_reader.h"
#include "media/mpeg_audio_scan.h"
#include "subtitles/subtitle_choice.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace nuvra {

namespace {

// Where an error message came from: the sound output, the source of a stream, or elsewhere.
gst::ErrorOrigin error_origin(GstMessage *message, const QUrl &source) {
    GstObject *origin = GST_MESSAGE_SRC(message);
    if (!origin || !GST_IS_ELEMENT(origin))
        return gst::ErrorOrigin::Other;
    if (GST_OBJECT_FLAG_IS_SET(origin, GST_ELEMENT_FLAG_SINK)) {
        GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(origin));
        const char *klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS)
                    : nullptr;
        if (klass && std::strstr(klass, "Audio"))
            return gst::ErrorOrigin::SoundOutput;
    }
    if (GST_OBJECT_FLAG_IS_SET(origin, GST_ELEMENT_FLAG_SOURCE) && !source.isLocalFile() &&
        !source.scheme().isEmpty() && source.scheme() != QLatin1String("file"))
        return gst::ErrorOrigin::StreamSource;
    return gst::ErrorOrigin::Other;
}

} // namespace

void GStreamerEngine::handle_message(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    if (hold_for_queued(message))
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        handle_error(message);
        break;
    case GST_MESSAGE_EOS:
        if (errored_)
            break;
        if (!data_came_) {
            // A file cut before its first frame or sound ends at once: nothing of it plays.
            fail(Error::Format,
                 QStringLiteral("The file is damaged: nothing in it could be decoded"));
            break;
        }
        position_timer_.stop();
        clear_cue();
        if (duration_ms_ > 0 && last_position_ms_ != duration_ms_) {
            last_position_ms_ = duration_ms_;
            emit position_changed(duration_ms_);
        }
        // Stopped first and the end last: whoever handles the end (repeat, the next file) may
        // seek and play again at once.
        set_state(State::Stopped);
        pipeline_->set_state(GST_STATE_PAUSED);
        set_status(Status::EndOfMedia);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (prerolled_)
            query_duration_and_seeking();
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        handle_buffering(percent);
        break;
    }
    case GST_MESSAGE_STREAM_COLLECTION: {
        GstStreamCollection *collection = nullptr;
        gst_message_parse_stream_collection(message, &collection);
        if (collection) {
            handle_collection(collection);
            gst_object_unref(collection);
        }
        break;
    }
    case GST_MESSAGE_STREAMS_SELECTED:
        handle_selected(message);
        break;
    case GST_MESSAGE_TOC:
        handle_toc(message);
        break;
    case GST_MESSAGE_TAG:
        handle_tags(message);
        break;
    case GST_MESSAGE_STEP_DONE:
        emit_position();
        break;
    case GST_MESSAGE_STREAM_START:
        handle_stream_start(message);
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        GstState old_state, new_state, pending;
        gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
        if (new_state == GST_STATE_PLAYING && (status_ == Status::Loaded))
            set_status(Status::Buffered);
        break;
    }
    default:
        break;
    }
}

void GStreamerEngine::handle_error(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    if (errored_)
        return;
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    Error kind = gst::error_kind(error, debug, error_origin(message, source_),
                                 pipeline_->source_delivered.load());
    if (pipeline_->plugin_missing && (kind == Error::Format || kind == Error::Damaged))
        kind = Error::UnknownFormat;
    const QString reason = gst::error_text(error, debug);
    // No reader knows the file's type (a known type with a codec missing is left alone).
    const bool type_unknown = error && error->domain == GST_STREAM_ERROR &&
                              error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND;
    if (error)
        g_error_free(error);
    g_free(debug);
    if (type_unknown && look_behind_noise(kind, reason))
        return;
    fail(kind, reason);
}

void GStreamerEngine::fail(Error kind, const QString &reason) {
    if (errored_)
        return;
    // The media is not at fault: where it stood is where it plays on once the sound is back.
    sound_lost_at_ms_ = kind == Error::SoundOutputLost ? position() : -1;
    errored_ = true;
    position_timer_.stop();
    progress_timer_.stop();
    clear_cue();
    // playbin3 1.22 keeps the failed source and reports its error again for the next media: a
    // new pipeline takes over, and the failed one stops on a thread of its own (nothing it still
    // reports is taken).
    rebuild_pipeline();
    prerolled_ = false;
    set_state(State::Stopped);
    set_status(Status::Invalid);
    emit error_occurred(kind, reason);
}

bool GStreamerEngine::look_behind_noise(Error kind, const QString &reason) {
    if (kind != Error::UnknownFormat || !source_.isLocalFile() || noise_looked_at_)
        return false;
    // GStreamer's type finder looks near the start only: MPEG audio behind other bytes (the end
    // of another download) is looked for on a worker, and played from its first frame. The media
    // stays loading meanwhile.
    noise_looked_at_ = true;
    position_timer_.stop();
    progress_timer_.stop();
    rebuild_pipeline();
    prerolled_ = false;
    const quint64 generation = ++noise_scan_;
    scan_pool_.start([this, path = source_.toLocalFile(), generation, kind, reason] {
        const qint64 start = find_mpeg_audio_start_in_file(path);
        QMetaObject::invokeMethod(
            this,
            [this, generation, kind, reason, start] {
                if (generation != noise_scan_)
                    return;
                if (start <= 0) {
                    fail(kind, reason);
                    return;
                }
                skip_to_byte_ = start;
                start_loading();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void GStreamerEngine::handle_async_done(int seek) {
    // The answer to an earlier seek while a later one is on its way: the later one's answer ends
    // the seeking.
    if (seeking_ && seek != seeks_sent_)
        return;
    if (!prerolled_) {
        // Loaded once the duration is known too.
        if (!preroll_answer_pending_) {
            preroll_answer_pending_ = true;
            query_duration_and_seeking();
        }
        return;
    }
    if (seeking_) {
        seeking_ = false;
        emit_position();
    }
    pipeline_->seek_pending = false;
    if (playing_wanted() && !buffering_ && status_ != Status::EndOfMedia)
        pipeline_->set_state(GST_STATE_PLAYING);
}

void GStreamerEngine::finish_loading() {
    prerolled_ = true;
    // playbin3 picks a subtitle track of its own: embedded subtitles stay off until one is
    // chosen, and what was chosen while loading applies now.
    send_stream_selection();
    if (!buffering_)
        set_status(Status::Loaded);
    // A subtitle track chosen while loading was not the one playbin3 prerolled: a flushing
    // seek brings its first cue in as well.
    if (pending_seek_ms_ >= 0 || rate_ != 1.0 || subtitles_wanted_) {
        const qint64 target = std::max<qint64>(pending_seek_ms_, 0);
        const SeekMode mode = pending_seek_ms_ >= 0 ? pending_seek_mode_ : SeekMode::Accurate;
        pending_seek_ms_ = -1;
        send_seek(target, mode);
    }
    if (playing_wanted() && !buffering_)
        pipeline_->set_state(GST_STATE_PLAYING);
    if (play_requested_ && data_came_) {
        play_requested_ = false;
        set_state(State::Playing);
    }
    update_position_timer();
}

void GStreamerEngine::handle_buffering(int percent) {
    emit buffer_progress_changed(percent);
    if (percent < 100) {
        if (!buffering_) {
            buffering_ = true;
            if (playing_wanted() && prerolled_)
                pipeline_->set_state(GST_STATE_PAUSED);
        }
        set_status(playing_wanted() ? Status::Stalled : Status::Buffering);
    } else if (buffering_) {
        buffering_ = false;
        if (prerolled_) {
            set_status(Status::Buffered);
            if (playing_wanted())
                pipeline_->set_state(GST_STATE_PLAYING);
        }
    }
    update_position_timer();
}

} // namespace nuvra
