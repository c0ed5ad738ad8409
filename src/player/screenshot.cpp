// Frame screenshot: the picture on screen at its own resolution, without the subtitle band, saved
// as a PNG in the user's Pictures folder.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "media/frame_screenshot.h"

#include <QAction>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <functional>
#include <memory>

void MediaPlayer::setup_screenshot() {
    connect(session_->engine(), &nuvra::MediaEngine::has_video_changed, this,
            &MediaPlayer::update_screenshot_actions);
    connect(session_->engine(), &nuvra::MediaEngine::status_changed, this,
            &MediaPlayer::update_screenshot_actions);
    update_screenshot_actions();
}

bool MediaPlayer::can_take_screenshot() const {
    return !session_->current().isEmpty() && session_->engine()->has_video();
}

void MediaPlayer::take_screenshot() {
    if (!can_take_screenshot())
        return;
    // The decoded frame on show, upright at its display size (not the one scaled for the
    // window); the band is a widget of its own and never part of it.
    const std::function<QImage()> grab = session_->engine()->frame_grabber();
    if (!grab) {
        show_temporary_message(ui_text("screenshot_failed").arg(ui_text("no_media")));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Converting a full-HD frame takes some 20 ms and encoding it as PNG 0.1 to 0.3 s: both are
    // done on a worker thread while the film plays on, and the message comes when the file is
    // written. The watcher goes with the window; a save under way still finishes its file.
    auto *watcher = new QFutureWatcher<nuvra::SavedScreenshot>(this);
    connect(watcher, &QFutureWatcher<nuvra::SavedScreenshot>::finished, this, [this, watcher] {
        const nuvra::SavedScreenshot saved = watcher->result();
        watcher->deleteLater();
        if (saved.ok)
            show_temporary_message(
                ui_text("screenshot_saved").arg(QFileInfo(saved.path).fileName()));
        else
            show_temporary_message(ui_text("screenshot_failed").arg(saved.error));
    });
    auto promise = std::make_shared<QPromise<nuvra::SavedScreenshot>>();
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, grab, folder, media = session_->current(), position = session_->position()] {
            promise->addResult(nuvra::save_screenshot(grab(), folder, media, position));
            promise->finish();
        });
}

void MediaPlayer::update_screenshot_actions() {
    const bool possible = can_take_screenshot();
    for (QAction *action : {screenshot_action, screenshot_menu_action.data()})
        if (action)
            action->setEnabled(possible);
}
