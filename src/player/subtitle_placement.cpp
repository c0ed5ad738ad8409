// Where text subtitles are and how large: in the band below the picture or over the picture
// (the setting), moved up and down and sized while watching (Ctrl+R, Shift+R, G, F, reset with
// Ctrl+Shift+R), told on screen and kept in the settings. And the secondary subtitle: View >
// "Secondary subtitle", a second subtitle file or track drawn at the top of the picture at the
// same time as the first, moved by the same delay, remembered for the file.

#include "player/media_player.h"

#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_placement.h"
#include "subtitles/subtitle_worker.h"
#include "subtitles/track_cues.h"
#include "widgets/styled_subtitles.h"
#include "widgets/text_over_picture.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <functional>

namespace {

using nuvra::SubtitleChoice;
using nuvra::SubtitlePlacement;

// Calls `follow` after every show and hide of the widget it watches.
class VisibilityWatcher : public QObject {
public:
    VisibilityWatcher(QWidget *watched, std::function<void()> follow)
        : QObject(watched), follow_(std::move(follow)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
            event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)
            follow_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> follow_;
};

} // namespace

void MediaPlayer::setup_subtitle_placement() {
    placement = SubtitlePlacement::from_settings(*app_settings);
    over_picture = std::make_unique<TextOverPicture>(styled_subtitles.get());
    band_watcher = new VisibilityWatcher(subtitle_container, [this] { follow_band_place(); });
    connect(subtitle_choice.get(), &SubtitleChoice::secondary_changed, this,
            [this] { apply_secondary_subtitle(); });
    connect(subtitle_choice.get(), &SubtitleChoice::active_changed, this,
            [this] { apply_secondary_subtitle(); });
    // An embedded secondary track comes from the engine ahead of its time; the tracks are known,
    // and a new media's stream chosen, once the engine lists them.
    connect(session_->engine(), &nuvra::MediaEngine::secondary_subtitle_event, this,
            [this](const QByteArray &packet, qint64 start_ms, qint64 duration_ms, bool ass) {
                secondary_cues.add(packet, start_ms, duration_ms, ass);
                update_secondary_position(session_->position());
            });
    connect(session_->engine(), &nuvra::MediaEngine::tracks_changed, this, [this] {
        if (SubtitleChoice::track_of(subtitle_choice->shown_secondary()) >= 0) {
            secondary_track = -1;
            apply_secondary_subtitle();
        }
    });

    apply_subtitle_placement();
}

const nuvra::SubtitlePlacement &MediaPlayer::subtitle_placement() const {
    return placement;
}

TextOverPicture *MediaPlayer::text_over_picture() const {
    return over_picture.get();
}

void MediaPlayer::move_subtitles_up() {
    change_subtitle_placement(&SubtitlePlacement::move_up);
}

void MediaPlayer::move_subtitles_down() {
    change_subtitle_placement(&SubtitlePlacement::move_down);
}

void MediaPlayer::larger_subtitles() {
    change_subtitle_placement(&SubtitlePlacement::grow);
}

void MediaPlayer::smaller_subtitles() {
    change_subtitle_placement(&SubtitlePlacement::shrink);
}

void MediaPlayer::reset_subtitle_placement() {
    placement.reset();
    placement.save(*app_settings);
    apply_subtitle_placement();
    show_temporary_message(ui_text("subtitle_placement_reset"));
}

void MediaPlayer::change_subtitle_placement(bool (SubtitlePlacement::*change)()) {
    const SubtitlePlacement before = placement;
    (placement.*change)();
    // At an end of its range a key still tells where things are.
    if (placement.place() != before.place())
        show_temporary_message(ui_text("subtitle_place") + QLatin1Char(' ') +
                               ui_text(placement.over_picture() ? "subtitles_over_picture"
                                                                : "subtitles_below_picture"));
    else if (placement.scale() != before.scale() || change == &SubtitlePlacement::grow ||
             change == &SubtitlePlacement::shrink)
        show_temporary_message(
            ui_text("subtitle_size_message").arg(QString::number(placement.scale())));
    else
        show_temporary_message(
            ui_text("subtitle_position_message").arg(QString::number(placement.position())));
    if (placement == before)
        return;
    placement.save(*app_settings);
    apply_subtitle_placement();
}

void MediaPlayer::set_subtitle_place(SubtitlePlacement::Place place) {
    if (place == placement.place())
        return;
    placement.set_place(place);
    placement.save(*app_settings);
    apply_subtitle_placement();
}

void MediaPlayer::apply_subtitle_placement() {
    // The band's font follows the size; so does the text over the picture, and ASS scripts.
    apply_subtitle_settings();
    styled_subtitles->set_font_scale(placement.scale() / 100.0);
    over_picture->set_placement(placement);
    follow_band_place();
    // Back below the picture, the band takes its height for the cue on show again.
    if (!placement.over_picture())
        update_subtitle_display(QString(band_text));
}

void MediaPlayer::follow_band_place() {
    // Over the picture, the band stays in the layout as a strip of no height: whatever shows
    // or hides it still does, and its text is drawn over the picture instead.
    const bool over = placement.over_picture();
    if (over && subtitle_container->maximumHeight() != 0)
        subtitle_container->setFixedHeight(0);
    over_picture->set_first_on(over && band_in_use() && !subtitle_container->isHidden());
}

void MediaPlayer::apply_subtitle_look() {
    if (!over_picture)
        return;
    const nuvra::BandStyle style = subtitle_style();
    nuvra::CueLook look;
    look.font.setFamily(style.font_family);
    look.font.setPixelSize(style.font_size);
    look.font.setItalic(style.font_style.compare(QLatin1String("Italic"), Qt::CaseInsensitive) ==
                        0);
    look.font.setWeight(style.font_weight == QLatin1String("Bold")    ? QFont::Bold
                        : style.font_weight == QLatin1String("Light") ? QFont::Light
                                                                      : QFont::Normal);
    look.text = QColor(style.text_color);
    look.background = QColor(style.background_color);
    look.background.setAlpha(std::clamp(style.background_opacity * 255 / 100, 0, 255));
    over_picture->set_look(look);
}

// ---- The secondary subtitle ----

void MediaPlayer::choose_secondary_subtitle(const QString &choice) {
    const TrackChoice chosen = subtitle_choice->choose_secondary(choice);
    if (session_->options().remember_positions && !session_->current().isEmpty()) {
        TrackChoice kept = chosen;
        kept.audio_delay_ms = audio_delay.ms();
        track_choices->set_choice(session_->current(), kept);
    }
}

void MediaPlayer::apply_secondary_subtitle() {
    const QString shown = subtitle_choice->shown_secondary();
    const QString file = SubtitleChoice::file_of(shown);
    const int track =
        session_->engine()->can_show_secondary_subtitles() ? SubtitleChoice::track_of(shown) : -1;
    if ((secondary_worker && secondary_worker->subtitle_file() == file) ||
        (track >= 0 && track == secondary_track))
        return;
    if (secondary_worker) {
        secondary_worker->stop();
        secondary_worker.reset();
    }
    if (secondary_track >= 0 || track >= 0) {
        secondary_cues.clear();
        session_->engine()->set_secondary_subtitle_track(track);
    }
    // A track the engine does not list yet is asked for again once it lists the tracks.
    secondary_track =
        track >= 0 && track < session_->engine()->subtitle_tracks().size() ? track : -1;
    over_picture->set_secondary(QString());
    over_picture->set_secondary_on(!file.isEmpty() || track >= 0);
    if (track >= 0) {
        update_secondary_position(session_->position());
        return;
    }
    if (file.isEmpty() || refuse_special_file(file))
        return;
    auto worker = std::make_unique<SubtitleWorker>(file, subtitle_choice->encoding());
    connect(worker.get(), &SubtitleWorker::subtitle_updated, over_picture.get(),
            &TextOverPicture::set_secondary);
    connect(worker.get(), &SubtitleWorker::cues_published, this,
            [this] { update_secondary_position(session_->position()); });
    secondary_worker = std::move(worker);
    secondary_worker->start();
    update_secondary_position(session_->position());
}

void MediaPlayer::update_secondary_position(qint64 position) {
    const qint64 time = position - subtitle_choice->delay_ms();
    if (secondary_worker)
        secondary_worker->update_position(time);
    else if (secondary_track >= 0)
        over_picture->set_secondary(secondary_cues.text_at(time));
}

QMenu *MediaPlayer::add_secondary_subtitle_menu(QMenu *parent) {
    QMenu *menu = parent->addMenu(ui_text("secondary_subtitle"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill_secondary_subtitle_menu(menu); });
    fill_secondary_subtitle_menu(menu);
    return menu;
}

void MediaPlayer::fill_secondary_subtitle_menu(QMenu *menu) {
    menu->clear();
    for (QActionGroup *old : menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete old;
    auto *group = new QActionGroup(menu);
    const QString &secondary = subtitle_choice->secondary();
    const auto add_choice = [&](const QString &text, const QString &choice) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(choice);
        action->setChecked(secondary == choice);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, choice] { choose_secondary_subtitle(choice); });
        return action;
    };
    add_choice(ui_text("subtitles_off"), SubtitleChoice::off_choice());
    // The same entries as the Subtitle track submenu (an ASS script shows as its text, as mpv
    // shows a secondary one); what cannot be drawn as a second subtitle is listed but not
    // offered: an image track, and every embedded track on an engine that gives one at a time.
    const QList<nuvra::EngineTrack> tracks = session_->engine()->subtitle_tracks();
    for (const SubtitleMenuEntry &entry : subtitle_menu_entries()) {
        if (entry.choice.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = add_choice(entry.text, entry.choice);
        const QString file = SubtitleChoice::file_of(entry.choice);
        const int track = SubtitleChoice::track_of(entry.choice);
        action->setEnabled(!file.isEmpty() || (session_->engine()->can_show_secondary_subtitles() &&
                                               track < tracks.size() && !tracks[track].image));
    }
    connect(subtitle_choice.get(), &SubtitleChoice::secondary_changed, group,
            [group](const QString &choice) {
                for (QAction *action : group->actions())
                    action->setChecked(action->data() == choice);
            });
}
