// Boxes that only tell something, and the error boxes they give way to; the notice that the data
// folder cannot be written.

#include "player/media_player.h"

#include "player/notice_boxes.h"
#include "storage/data_file.h"

#include <QTimer>

namespace {
// How long a notice waits for the file just started to play or fail.
constexpr int first_file_wait_ms = 3000;
} // namespace

void MediaPlayer::setup_notices() {
    notice_boxes = new NoticeBoxes(this);
    // Once a session, whichever store failed first; playback goes on.
    const auto tell = [this](const QString &folder) {
        show_notice(QMessageBox::Warning, ui_text("error_title"),
                    ui_text("data_not_saved").arg(folder));
    };
    // A file that plays has passed the point where it could fail at once.
    connect(session_->engine(), &nuvra::MediaEngine::position_changed, notice_boxes,
            [this](qint64 position) {
                if (position > 0)
                    notice_boxes->release();
            });
    nuvra::SaveProblems &problems = nuvra::SaveProblems::instance();
    connect(&problems, &nuvra::SaveProblems::first_failure, this,
            [tell](const QString &folder, const QString &) { tell(folder); });
    // A failure before this window existed (the data folder could not be made) is told once the
    // window is up.
    if (problems.has_failed())
        QTimer::singleShot(0, this, [tell, folder = problems.folder()] { tell(folder); });
}

void MediaPlayer::hold_notices_for_first_file() {
    notice_boxes->hold(first_file_wait_ms);
}

void MediaPlayer::show_notice(int icon, const QString &title, const QString &text) {
    notice_boxes->show(QMessageBox::Icon(icon), title, text);
}

void MediaPlayer::show_error_box(const QString &title, const QString &text,
                                 const QString &details) {
    notice_boxes->urgent_box_opening();
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setDetailedText(details);
    box.exec();
    notice_boxes->urgent_box_closed();
}
