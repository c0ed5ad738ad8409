#pragma once

#include "engine/header_reader.h"
#include "engine/media_engine.h"
#include "media/container_tracks.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

class QAudioOutput;

namespace nuvra {

// Qt Multimedia's QMediaPlayer behind the engine interface: the engine of the platforms where
// GStreamer is not shipped, and a second engine to compare with elsewhere.
//
// What it cannot do: move subtitles or sound against the picture, step frames,
// show image subtitles (Qt drops those streams). Qt reports a track's language only for
// three-letter codes, so the languages, titles and "forced" marks also come from the file's own
// header, read on a worker thread after each open.
class QtMediaEngine : public MediaEngine {
    Q_OBJECT

public:
    explicit QtMediaEngine(QObject *parent = nullptr);
    ~QtMediaEngine() override;

    QString name() const override;
    void set_video_sink(QVideoSink *sink) override;
    EngineVideoShape video_shape() const override { return video_shape_; }
    std::function<QImage()> frame_grabber() const override;
    void open(const QUrl &url) override;
    QUrl source() const override;
    void play() override;
    void pause() override;
    void stop() override;
    State state() const override;
    Status status() const override;
    qint64 duration() const override;
    qint64 position() const override;
    bool is_seekable() const override;
    bool has_video() const override;
    void seek(qint64 position_ms, SeekMode mode = SeekMode::Accurate) override;
    bool step_frame(bool forward) override;
    double rate() const override;
    void set_rate(double rate) override;
    float volume() const override;
    void set_volume(float volume) override;
    bool is_muted() const override;
    void set_muted(bool muted) override;
    QList<EngineTrack> audio_tracks() const override;
    QList<EngineTrack> subtitle_tracks() const override;
    int active_audio_track() const override;
    int active_subtitle_track() const override;
    void set_active_audio_track(int index) override;
    void set_active_subtitle_track(int index) override;
    bool set_subtitle_offset(qint64 offset_ms) override;
    bool set_audio_offset(qint64 offset_ms) override;
    bool set_deinterlace(Deinterlace mode) override;
    QList<EngineChapter> chapters() const override;
    QVariantMap tags() const override;
    EngineStreamInfo stream_info() const override;

private:
    // The state as the engine shows it, reported when it changed.
    void report_state();
    void report_error(QMediaPlayer::Error error, const QString &reason);
    void fail(QMediaPlayer::Error error, const QString &reason);
    void start_pending_subtitle_track();
    void start_default_audio_track();
    void switch_audio_track(int index);
    void engine_subtitle_text(const QString &text);

    QMediaPlayer *player_ = nullptr;
    QAudioOutput *audio_ = nullptr;
    // The engine draws into a sink of its own, whose frames go on to the window's sink: the
    // subtitle text Qt hands this sink never reaches the video widget, which would draw it over
    // the picture, and the window's sink can change its drawing without the engine's pipeline
    // falling out of step with it.
    QVideoSink *own_sink_ = nullptr;
    // Qt 6.4's frames carry no pixel shape: they are taken as square.
    EngineVideoShape video_shape_;
    QPointer<QVideoSink> target_sink_;

    // The header of the open file, read on a worker of its own pool (waited for on destruction).
    HeaderReader header_reader_;
    quint64 open_generation_ = 0;
    // The open media failed and was reported: it shows as stopped and invalid until the next
    // open().
    bool failed_ = false;
    // The media before this one failed: its pipeline may still report errors. An error is held
    // back until this media plays or Qt finds it invalid.
    bool after_failure_ = false;
    bool holding_error_ = false;
    QMediaPlayer::Error held_error_ = QMediaPlayer::NoError;
    QString held_reason_;
    QTimer held_error_timer_;
    // Opened once more after Qt gave up on it for the late report of the media before; the
    // state and status Qt goes through meanwhile are not shown.
    bool retried_ = false;
    bool retrying_ = false;
    State reported_state_ = State::Stopped;
    // Paused by a seek while stopped so that the picture at the new place shows; the engine still
    // shows itself stopped.
    bool showing_stopped_ = false;
    int active_tracks_reports_ = 0;
    QList<ContainerTrack> headers_;
    QList<EngineChapter> chapters_; // from the file's header

    // A subtitle track chosen before the file has started to play is taken but never shows any
    // text: the choice waits for the first position report.
    int pending_subtitle_track_ = -1;
    // The audio track was chosen, by the user or by the file's default flag, for this media.
    bool audio_chosen_ = false;
    bool subtitles_on_ = false;
};

} // namespace nuvra
