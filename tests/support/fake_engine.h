#pragma once

#include "engine/media_engine.h"

#include <QStringList>

namespace nuvra::test {

// A media engine that plays nothing: it records what it is asked ("open <url>", "play", "pause",
// "stop", "seek <ms>", "rate <x>", "volume <x>", "muted <0|1>"), takes play, pause and stop at
// once (reporting the new state), and lets the test report what a real engine would: a state, a
// status, the end of the media, an error.
class FakeEngine : public MediaEngine {
    Q_OBJECT

public:
    using MediaEngine::MediaEngine;

    QStringList calls;
    // The calls since the last take(), which then starts a new record.
    QStringList take();

    // Reported as a real engine would report them.
    void report_state(State state);
    void report_status(Status status);
    // Loaded, with this length.
    void report_loaded(qint64 duration_ms = 1000);
    // The end of the media: stopped first, then the end, as the engines report it.
    void report_end();
    void report_error(Error error, const QString &reason = QStringLiteral("fake failure"));
    void report_position(qint64 position_ms);
    // What the player said follows the media (kept apart from `calls`), and the engine going on
    // to it without a stop.
    QUrl next_source;
    bool set_next_source(const QUrl &url) override;
    void report_next_started();

    QString name() const override { return QStringLiteral("fake"); }
    void set_video_sink(QVideoSink *) override {}
    void open(const QUrl &url) override;
    QUrl source() const override { return source_; }
    void play() override;
    void pause() override;
    void stop() override;
    State state() const override { return state_; }
    Status status() const override { return status_; }
    qint64 duration() const override { return duration_; }
    qint64 position() const override { return position_; }
    bool is_seekable() const override { return duration_ > 0; }
    bool has_video() const override { return false; }
    void seek(qint64 position_ms, SeekMode mode = SeekMode::Accurate) override;
    bool step_frame(bool) override { return false; }
    double rate() const override { return rate_; }
    void set_rate(double rate) override;
    float volume() const override { return volume_; }
    void set_volume(float volume) override;
    bool is_muted() const override { return muted_; }
    void set_muted(bool muted) override;
    QList<EngineTrack> audio_tracks() const override { return {}; }
    QList<EngineTrack> subtitle_tracks() const override { return {}; }
    int active_audio_track() const override { return -1; }
    int active_subtitle_track() const override { return -1; }
    void set_active_audio_track(int) override {}
    void set_active_subtitle_track(int) override {}
    bool set_subtitle_offset(qint64) override { return false; }
    bool set_audio_offset(qint64) override { return false; }
    bool set_deinterlace(Deinterlace) override { return false; }
    QList<EngineChapter> chapters() const override { return {}; }
    QVariantMap tags() const override { return {}; }
    EngineStreamInfo stream_info() const override { return {}; }

private:
    QUrl source_;
    State state_ = State::Stopped;
    Status status_ = Status::NoMedia;
    qint64 duration_ = 0;
    qint64 position_ = 0;
    double rate_ = 1.0;
    float volume_ = 1.0f;
    bool muted_ = false;
};

} // namespace nuvra::test

namespace nuvra::test {

// The fake engine behind `engine`, for a window or a session made with one.
inline FakeEngine &fake(MediaEngine *engine) {
    return *static_cast<FakeEngine *>(engine);
}

} // namespace nuvra::test
