// A-B loop: L sets A, a second L sets B and the loop runs, a third L clears it. The seek bar shows
// the two points; the loop ends with the media file.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "media/ab_loop.h"
#include "widgets/clickable_slider.h"
#include "widgets/seek_bar_marks.h"

namespace {

// B is kept this far from the end, so that the loop turns before the media ends.
constexpr qint64 end_margin_ms = 250;

} // namespace

void MediaPlayer::setup_ab_loop() {
    ab_loop = std::make_unique<nuvra::AbLoop>();
    loop_marks = new SeekBarMarks(progress_slider);
    connect(session_->engine(), &nuvra::MediaEngine::position_changed, this,
            &MediaPlayer::follow_ab_loop);
    // A new media file (or none) ends the loop.
    connect(session_->engine(), &nuvra::MediaEngine::status_changed, this,
            [this](nuvra::MediaEngine::Status status) {
                if (status == nuvra::MediaEngine::Status::Loading ||
                    status == nuvra::MediaEngine::Status::NoMedia)
                    clear_ab_loop();
            });
}

void MediaPlayer::press_ab_loop() {
    const qint64 duration = session_->duration();
    if (session_->current().isEmpty() || duration <= 0)
        return; // nothing to loop in, or a live stream
    qint64 position = session_->position();
    if (ab_loop->has_a())
        position = qMin(position, qMax<qint64>(0, duration - end_margin_ms));
    switch (ab_loop->press(position)) {
    case nuvra::AbLoop::Step::ASet:
        show_temporary_message(ui_text("ab_loop_a").arg(format_time(ab_loop->a())));
        break;
    case nuvra::AbLoop::Step::Running:
        show_temporary_message(
            ui_text("ab_loop_b").arg(format_time(ab_loop->a()), format_time(ab_loop->b())));
        follow_ab_loop(session_->position());
        break;
    case nuvra::AbLoop::Step::Cleared:
        show_temporary_message(ui_text("ab_loop_off"));
        break;
    case nuvra::AbLoop::Step::Ignored:
        break;
    }
    update_ab_loop_marks();
}

void MediaPlayer::clear_ab_loop() {
    if (!ab_loop || (!ab_loop->has_a() && !ab_loop->is_running()))
        return;
    ab_loop->clear();
    update_ab_loop_marks();
}

void MediaPlayer::follow_ab_loop(qint64 position) {
    const qint64 target = ab_loop->jump_target(position);
    if (target >= 0)
        session_->seek(target, nuvra::MediaEngine::SeekMode::Accurate);
}

void MediaPlayer::update_ab_loop_marks() {
    QList<qint64> marks;
    if (ab_loop->has_a())
        marks.append(ab_loop->a());
    if (ab_loop->is_running())
        marks.append(ab_loop->b());
    loop_marks->set_marks(marks);
}

const nuvra::AbLoop &MediaPlayer::ab_loop_state() const {
    return *ab_loop;
}

SeekBarMarks *MediaPlayer::ab_loop_marks() const {
    return loop_marks;
}
