/*
 * Imitates playback by changing a few fields and emitting the matching signals. Commands such as
 * play and seek first add a line to the call record and then change the fields, while the report
 * functions leave the record alone. Both go through report_state and report_status, which drop a
 * repeated value, so listeners hear changes only.
 */
#include "fake_engine.h"

namespace nuvra::test {

QStringList FakeEngine::take() {
    QStringList taken;
    taken.swap(calls);
    return taken;
}

void FakeEngine::report_state(State state) {
    if (state_ == state)
        return;
    state_ = state;
    emit state_changed(state);
}

void FakeEngine::report_status(Status status) {
    if (status_ == status)
        return;
    status_ = status;
    emit status_changed(status);
}

void FakeEngine::report_loaded(qint64 duration_ms) {
    // Stored before either signal, so a slot that reads duration() or is_seekable() already gets
    // the new length.
    duration_ = duration_ms;
    emit duration_changed(duration_ms);
    report_status(Status::Loaded);
}

void FakeEngine::report_end() {
    position_ = duration_;
    report_state(State::Stopped);
    report_status(Status::EndOfMedia);
}

void FakeEngine::report_error(Error error, const QString &reason) {
    emit error_occurred(error, reason);
}

void FakeEngine::report_position(qint64 position_ms) {
    position_ = position_ms;
    emit position_changed(position_ms);
}

bool FakeEngine::set_next_source(const QUrl &url) {
    next_source = url;
    return true;
}

void FakeEngine::report_next_started() {
    // Only the source, length and position change here; state and status stay as they were, and
    // next_source keeps its value.
    source_ = next_source;
    duration_ = 0;
    position_ = 0;
    emit next_source_started(source_);
}

void FakeEngine::open(const QUrl &url) {
    calls << QStringLiteral("open ") + url.toString();
    source_ = url;
    // Cleared before the reports, so a slot run by them finds the new source with no length yet.
    duration_ = 0;
    position_ = 0;
    report_state(State::Stopped);
    report_status(url.isEmpty() ? Status::NoMedia : Status::Loading);
}

void FakeEngine::play() {
    calls << QStringLiteral("play");
    report_state(State::Playing);
}

void FakeEngine::pause() {
    calls << QStringLiteral("pause");
    report_state(State::Paused);
}

void FakeEngine::stop() {
    calls << QStringLiteral("stop");
    position_ = 0;
    report_state(State::Stopped);
}

void FakeEngine::seek(qint64 position_ms, SeekMode) {
    calls << QStringLiteral("seek %1").arg(position_ms);
    position_ = position_ms;
    emit position_changed(position_ms);
}

void FakeEngine::set_rate(double rate) {
    calls << QStringLiteral("rate %1").arg(rate);
    rate_ = rate;
}

void FakeEngine::set_volume(float volume) {
    calls << QStringLiteral("volume %1").arg(double(volume));
    volume_ = volume;
}

void FakeEngine::set_muted(bool muted) {
    calls << QStringLiteral("muted %1").arg(int(muted));
    muted_ = muted;
}

} // namespace nuvra::test
