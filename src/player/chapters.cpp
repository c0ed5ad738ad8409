// The chapters of a film: the Chapters submenu of the Playback menu and the context menu, Page Down
// and Page Up, the marks on the seek bar and the chapter's title in its time tip.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "media/time_format.h"
#include "widgets/clickable_slider.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// Seeks to `position`, a chapter's start (or the media's start before the first chapter), and
// names the chapter there.
void jump_to(MediaPlayer &window, qint64 position) {
    window.session().seek(position, nuvra::MediaEngine::SeekMode::Accurate);
    const int index = window.chapters.index_at(position);
    if (index >= 0)
        window.show_temporary_message(window.chapter_text(index));
}

} // namespace

void MediaPlayer::setup_chapters() {
    connect(session_->engine(), &nuvra::MediaEngine::chapters_changed, this,
            &MediaPlayer::chapters_changed);
    progress_slider->tip_detail = [this](qint64 position) {
        return chapters.title(chapters.index_at(position), ui_text("chapter_number"));
    };
}

void MediaPlayer::chapters_changed() {
    chapters = nuvra::ChapterList(session_->engine()->chapters());
    progress_slider->set_marks(chapters.starts());
    if (chapters_menu)
        fill_chapters_menu(chapters_menu);
}

QString MediaPlayer::chapter_text(int index) const {
    return chapters.title(index, ui_text("chapter_number")) + QStringLiteral(" \u2014 ") +
           nuvra::format_time(chapters.chapters().at(index).start_ms);
}

void MediaPlayer::seek_to_chapter(int index) {
    if (index >= 0 && index < chapters.size())
        jump_to(*this, chapters.chapters().at(index).start_ms);
}

void MediaPlayer::next_chapter() {
    if (const auto target = chapters.next_target(session_->position()))
        jump_to(*this, *target);
}

void MediaPlayer::previous_chapter() {
    if (const auto target = chapters.previous_target(session_->position()))
        jump_to(*this, *target);
}

QMenu *MediaPlayer::add_chapters_menu(QMenu *parent) {
    QMenu *menu = parent->addMenu(ui_text("chapters"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill_chapters_menu(menu); });
    fill_chapters_menu(menu);
    return menu;
}

void MediaPlayer::fill_chapters_menu(QMenu *menu) {
    menu->clear();
    // One check mark at a time, also before the menu is filled again.
    qDeleteAll(menu->findChildren<QActionGroup *>(QString(), Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(menu);
    const int current = chapters.index_at(session_->position());
    for (int i = 0; i < chapters.size(); ++i) {
        QAction *action = menu->addAction(chapter_text(i));
        action->setCheckable(true);
        action->setChecked(i == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { seek_to_chapter(i); });
    }
    menu->menuAction()->setEnabled(!chapters.isEmpty());
}
