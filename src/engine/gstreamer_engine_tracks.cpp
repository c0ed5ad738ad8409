// The engine's tracks: audio and subtitle choice, cues, the stream collection, chapters, tags and
// the stream information.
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

QList<EngineTrack> GStreamerEngine::audio_tracks() const {
    QList<EngineTrack> tracks;
    for (const Stream &stream : audio_streams_)
        tracks.append(stream.track);
    return tracks;
}

QList<EngineTrack> GStreamerEngine::subtitle_tracks() const {
    QList<EngineTrack> tracks;
    for (const Stream &stream : subtitle_streams_)
        tracks.append(stream.track);
    return tracks;
}

void GStreamerEngine::set_active_audio_track(int index) {
    if (index < 0 || index >= audio_streams_.size())
        return;
    wanted_audio_ = index;
    send_stream_selection();
    // GStreamer switches when the data of the new track flows (at once while playing, at play
    // while paused); the choice is reported now and confirmed then.
    if (active_audio_ != index) {
        active_audio_ = index;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::set_active_subtitle_track(int index) {
    // Before the media's streams are known any track may be chosen: it applies when they come.
    const bool streams_known = !subtitle_streams_.isEmpty() || prerolled_;
    if (streams_known && index >= subtitle_streams_.size())
        return;
    subtitles_wanted_ = index >= 0;
    wanted_subtitle_ = index;
    if (index < 0)
        clear_cue();
    if (streams_known)
        apply_subtitle_choice();
    else
        selection_pending_ = true; // what playbin3 picks by itself while loading is not it
    if (active_subtitle_ != index) {
        active_subtitle_ = index;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::apply_subtitle_choice() {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    if (index >= subtitle_streams_.size())
        return;
    // Every track comes to the engine's own sink: text as cues; the pictures of image tracks are
    // let go there (playbin3 draws them over the picture only with a picture path set up for an
    // overlay from the start, and a track chosen later stalled the film at its next seek).
    // An ASS/SSA track is taken raw from the demuxer as well, for libass: what the demuxer gave
    // of it so far at once, the rest as it comes; an image track likewise, to be decoded and drawn
    // by the window.
    const bool ass = ass_track_chosen();
    const Pipeline::AssStream kept =
        pipeline_->set_ass_stream(ass ? subtitle_streams_.at(index).id.toUtf8() : QByteArray());
    if (ass) {
        emit ass_track_started(kept.header);
        for (const Pipeline::AssEvent &event : kept.events)
            emit ass_event(event.packet, event.start_ms, event.duration_ms);
    }
    start_chosen_image_track();
    send_stream_selection();
    // A new text track while playing: a flushing seek where the picture is brings the track's
    // sink in on the clock with the others, and its next cue at once.
    if (prerolled_ && status_ != Status::EndOfMedia && status_ != Status::Invalid && index >= 0)
        send_seek(position(), SeekMode::Accurate);
}

void GStreamerEngine::send_stream_selection() {
    // Before the media is loaded GStreamer 1.22's decodebin3 may not know every stream it is told
    // about yet: the choice waits for the end of loading.
    if (!prerolled_ || (audio_streams_.isEmpty() && video_streams_.isEmpty()))
        return;
    // What playbin3 picked by itself is known first, so that its text track can stay on.
    selection_deferred_ = selected_ids_.isEmpty();
    if (selection_deferred_)
        return;
    QList<QByteArray> ids;
    if (!video_streams_.isEmpty())
        ids.append(video_streams_.constFirst().id.toUtf8());
    int audio = wanted_audio_ >= 0 ? wanted_audio_ : active_audio_;
    if (audio < 0)
        audio = SubtitleChoice::automatic_audio_track(audio_tracks());
    if (audio >= 0 && audio < audio_streams_.size())
        ids.append(audio_streams_.at(audio).id.toUtf8());
    if (subtitles_wanted_ && wanted_subtitle_ >= 0 && wanted_subtitle_ < subtitle_streams_.size()) {
        ids.append(subtitle_streams_.at(wanted_subtitle_).id.toUtf8());
    } else {
        // A text track playbin3 plays stays on, its cues unshown: taking it off makes decodebin3
        // tear its output down from a streaming thread that then waits for the text sink, which
        // holds its first cue until the pipeline plays (a deadlock while paused, and the
        // pipeline's end blocks on it too).
        for (const Stream &stream : subtitle_streams_) {
            if (!stream.track.image && selected_ids_.contains(stream.id)) {
                ids.append(stream.id.toUtf8());
                break;
            }
        }
    }
    QStringList wanted;
    for (const QByteArray &id : ids)
        wanted.append(QString::fromUtf8(id));
    std::sort(wanted.begin(), wanted.end());
    if (wanted == selected_ids_)
        return;
    if (ids.isEmpty())
        return;
    selection_pending_ = true;
    pipeline_->selection_sent = true;
    Pipeline *pipeline = pipeline_.get();
    pipeline->run("selecting streams", [pipeline, ids] {
        GList *list = nullptr;
        for (const QByteArray &id : ids)
            list = g_list_append(list, const_cast<char *>(id.constData()));
        gst_element_send_event(pipeline->playbin, gst_event_new_select_streams(list));
        g_list_free(list);
    });
}

bool GStreamerEngine::set_subtitle_offset(qint64 offset_ms) {
    subtitle_offset_ms_ = offset_ms;
    g_object_set(pipeline_->playbin, "text-offset", gint64(offset_ms * GST_MSECOND), nullptr);
    return true;
}

bool GStreamerEngine::set_deinterlace(Deinterlace mode) {
    deinterlace_ = mode;
    pipeline_->set_deinterlace(mode);
    return pipeline_->deinterlacer != nullptr;
}

bool GStreamerEngine::set_audio_offset(qint64 offset_ms) {
    audio_offset_ms_ = offset_ms;
    // playbin3 delays the picture for a positive offset: the sound comes later for a negative one.
    g_object_set(pipeline_->playbin, "av-offset", gint64(-offset_ms * GST_MSECOND), nullptr);
    return true;
}

void GStreamerEngine::show_cue(qint64 start_ms, qint64 end_ms, const QString &text) {
    if (!subtitles_wanted_ || active_subtitle_ < 0)
        return;
    EngineCue cue;
    cue.start_ms = start_ms + subtitle_offset_ms_;
    cue.end_ms = end_ms >= 0 ? end_ms + subtitle_offset_ms_ : -1;
    cue.text = text;
    // A track switch may hand over a cue again, or one that is over by the time it comes.
    if (cue_shown_ && cue.start_ms == current_cue_.start_ms && cue.text == current_cue_.text)
        return;
    if (cue.end_ms >= 0 && position() >= cue.end_ms)
        return;
    current_cue_ = cue;
    cue_shown_ = true;
    cue_end_timer_.stop();
    if (cue.end_ms >= 0 && state_ == State::Playing) {
        const qint64 left = qint64((cue.end_ms - cue.start_ms) / std::max(rate_, 0.01));
        cue_end_timer_.start(int(std::max<qint64>(left, 0)));
    }
    emit subtitle_cue_changed(cue);
}

bool GStreamerEngine::ass_track_chosen() const {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    if (index < 0 || index >= subtitle_streams_.size())
        return false;
    // Named by the caps ("ass", "ssa") or by GStreamer's codec tag ("SubStation Alpha").
    const QString codec = subtitle_streams_.at(index).track.codec.toLower();
    return codec == QLatin1String("ass") || codec == QLatin1String("ssa") ||
           codec.contains(QLatin1String("substation"));
}

void GStreamerEngine::start_ass_track(const QByteArray &header) {
    if (ass_track_chosen())
        emit ass_track_started(header);
}

void GStreamerEngine::take_ass_event(const QByteArray &packet, qint64 start_ms,
                                     qint64 duration_ms) {
    if (ass_track_chosen())
        emit ass_event(packet, start_ms, duration_ms);
}

void GStreamerEngine::take_ass_font(const QString &name, const QByteArray &data) {
    emit ass_font(name, data);
}

bool GStreamerEngine::set_secondary_subtitle_track(int index) {
    const bool usable =
        index >= 0 && index < subtitle_streams_.size() && !subtitle_streams_.at(index).track.image;
    const Pipeline::AssStream kept = pipeline_->set_secondary_stream(
        usable ? subtitle_streams_.at(index).id.toUtf8() : QByteArray());
    for (const Pipeline::AssEvent &event : kept.events)
        emit secondary_subtitle_event(event.packet, event.start_ms, event.duration_ms, kept.ass);
    return usable || index < 0;
}

void GStreamerEngine::take_secondary_event(const QByteArray &packet, qint64 start_ms,
                                           qint64 duration_ms, bool ass) {
    emit secondary_subtitle_event(packet, start_ms, duration_ms, ass);
}

void GStreamerEngine::clear_cue() {
    cue_end_timer_.stop();
    if (!cue_shown_)
        return;
    cue_shown_ = false;
    EngineCue empty;
    empty.start_ms = current_cue_.end_ms >= 0 ? current_cue_.end_ms : last_position_ms_;
    empty.end_ms = -1;
    current_cue_ = EngineCue();
    emit subtitle_cue_changed(empty);
}

void GStreamerEngine::handle_collection(void *data) {
    auto *collection = static_cast<GstStreamCollection *>(data);
    collection_.reset(gst_object_ref(collection), gst_object_unref);
    QList<Stream> video, audio, subtitles;
    const guint count = gst_stream_collection_get_size(collection);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_stream_collection_get_stream(collection, i);
        const GstStreamType type = gst_stream_get_stream_type(stream);
        Stream entry;
        entry.id = QString::fromUtf8(gst_stream_get_stream_id(stream));
        GstTagList *tags = gst_stream_get_tags(stream);
        GstCaps *caps = gst_stream_get_caps(stream);
        const GstStreamFlags flags = gst_stream_get_stream_flags(stream);
        entry.track.language = gst::tag_string(tags, GST_TAG_LANGUAGE_CODE);
        entry.track.title = gst::tag_string(tags, GST_TAG_TITLE);
        entry.track.codec = gst::codec_name(caps, tags);
        entry.track.is_default = flags & GST_STREAM_FLAG_SELECT;
        // GStreamer 1.22 carries no forced flag on its streams.
        if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps))
            entry.track.image = g_str_has_prefix(
                gst_structure_get_name(gst_caps_get_structure(caps, 0)), "subpicture/");
        if (tags)
            gst_tag_list_unref(tags);
        if (caps)
            gst_caps_unref(caps);
        if (type & GST_STREAM_TYPE_VIDEO) {
            video.append(entry);
        } else if (type & GST_STREAM_TYPE_AUDIO) {
            entry.track.kind = EngineTrack::Audio;
            audio.append(entry);
        } else if (type & GST_STREAM_TYPE_TEXT) {
            entry.track.kind = EngineTrack::Subtitle;
            subtitles.append(entry);
        }
    }
    auto same = [](const QList<Stream> &a, const QList<Stream> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].id != b[i].id || !(a[i].track == b[i].track))
                return false;
        }
        return true;
    };
    merge_header(audio, subtitles);
    const bool changed = !same(audio, audio_streams_) || !same(subtitles, subtitle_streams_) ||
                         !same(video, video_streams_);
    const bool first =
        subtitle_streams_.isEmpty() && audio_streams_.isEmpty() && video_streams_.isEmpty();
    video_streams_ = video;
    audio_streams_ = audio;
    subtitle_streams_ = subtitles;
    if (!changed)
        return;
    if (subtitles_wanted_ && wanted_subtitle_ >= subtitle_streams_.size()) {
        // A track chosen before the streams were known that the media does not have.
        subtitles_wanted_ = false;
        wanted_subtitle_ = -1;
        active_subtitle_ = -1;
        emit active_tracks_changed();
    }
    if (first && subtitles_wanted_)
        apply_subtitle_choice();
    else if (prerolled_)
        send_stream_selection();
    // The pipeline starts the audio track the player's rule picks (Pipeline::on_select_stream):
    // known before GStreamer confirms it.
    if (active_audio_ < 0 && !audio_streams_.isEmpty()) {
        active_audio_ = SubtitleChoice::automatic_audio_track(audio_tracks());
        emit tracks_changed();
        emit active_tracks_changed();
        return;
    }
    emit tracks_changed();
}

void GStreamerEngine::handle_selected(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    int audio = -1, subtitle = -1;
    bool video = false;
    selected_ids_.clear();
    const guint count = gst_message_streams_selected_get_size(message);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_message_streams_selected_get_stream(message, i);
        if (!stream)
            continue;
        const QString id = QString::fromUtf8(gst_stream_get_stream_id(stream));
        selected_ids_.append(id);
        for (qsizetype a = 0; a < audio_streams_.size(); ++a) {
            if (audio_streams_[a].id == id)
                audio = int(a);
        }
        for (qsizetype s = 0; s < subtitle_streams_.size(); ++s) {
            if (subtitle_streams_[s].id == id)
                subtitle = int(s);
        }
        if (gst_stream_get_stream_type(stream) & GST_STREAM_TYPE_VIDEO)
            video = true;
        gst_object_unref(stream);
    }
    std::sort(selected_ids_.begin(), selected_ids_.end());
    // A text track left on while subtitles are off is not shown.
    if (!subtitles_wanted_)
        subtitle = -1;
    set_has_video(video);
    if (selection_deferred_)
        send_stream_selection();
    if (selection_pending_) {
        // An earlier selection, still on its way: the chosen one is reported already.
        const int wanted_subtitle = subtitles_wanted_ ? wanted_subtitle_ : -1;
        if ((wanted_audio_ >= 0 && audio != wanted_audio_) || subtitle != wanted_subtitle)
            return;
        selection_pending_ = false;
    }
    if (audio != active_audio_ || subtitle != active_subtitle_) {
        active_audio_ = audio;
        active_subtitle_ = subtitle;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::handle_toc(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    GstToc *toc = nullptr;
    gboolean updated = FALSE;
    gst_message_parse_toc(message, &toc, &updated);
    if (!toc)
        return;
    QList<EngineChapter> chapters;
    // Editions hold the chapters; a chapter's own sub-chapters are not listed.
    std::function<void(GList *)> collect = [&](GList *entries) {
        for (GList *item = entries; item; item = item->next) {
            auto *entry = static_cast<GstTocEntry *>(item->data);
            if (gst_toc_entry_get_entry_type(entry) == GST_TOC_ENTRY_TYPE_CHAPTER) {
                gint64 start = 0, stop = 0;
                EngineChapter chapter;
                if (gst_toc_entry_get_start_stop_times(entry, &start, &stop) && start >= 0)
                    chapter.start_ms = start / GST_MSECOND;
                chapter.title = gst::tag_string(gst_toc_entry_get_tags(entry), GST_TAG_TITLE);
                chapters.append(chapter);
            } else {
                collect(gst_toc_entry_get_sub_entries(entry));
            }
        }
    };
    collect(gst_toc_get_entries(toc));
    gst_toc_unref(toc);
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const EngineChapter &a, const EngineChapter &b) { return a.start_ms < b.start_ms; });
    if (chapters != chapters_) {
        chapters_ = chapters;
        emit chapters_changed();
    }
}

EngineStreamInfo GStreamerEngine::stream_info() const {
    EngineStreamInfo info;
    auto *collection = static_cast<GstStreamCollection *>(collection_.get());
    if (!collection)
        return info;
    // The audio stream that plays, else the first one.
    const QString audio_id = active_audio_ >= 0 && active_audio_ < audio_streams_.size()
                                 ? audio_streams_.at(active_audio_).id
                                 : QString();
    bool have_video = false, have_audio = false;
    const guint count = gst_stream_collection_get_size(collection);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_stream_collection_get_stream(collection, i);
        const GstStreamType type = gst_stream_get_stream_type(stream);
        const bool video = (type & GST_STREAM_TYPE_VIDEO) && !have_video;
        const bool audio =
            (type & GST_STREAM_TYPE_AUDIO) &&
            (audio_id.isEmpty() ? !have_audio : audio_id == gst_stream_get_stream_id(stream));
        if (!video && !audio)
            continue;
        GstCaps *caps = gst_stream_get_caps(stream);
        GstTagList *tags = gst_stream_get_tags(stream);
        if (video) {
            gst::describe_video_stream(caps, tags, info);
            have_video = true;
        } else {
            gst::describe_audio_stream(caps, tags, info);
            have_audio = true;
        }
        if (tags)
            gst_tag_list_unref(tags);
        if (caps)
            gst_caps_unref(caps);
    }
    return info;
}

void GStreamerEngine::handle_tags(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    GstTagList *tags = nullptr;
    gst_message_parse_tag(message, &tags);
    if (!tags)
        return;
    bool changed = false;
    // Most audio files tag their one stream (FLAC, Vorbis, Opus): without a picture, the tags of
    // the stream are the media's, below what the container says of itself.
    const bool global = gst_tag_list_get_scope(tags) == GST_TAG_SCOPE_GLOBAL;
    if (global || video_streams_.isEmpty()) {
        const int count = gst_tag_list_n_tags(tags);
        for (int i = 0; i < count; ++i) {
            const gchar *name = gst_tag_list_nth_tag_name(tags, guint(i));
            const GValue *value = gst_tag_list_get_value_index(tags, name, 0);
            if (!value)
                continue;
            const QVariant variant = gst::to_variant(value);
            const QString key = QString::fromUtf8(name).toLower();
            if (!variant.isValid() || tags_.value(key) == variant)
                continue;
            if (!global && global_tags_.contains(key))
                continue;
            if (global)
                global_tags_.insert(key);
            tags_.insert(key, variant);
            changed = true;
        }
        // The cover, as its encoded bytes.
        const QByteArray cover = gst::cover_picture(tags);
        if (!cover.isEmpty() && tags_.value(QStringLiteral("image")) != cover) {
            tags_.insert(QStringLiteral("image"), cover);
            changed = true;
        }
    }
    gst_tag_list_unref(tags);
    const QVariant track_gain = tags_.value(QStringLiteral("replaygain-track-gain"));
    if (track_gain.isValid())
        pipeline_->set_replay_gain(track_gain.toDouble());
    if (changed)
        emit tags_changed();
}

} // namespace nuvra
