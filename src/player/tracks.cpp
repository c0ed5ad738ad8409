// A film's languages: the Audio track and Subtitle track submenus, embedded subtitle text shown in
// the subtitle band, the subtitle delay keys, and the memory of the subtitle choice and delay of
// each file.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_worker.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

const QString off_choice = QStringLiteral("off");
const QString file_prefix = QStringLiteral("file:");
const QString track_prefix = QStringLiteral("track:");

constexpr qint64 delay_step_ms = 100;
// Ten minutes either way is far more than any film needs.
constexpr qint64 max_delay_ms = 600000;

int embedded_index(const QString &choice) {
    if (!choice.startsWith(track_prefix))
        return -1;
    bool ok = false;
    const int index = choice.mid(track_prefix.size()).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

// The name a track is listed under: its language and title, else `numbered` (its number).
QString track_name(const nuvra::EngineTrack &track, QLocale::Language ui_language,
                   const QString &numbered) {
    const QString name =
        track_display_name(language_from_tag(track.language), track.title, ui_language);
    return name.isEmpty() ? numbered : name;
}

} // namespace

void MediaPlayer::setup_tracks() {
    track_choices = std::make_unique<TrackChoiceStore>();
    connect(engine.get(), &nuvra::MediaEngine::tracks_changed, this, &MediaPlayer::tracks_changed);
    connect(engine.get(), &nuvra::MediaEngine::subtitle_cue_changed, this,
            &MediaPlayer::engine_subtitle_changed);
}

bool MediaPlayer::restore_track_choice(const QString &file_path) {
    sidecar_subtitles = find_sidecar_subtitles(file_path);
    active_subtitle = off_choice;
    forced_track_wanted = false;

    const TrackChoice stored =
        remember_positions ? track_choices->choice(file_path) : TrackChoice();
    chosen_subtitle = stored.subtitle;
    subtitle_delay_ms = stored.subtitle_delay_ms;
    if (chosen_subtitle.isEmpty())
        return false;
    // A remembered file that has gone since is no choice any more.
    if (chosen_subtitle.startsWith(file_prefix) &&
        !QFileInfo::exists(chosen_subtitle.mid(file_prefix.size()))) {
        chosen_subtitle.clear();
        return false;
    }
    apply_subtitle_choice(chosen_subtitle);
    return true;
}

void MediaPlayer::start_forced_embedded_track() {
    // The engine may list the tracks only once it has read the file: asked again then.
    forced_track_wanted = true;
    const QList<nuvra::EngineTrack> subtitles = engine->subtitle_tracks();
    for (qsizetype i = 0; i < subtitles.size(); ++i) {
        if (subtitles[i].forced && !subtitles[i].image) {
            forced_track_wanted = false;
            apply_subtitle_choice(track_prefix + QString::number(i));
            return;
        }
    }
}

void MediaPlayer::tracks_changed() {
    if (forced_track_wanted && active_subtitle == off_choice)
        start_forced_embedded_track();
    if (audio_track_menu)
        fill_audio_track_menu(audio_track_menu);
}

void MediaPlayer::choose_audio_track(int index) {
    engine->set_active_audio_track(index);
}

void MediaPlayer::choose_subtitle(const QString &choice) {
    forced_track_wanted = false;
    apply_subtitle_choice(choice);
    chosen_subtitle = active_subtitle;
    if (remember_positions && !current_media.isEmpty())
        track_choices->set_choice(current_media,
                                  {chosen_subtitle, subtitle_delay_ms, audio_delay_ms});
}

void MediaPlayer::apply_subtitle_choice(const QString &choice) {
    if (choice.startsWith(file_prefix)) {
        load_subtitle_file(choice.mid(file_prefix.size()));
        return;
    }
    stop_subtitle_worker();
    subtitle_label->setText(QString());
    const int index = embedded_index(choice);
    if (index < 0) {
        leave_embedded_subtitles();
        active_subtitle = off_choice;
        has_subtitles = false;
        subtitle_container->hide();
        update_subtitles_check_mark();
        return;
    }
    active_subtitle = choice;
    engine->set_active_subtitle_track(index);
    // Like a loaded file: the band shows at once, empty until the first text comes.
    has_subtitles = true;
    subtitles_manually_hidden = false;
    subtitle_container->show();
    update_subtitles_check_mark();
}

void MediaPlayer::leave_embedded_subtitles() {
    if (engine->active_subtitle_track() >= 0)
        engine->set_active_subtitle_track(-1);
}

void MediaPlayer::engine_subtitle_changed(const nuvra::EngineCue &cue) {
    if (embedded_index(active_subtitle) >= 0)
        update_subtitle_display(cue.text);
}

void MediaPlayer::subtitles_earlier() {
    change_subtitle_delay(subtitle_delay_ms - delay_step_ms);
}

void MediaPlayer::subtitles_later() {
    change_subtitle_delay(subtitle_delay_ms + delay_step_ms);
}

void MediaPlayer::reset_subtitle_delay() {
    change_subtitle_delay(0);
}

void MediaPlayer::change_subtitle_delay(qint64 delay_ms) {
    subtitle_delay_ms = std::clamp(delay_ms, -max_delay_ms, max_delay_ms);
    QString amount = QString::number(double(subtitle_delay_ms) / 1000.0, 'f', 1);
    if (subtitle_delay_ms > 0)
        amount.prepend(QLatin1Char('+'));
    show_temporary_message(ui_text("subtitle_delay").arg(amount));
    if (remember_positions && !current_media.isEmpty())
        track_choices->set_choice(current_media,
                                  {chosen_subtitle, subtitle_delay_ms, audio_delay_ms});
    // Shown at once, also while paused.
    update_subtitle_position(engine->position());
}

QMenu *MediaPlayer::add_audio_track_menu(QMenu *parent) {
    QMenu *menu = parent->addMenu(ui_text("audio_track"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill_audio_track_menu(menu); });
    fill_audio_track_menu(menu);
    return menu;
}

QMenu *MediaPlayer::add_subtitle_track_menu(QMenu *parent) {
    QMenu *menu = parent->addMenu(ui_text("subtitle_track"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill_subtitle_track_menu(menu); });
    fill_subtitle_track_menu(menu);
    return menu;
}

void MediaPlayer::fill_audio_track_menu(QMenu *menu) {
    menu->clear();
    const QList<nuvra::EngineTrack> tracks = engine->audio_tracks();
    const int active = engine->active_audio_track();
    for (int i = 0; i < int(tracks.size()); ++i) {
        QAction *action = menu->addAction(track_name(tracks[i], language_from_name(language),
                                                     ui_text("track_number").arg(i + 1)));
        action->setCheckable(true);
        action->setChecked(i == active);
        connect(action, &QAction::triggered, this, [this, i] { choose_audio_track(i); });
    }
    menu->menuAction()->setEnabled(tracks.size() >= 2);
}

void MediaPlayer::fill_subtitle_track_menu(QMenu *menu) {
    menu->clear();
    const auto add_choice = [this, menu](const QString &text, const QString &choice) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(active_subtitle == choice);
        connect(action, &QAction::triggered, this, [this, choice] { choose_subtitle(choice); });
    };
    const QLocale::Language ui_language = language_from_name(language);
    add_choice(ui_text("subtitles_off"), off_choice);

    // Files beside the media, named by their language.
    bool active_listed = active_subtitle == off_choice;
    if (!sidecar_subtitles.isEmpty())
        menu->addSeparator();
    for (const SidecarSubtitle &file : sidecar_subtitles) {
        const QString file_name = QFileInfo(file.path).fileName();
        QString name = language_display_name(file.language, ui_language);
        if (file.exact_name() || name.isEmpty())
            name = file_name;
        else if (std::count_if(sidecar_subtitles.begin(), sidecar_subtitles.end(),
                               [&file](const SidecarSubtitle &other) {
                                   return other.language == file.language &&
                                          other.forced == file.forced;
                               }) > 1)
            name += QStringLiteral(" (") + file_name + QLatin1Char(')');
        if (file.forced)
            name += QLatin1Char(' ') + ui_text("forced_subtitles");
        add_choice(name, file_prefix + file.path);
        active_listed = active_listed || active_subtitle == file_prefix + file.path;
    }
    // A file picked by hand from elsewhere.
    if (!active_listed && active_subtitle.startsWith(file_prefix))
        add_choice(QFileInfo(active_subtitle.mid(file_prefix.size())).fileName(), active_subtitle);

    // Tracks inside the media, text and image alike.
    const QList<nuvra::EngineTrack> tracks = engine->subtitle_tracks();
    if (!tracks.isEmpty())
        menu->addSeparator();
    for (int i = 0; i < int(tracks.size()); ++i) {
        QString name = track_name(tracks[i], ui_language, ui_text("track_number").arg(i + 1));
        if (tracks[i].forced)
            name += QLatin1Char(' ') + ui_text("forced_subtitles");
        add_choice(name, track_prefix + QString::number(i));
    }
}
