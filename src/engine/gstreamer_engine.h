#pragma once

#include "engine/media_engine.h"
#include "media/container_tracks.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <vector>

namespace nuvra {

// The engine on GStreamer's playbin3, used directly: video frames through an appsink into the
// window's QVideoSink, text subtitles through an appsink of their own on the playback clock (image
// subtitle tracks are listed and can be chosen, not yet drawn), the sound to the desktop's sound
// server.
// GStreamer's threads never call into the window: everything they report is handed to the GUI
// thread by queued calls, and the GUI thread never waits for them. What may wait for the disk or
// the network (opening the file, state changes, seeks, the file's header) runs on the pipeline's
// own thread.
class GStreamerEngine : public MediaEngine {
    Q_OBJECT

public:
    explicit GStreamerEngine(QObject *parent = nullptr);
    ~GStreamerEngine() override;

    QString name() const override { return QStringLiteral("gstreamer"); }
    void set_video_sink(QVideoSink *sink) override;
    void set_video_output_size(const QSize &size) override;
    EngineVideoShape video_shape() const override { return video_shape_; }
    std::function<QImage()> frame_grabber() const override;

    void open(const QUrl &url) override;
    QUrl source() const override { return source_; }

    void play() override;
    void pause() override;
    void stop() override;

    State state() const override { return state_; }
    Status status() const override { return status_; }
    qint64 duration() const override { return duration_ms_; }
    qint64 position() const override;
    bool is_seekable() const override { return seekable_; }
    bool has_video() const override { return has_video_; }
    void seek(qint64 position_ms, SeekMode mode = SeekMode::Accurate) override;
    bool step_frame(bool forward) override;

    double rate() const override { return rate_; }
    void set_rate(double rate) override;
    float volume() const override { return volume_; }
    void set_volume(float volume) override;
    bool is_muted() const override { return muted_; }
    void set_muted(bool muted) override;

    QList<EngineTrack> audio_tracks() const override;
    QList<EngineTrack> subtitle_tracks() const override;
    int active_audio_track() const override { return active_audio_; }
    int active_subtitle_track() const override { return active_subtitle_; }
    void set_active_audio_track(int index) override;
    void set_active_subtitle_track(int index) override;
    // Any text track of a Matroska file, taken raw from the demuxer.
    bool can_show_secondary_subtitles() const override { return true; }
    bool set_secondary_subtitle_track(int index) override;

    bool set_subtitle_offset(qint64 offset_ms) override;
    bool set_audio_offset(qint64 offset_ms) override;
    bool set_deinterlace(Deinterlace mode) override;

    QList<EngineChapter> chapters() const override { return chapters_; }

    bool set_equalizer(const Equalizer &equalizer) override;
    bool set_volume_levelling(bool on) override;
    bool set_picture_adjustments(const PictureAdjustments &adjustments) override;
    float max_volume() const override;
    QVariantMap tags() const override { return tags_; }
    EngineStreamInfo stream_info() const override;
    bool set_next_source(const QUrl &url) override;

    // GStreamer's side: the pipeline, its sinks and what its threads hand over
    // (gstreamer_engine.cpp).
    struct Pipeline;

private:
    friend struct Pipeline;

    // What one stream of the media collection is, with GStreamer's id for it.
    struct Stream {
        QString id;
        EngineTrack track;
    };

    // Runs on the GUI thread for every bus message of the current media.
    void handle_message(void *message);
    void handle_error(void *message);
    // Looks for MPEG audio behind the bytes GStreamer could not tell the type of (called for
    // those only); true while it looks (the error is reported only if none is found).
    bool look_behind_noise(Error kind, const QString &reason);
    void handle_collection(void *collection);
    void handle_selected(void *message);
    void handle_toc(void *message);
    void handle_tags(void *message);
    // `seek` is the number of the last seek the pipeline had made when the answer was posted.
    void handle_async_done(int seek);
    // The first preroll is done and the duration known: the media is loaded.
    void finish_loading();
    // A frame or sound reached its sink for the first time since the media was opened.
    void handle_first_data();
    // The state is Playing, or will be once a frame or sound comes.
    bool playing_wanted() const;
    void handle_buffering(int percent);
    void show_latest_frame();
    void show_cue(qint64 start_ms, qint64 end_ms, const QString &text);
    void clear_cue();
    // A raw ASS/SSA track's header, events and the media's fonts (gstreamer_pipeline.cpp).
    void start_ass_track(const QByteArray &header);
    void take_ass_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    void take_ass_font(const QString &name, const QByteArray &data);
    // Whether the chosen subtitle track is ASS/SSA, handed over raw rather than as cues.
    bool ass_track_chosen() const;
    // A packet of the secondary subtitle's stream (gstreamer_pipeline.cpp).
    void take_secondary_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms,
                              bool ass);
    // A chosen image track's start, packets and breaks, handed over undecoded
    // (gstreamer_pipeline.cpp).
    bool image_track_chosen() const;
    // Hands the chosen image track over from what the demuxer gave of it so far.
    void start_chosen_image_track();
    void start_image_track(const QByteArray &stream_id, const QString &codec,
                           const QByteArray &codec_data);
    void take_image_packet(const QByteArray &stream_id, const QByteArray &packet, qint64 start_ms,
                           qint64 duration_ms);
    // `seqnum` is that of the seek that flushed the stream.
    void break_image_packets(const QByteArray &stream_id, qint64 known_until_ms, quint32 seqnum);
    // The image track handed over now (its stream id), empty when none.
    QByteArray image_stream_started_;
    struct ImagePacket {
        QByteArray packet;
        qint64 start_ms = 0;
        qint64 duration_ms = -1;
    };
    // The demuxer that plays drops every packet that starts before a seek target, the picture on
    // screen there too: at each seek the packets before the target are read back from the file
    // with a demuxer of their own, on a worker, and the track's packets after the seek are held
    // until they are in, so that they go to the window in the order of the file.
    static QList<ImagePacket> read_image_packets(const QString &path, const QByteArray &stream_id,
                                                 qint64 from_ms, qint64 to_ms);
    // Called with each seek sent: its break at once, then the read back.
    void break_image_packets_for_seek(qint64 target_ms, quint32 seqnum);
    void release_image_packets();
    struct ImageSeek {
        quint64 count = 0; // of seeks, so that what a worker reads for an older one is dropped
        quint32 seqnum = 0;
        qint64 target_ms = 0;
        bool flush_awaited = false;
        bool holding = false;
        bool read_done = false;
        QList<ImagePacket> read;
        QList<ImagePacket> before_flush;
        QList<ImagePacket> held;
    };
    ImageSeek image_seek_;
    // What a seek still holds or reads goes (a new media or track).
    void drop_image_seek();

    void set_status(Status status);
    void set_state(State state);
    void set_duration(qint64 duration_ms);
    void set_seekable(bool seekable);
    void set_has_video(bool has_video);
    void set_video_shape(const EngineVideoShape &shape);
    // Asked on the pipeline's thread (the answer may come from the source), taken on this one.
    void query_duration_and_seeking();
    void take_duration_and_seeking(qint64 duration_ms, int seekable);
    // Sends the seek to the pipeline: the pending position and the rate.
    void send_seek(qint64 position_ms, SeekMode mode);
    void send_stream_selection();
    // Attaches the sink the chosen subtitle track needs and selects it, once the media's streams
    // are known.
    void apply_subtitle_choice();
    // The file's own header, read on a worker: what GStreamer's streams do not carry (the forced
    // mark) is taken from it.
    void header_read(const QList<ContainerTrack> &tracks);
    // Fills the streams from the header when it describes as many tracks of a kind; true when a
    // track changed.
    bool merge_header(QList<Stream> &audio, QList<Stream> &subtitles) const;
    void update_position_timer();
    void emit_position();
    void reset_media_state();
    // Replaces the pipeline by a new one with the same settings; the old one stops on its own
    // thread.
    void rebuild_pipeline();
    // Joins the threads of the pipelines that have stopped.
    void join_stopped();

    std::unique_ptr<Pipeline> pipeline_;
    // Pipelines of earlier media, stopping on their own threads; joined once they are gone, and
    // waited for (for a bounded time) when the engine goes.
    std::vector<std::unique_ptr<Pipeline>> retiring_;
    QPointer<QVideoSink> video_sink_;
    QSize video_output_size_;
    EngineVideoShape video_shape_;
    // Rescales the paused picture when the output size changes; waited for on destruction.
    QThreadPool rescale_pool_;
    QTimer position_timer_;
    // Ends the cue on show at its end time (on the GUI thread, stopped while paused).
    QTimer cue_end_timer_;
    void start_loading();
    // The sound output went away while the media played: the position it had, -1 otherwise. The
    // next play() opens the media again there.
    qint64 sound_lost_at_ms_ = -1;
    // Where the media's audio starts when GStreamer cannot see it from the file's start; -1 to
    // read the file from its start. Looked for once a media.
    qint64 skip_to_byte_ = -1;
    bool noise_looked_at_ = false;
    quint64 noise_scan_ = 0;
    QThreadPool scan_pool_;
    void reopen_after_sound_loss();
    // A local file's pipeline that shows no sign of getting on (no byte read, no message, no
    // buffer) for a while gives up with an error; a slow file that keeps reading never does.
    QTimer progress_timer_;
    quint64 last_activity_ = 0;
    QElapsedTimer since_activity_;
    void check_progress();
    bool needs_progress() const;
    // Reports the failure of the media as a bus error would.
    void fail(Error kind, const QString &reason);

    QUrl source_;
    State state_ = State::Stopped;
    Status status_ = Status::NoMedia;
    qint64 duration_ms_ = 0;
    qint64 last_position_ms_ = 0;
    bool seekable_ = false;
    bool has_video_ = false;
    bool prerolled_ = false;
    // Prerolled, its duration asked for: loaded once it is known.
    bool preroll_answer_pending_ = false;
    // Play was asked for before a frame or sound came: the state says Playing once one has.
    bool play_requested_ = false;
    bool data_came_ = false;
    // Paused after a frame step: the position is that of the frame on show.
    bool stepped_ = false;
    bool errored_ = false;
    bool buffering_ = false;
    // A seek asked for before the media was loaded, or not yet done.
    qint64 pending_seek_ms_ = -1;
    SeekMode pending_seek_mode_ = SeekMode::Accurate;
    bool seeking_ = false;
    int seeks_sent_ = 0;
    qint64 seek_target_ms_ = 0;

    double rate_ = 1.0;
    float volume_ = 1.0f;
    bool muted_ = false;
    qint64 subtitle_offset_ms_ = 0;
    qint64 audio_offset_ms_ = 0;
    Deinterlace deinterlace_ = Deinterlace::Auto;
    qint64 frame_duration_ms_ = 40;
    Equalizer equalizer_;
    bool levelling_ = false;
    PictureAdjustments picture_;
    // Hands the effects to a new pipeline.
    void apply_effects();

    QList<Stream> video_streams_;
    QList<Stream> audio_streams_;
    QList<Stream> subtitle_streams_;
    int active_audio_ = -1;
    int active_subtitle_ = -1;
    // What the user chose, applied to each media collection; -1 for the media's own default.
    int wanted_audio_ = -1;
    bool subtitles_wanted_ = false;
    // A chosen selection GStreamer has not confirmed yet.
    bool selection_pending_ = false;
    // The ids of the streams GStreamer plays, sorted.
    QStringList selected_ids_;
    // A choice held back until GStreamer reports what it plays.
    bool selection_deferred_ = false;
    int wanted_subtitle_ = -1;

    // Gapless playback (gstreamer_gapless.cpp): playbin3 is given the next media while the open
    // one plays (its "about-to-finish") and goes on to it in the same pipeline.
    // What a local media is made of, as far as following another one without a stop goes.
    struct SourceFormat {
        bool known = false; // false when it could not be looked at
        bool audio_only = false;
        int rate = 0;
        int channels = 0;
    };
    // What the player said follows the open media; whether it said it since the media changed,
    // and whether it ever gives one (the pipeline then waits for its word at the end of a media).
    QUrl next_source_;
    bool next_told_ = false;
    bool player_gives_next_ = false;
    // The next media playbin3 was given, not heard yet; what the pipeline reports of it
    // meanwhile waits here (bus messages) until it starts.
    QUrl queued_source_;
    std::vector<std::shared_ptr<void>> held_messages_;
    // The stream group of the media now heard, once the pipeline has said it.
    unsigned group_id_ = 0;
    bool group_known_ = false;
    QHash<QUrl, SourceFormat> formats_;
    // Raised when the media changes: a look not done by then is not needed any more.
    std::atomic<quint64> format_checks_{0};
    // One look at a time, beside the pipeline (a playlist of films asks for none).
    QThreadPool format_pool_;
    // Tells the pipeline what follows the open media, once the formats of both are known.
    void offer_next_source();
    void look_at_format(const QUrl &url);
    void decide_next_source();
    static SourceFormat read_source_format(const QUrl &url);
    // The pipeline handed `url` to playbin3 (posted from its "about-to-finish").
    void next_queued(const QUrl &url);
    // A bus message that belongs to the queued media, kept until it starts; true when kept.
    bool hold_for_queued(void *message);
    void handle_stream_start(void *message);
    // The queued media is heard now: it is the open media, with its own state.
    void start_queued_media();
    // Opens the media again where it is, in a pipeline of its own (playbin3 seeks in the queued
    // media once it has one).
    void reload_at(qint64 position_ms, SeekMode mode);
    void forget_next_source();
    // Whether `url` may be followed by another media without a stop: a local media of one sound
    // stream (its source then splits it, see Pipeline::source_splits).
    bool may_follow_gaplessly(const QUrl &url) const;

    QList<EngineChapter> chapters_;
    QVariantMap tags_;
    // The names of the tags the media gave for itself as a whole, which its streams' tags do not
    // replace.
    QSet<QString> global_tags_;
    // The latest stream collection of the media (a GstStreamCollection): its streams' caps and
    // tags grow while the media plays, so the media information reads them when asked.
    std::shared_ptr<void> collection_;

    // The header of the open file, read on the pipeline's thread once the pipeline has started.
    QList<ContainerTrack> headers_;

    EngineCue current_cue_;
    bool cue_shown_ = false;
};

} // namespace nuvra
