// A film's languages: the Audio track and Subtitle track submenus, embedded subtitle text shown in
// the subtitle band, the subtitle delay keys, and the memory of the subtitle choice and delay of
// each file.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_worker.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

using nuvra::SubtitleChoice;

// What the file keeps: its subtitle choice and delay, with the audio delay beside them.
TrackChoice with_audio_delay(TrackChoice choice, qint64 audio_delay_ms) {
    choice.audio_delay_ms = audio_delay_ms;
    return choice;
}

constexpr qint64 delay_step_ms = 100;

// The name a track is listed under: its language and title, else `numbered` (its number).
QString track_name(const nuvra::EngineTrack &track, QLocale::Language ui_language,
                   const QString &numbered) {
    const QString name =
        track_display_name(language_from_tag(track.language), track.title, ui_language);
    return name.isEmpty() ? numbered : name;
}

// A fresh group for the entries of a submenu that is filled again: one check mark among them,
// moved at once by a click.
QActionGroup *new_entry_group(QMenu *menu) {
    for (QActionGroup *old : menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete old;
    return new QActionGroup(menu);
}

// Checks the entry of `group` whose data is `value`, and no other.
void check_entry(QActionGroup *group, const QVariant &value) {
    for (QAction *action : group->actions())
        action->setChecked(action->data() == value);
}

} // namespace

void MediaPlayer::setup_tracks() {
    track_choices = std::make_unique<TrackChoiceStore>();
    subtitle_choice = std::make_unique<SubtitleChoice>();
    setup_styled_subtitles();
    setup_subtitle_placement();
    connect(session_->engine(), &nuvra::MediaEngine::tracks_changed, this,
            &MediaPlayer::tracks_changed);
    connect(session_->engine(), &nuvra::MediaEngine::subtitle_cue_changed, this,
            &MediaPlayer::engine_subtitle_changed);
}

bool MediaPlayer::restore_track_choice(const QString &file_path) {
    const QString remembered = subtitle_choice->start_media(
        find_sidecar_subtitles(file_path),
        session_->options().remember_positions ? track_choices->choice(file_path) : TrackChoice());
    // Embedded text cues are moved by the engine; a file's cues by update_subtitle_position.
    session_->engine()->set_subtitle_offset(subtitle_choice->delay_ms());
    if (remembered.isEmpty())
        return false;
    apply_subtitle_choice(remembered);
    return true;
}

void MediaPlayer::start_automatic_embedded_track() {
    // The engine may list the tracks, their flags and languages only once it has read the file:
    // asked again then.
    const QList<nuvra::EngineTrack> audio = session_->engine()->audio_tracks();
    const int playing = session_->engine()->active_audio_track();
    const int index = SubtitleChoice::automatic_subtitle_track(
        session_->engine()->subtitle_tracks(),
        playing >= 0 && playing < audio.size() ? audio[playing].language : QString(),
        language_from_name(language));
    subtitle_choice->set_wants_automatic_track(index < 0);
    if (index >= 0)
        apply_subtitle_choice(SubtitleChoice::track_choice(index));
}

void MediaPlayer::tracks_changed() {
    if (subtitle_choice->wants_automatic_track() &&
        subtitle_choice->active() == SubtitleChoice::off_choice())
        start_automatic_embedded_track();
    show_band_for_embedded_track();
    if (audio_track_menu)
        fill_audio_track_menu(audio_track_menu);
}

void MediaPlayer::show_band_for_embedded_track() {
    // Image subtitles are drawn over the picture by the engine: the band stays away. Whether a
    // track holds images may be known only once the engine lists the tracks.
    const int index = subtitle_choice->active_track();
    if (index < 0)
        return;
    const QList<nuvra::EngineTrack> tracks = session_->engine()->subtitle_tracks();
    const bool image = index < tracks.size() && tracks[index].image;
    has_subtitles = !image;
    if (image || !band_in_use()) {
        subtitle_container->hide();
    } else if (!subtitles_manually_hidden) {
        subtitle_container->show();
    }
}

void MediaPlayer::choose_audio_track(int index) {
    session_->engine()->set_active_audio_track(index);
}

void MediaPlayer::choose_subtitle(const QString &choice) {
    apply_subtitle_choice(choice);
    const TrackChoice chosen = subtitle_choice->choose_active();
    if (session_->options().remember_positions && !session_->current().isEmpty())
        track_choices->set_choice(session_->current(), with_audio_delay(chosen, audio_delay.ms()));
}

void MediaPlayer::apply_subtitle_choice(const QString &choice) {
    const QString file = SubtitleChoice::file_of(choice);
    if (!file.isEmpty()) {
        load_subtitle_file(file);
        return;
    }
    stop_subtitle_worker();
    update_subtitle_display(QString());
    const int index = SubtitleChoice::track_of(choice);
    if (index < 0) {
        leave_embedded_subtitles();
        subtitle_choice->set_active(SubtitleChoice::off_choice());
        has_subtitles = false;
        subtitle_container->hide();
        update_subtitles_check_mark();
        return;
    }
    subtitle_choice->set_active(choice);
    session_->engine()->set_active_subtitle_track(index);
    // Like a loaded file: the band shows at once, empty until the first text comes.
    subtitles_manually_hidden = false;
    has_subtitles = true;
    subtitle_container->show();
    show_band_for_embedded_track();
    update_subtitles_check_mark();
}

void MediaPlayer::leave_embedded_subtitles() {
    if (session_->engine()->active_subtitle_track() >= 0)
        session_->engine()->set_active_subtitle_track(-1);
}

void MediaPlayer::engine_subtitle_changed(const nuvra::EngineCue &cue) {
    // An ASS/SSA track drawn over the video comes as plain text cues too: not put in the band.
    if (subtitle_choice->active_track() >= 0 && band_in_use())
        update_subtitle_display(cue.text);
}

void MediaPlayer::subtitles_earlier() {
    change_subtitle_delay(subtitle_choice->delay_ms() - delay_step_ms);
}

void MediaPlayer::subtitles_later() {
    change_subtitle_delay(subtitle_choice->delay_ms() + delay_step_ms);
}

void MediaPlayer::reset_subtitle_delay() {
    change_subtitle_delay(0);
}

void MediaPlayer::change_subtitle_delay(qint64 delay_ms) {
    const qint64 delay = subtitle_choice->set_delay_ms(delay_ms);
    QString amount = QString::number(double(delay) / 1000.0, 'f', 1);
    if (delay > 0)
        amount.prepend(QLatin1Char('+'));
    show_temporary_message(ui_text("subtitle_delay").arg(amount));
    if (session_->options().remember_positions && !session_->current().isEmpty())
        track_choices->set_choice(
            session_->current(), with_audio_delay(subtitle_choice->remembered(), audio_delay.ms()));
    // An embedded track's cues come from the engine, which moves them itself.
    session_->engine()->set_subtitle_offset(delay);
    // Shown at once, also while paused.
    update_subtitle_position(session_->position());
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
    QActionGroup *group = new_entry_group(menu);
    const QList<nuvra::EngineTrack> tracks = session_->engine()->audio_tracks();
    const int active = session_->engine()->active_audio_track();
    for (int i = 0; i < int(tracks.size()); ++i) {
        QAction *action = menu->addAction(track_name(tracks[i], language_from_name(language),
                                                     ui_text("track_number").arg(i + 1)));
        action->setCheckable(true);
        action->setData(i);
        action->setChecked(i == active);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { choose_audio_track(i); });
    }
    connect(session_->engine(), &nuvra::MediaEngine::active_tracks_changed, group,
            [this, group] { check_entry(group, session_->engine()->active_audio_track()); });
    menu->menuAction()->setEnabled(tracks.size() >= 2);
}

void MediaPlayer::fill_subtitle_track_menu(QMenu *menu) {
    menu->clear();
    QActionGroup *group = new_entry_group(menu);
    const QString &active = subtitle_choice->active();
    const auto add_choice = [this, menu, group, &active](const QString &text,
                                                         const QString &choice) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(choice);
        action->setChecked(active == choice);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { choose_subtitle(choice); });
    };
    add_choice(ui_text("subtitles_off"), SubtitleChoice::off_choice());
    for (const SubtitleMenuEntry &entry : subtitle_menu_entries()) {
        if (entry.choice.isEmpty())
            menu->addSeparator();
        else
            add_choice(entry.text, entry.choice);
    }
    connect(subtitle_choice.get(), &SubtitleChoice::active_changed, group,
            [group](const QString &choice) { check_entry(group, choice); });
}

QList<MediaPlayer::SubtitleMenuEntry> MediaPlayer::subtitle_menu_entries() const {
    QList<SubtitleMenuEntry> entries;
    const QString &active = subtitle_choice->active();
    const QLocale::Language ui_language = language_from_name(language);

    // Files beside the media, named by their language.
    const QList<SidecarSubtitle> &sidecars = subtitle_choice->sidecars();
    bool active_listed = active == SubtitleChoice::off_choice();
    if (!sidecars.isEmpty())
        entries.append(SubtitleMenuEntry());
    for (const SidecarSubtitle &file : sidecars) {
        const QString file_name = QFileInfo(file.path).fileName();
        QString name = language_display_name(file.language, ui_language);
        if (file.exact_name() || name.isEmpty())
            name = file_name;
        else if (std::count_if(
                     sidecars.begin(), sidecars.end(), [&file](const SidecarSubtitle &other) {
                         return other.language == file.language && other.forced == file.forced;
                     }) > 1)
            name += QStringLiteral(" (") + file_name + QLatin1Char(')');
        if (file.forced)
            name += QLatin1Char(' ') + ui_text("forced_subtitles");
        const QString choice = SubtitleChoice::file_choice(file.path);
        entries.append({name, choice});
        active_listed = active_listed || active == choice;
    }
    // A file picked by hand from elsewhere.
    if (!active_listed && subtitle_choice->shows_file())
        entries.append({QFileInfo(SubtitleChoice::file_of(active)).fileName(), active});

    // Tracks inside the media, text and image alike.
    const QList<nuvra::EngineTrack> tracks = session_->engine()->subtitle_tracks();
    if (!tracks.isEmpty())
        entries.append(SubtitleMenuEntry());
    for (int i = 0; i < int(tracks.size()); ++i) {
        QString name = track_name(tracks[i], ui_language, ui_text("track_number").arg(i + 1));
        if (tracks[i].forced)
            name += QLatin1Char(' ') + ui_text("forced_subtitles");
        entries.append({name, SubtitleChoice::track_choice(i)});
    }
    return entries;
}
