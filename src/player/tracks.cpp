// A film's languages: the Audio track and Subtitle track submenus, embedded subtitle text shown in
// the subtitle band, the subtitle delay keys, and the memory of the subtitle choice and delay of
// each file.

#include "player/media_player.h"

#include "media/container_tracks.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_worker.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMediaMetaData>
#include <QMenu>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>

namespace {

const QString off_choice = QStringLiteral("off");
const QString file_prefix = QStringLiteral("file:");
const QString track_prefix = QStringLiteral("track:");

// What the video sink is left holding instead of the engine's subtitle text, so that the video
// widget never draws that text over the picture as well as the band showing it. It must differ
// from the empty text: the sink only reports a text that differs from the one it holds, and the
// engine's empty text at the end of a cue has to come through.
const QString engine_text_placeholder = QStringLiteral("\u200B");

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

QLocale::Language language_of(const QMediaMetaData &meta, const ContainerTrack *header) {
    const QVariant engine = meta.value(QMediaMetaData::Language);
    if (engine.isValid()) {
        const auto language = engine.value<QLocale::Language>();
        if (language != QLocale::AnyLanguage && language != QLocale::C)
            return language;
    }
    return header ? language_from_tag(header->language) : QLocale::AnyLanguage;
}

} // namespace

void MediaPlayer::setup_tracks() {
    track_choices = std::make_unique<TrackChoiceStore>();
    connect(media_player, &QMediaPlayer::tracksChanged, this, &MediaPlayer::tracks_changed);
    connect(media_player, &QMediaPlayer::positionChanged, this,
            &MediaPlayer::start_pending_subtitle_track);
    // Queued even from the GUI thread: the sink reports a change while holding its lock, and the
    // slot hands the sink a text of its own.
    connect(video_widget->videoSink(), &QVideoSink::subtitleTextChanged, this,
            &MediaPlayer::engine_subtitle_changed, Qt::QueuedConnection);
}

bool MediaPlayer::restore_track_choice(const QString &file_path) {
    sidecar_subtitles = find_sidecar_subtitles(file_path);
    container_tracks = read_container_tracks(file_path);
    active_subtitle = off_choice;
    pending_subtitle_track = -1;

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
    const QList<ContainerTrack> subtitles =
        tracks_of_kind(container_tracks, ContainerTrack::Subtitle);
    for (qsizetype i = 0; i < subtitles.size(); ++i) {
        if (subtitles[i].forced && !subtitles[i].bitmap) {
            // The engine lists the text tracks only, in file order.
            int text_index = 0;
            for (qsizetype j = 0; j < i; ++j)
                text_index += subtitles[j].bitmap ? 0 : 1;
            apply_subtitle_choice(track_prefix + QString::number(text_index));
            return;
        }
    }
}

void MediaPlayer::start_pending_subtitle_track() {
    // A track chosen before the file has started to play is taken but never shows any text:
    // the choice waits for the first position report.
    if (pending_subtitle_track < 0 || media_player->position() <= 0 ||
        pending_subtitle_track >= media_player->subtitleTracks().size())
        return;
    media_player->setActiveSubtitleTrack(pending_subtitle_track);
    pending_subtitle_track = -1;
}

void MediaPlayer::tracks_changed() {
    start_pending_subtitle_track();
    if (audio_track_menu)
        fill_audio_track_menu(audio_track_menu);
}

void MediaPlayer::choose_audio_track(int index) {
    // The engine switches the stream in place: the file goes on from where it is.
    if (index != media_player->activeAudioTrack())
        media_player->setActiveAudioTrack(index);
}

void MediaPlayer::choose_subtitle(const QString &choice) {
    apply_subtitle_choice(choice);
    chosen_subtitle = active_subtitle;
    if (remember_positions && !current_media.isEmpty())
        track_choices->set_choice(current_media, {chosen_subtitle, subtitle_delay_ms});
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
    pending_subtitle_track = index;
    start_pending_subtitle_track();
    // Like a loaded file: the band shows at once, empty until the first text comes.
    has_subtitles = true;
    subtitles_manually_hidden = false;
    subtitle_container->show();
    update_subtitles_check_mark();
}

void MediaPlayer::leave_embedded_subtitles() {
    pending_subtitle_track = -1;
    if (media_player->activeSubtitleTrack() >= 0)
        media_player->setActiveSubtitleTrack(-1);
}

void MediaPlayer::engine_subtitle_changed(const QString &text) {
    if (text == engine_text_placeholder)
        return;
    if (embedded_index(active_subtitle) >= 0)
        update_subtitle_display(text);
    video_widget->videoSink()->setSubtitleText(engine_text_placeholder);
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
        track_choices->set_choice(current_media, {chosen_subtitle, subtitle_delay_ms});
    // Shown at once, also while paused.
    update_subtitle_position(media_player->position());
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
    const QList<QMediaMetaData> tracks = media_player->audioTracks();
    const QList<ContainerTrack> headers = tracks_of_kind(container_tracks, ContainerTrack::Audio);
    const bool paired = headers.size() == tracks.size();
    const QLocale::Language ui_language = language_from_name(language);
    const int active = media_player->activeAudioTrack();
    for (int i = 0; i < int(tracks.size()); ++i) {
        const ContainerTrack *header = paired ? &headers[i] : nullptr;
        QString title = tracks[i].stringValue(QMediaMetaData::Title);
        if (title.isEmpty() && header)
            title = header->title;
        QString name = track_display_name(language_of(tracks[i], header), title, ui_language);
        if (name.isEmpty())
            name = ui_text("track_number").arg(i + 1);
        QAction *action = menu->addAction(name);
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

    // Tracks inside the media.
    const QList<QMediaMetaData> tracks = media_player->subtitleTracks();
    const QList<ContainerTrack> headers =
        tracks_of_kind(container_tracks, ContainerTrack::Subtitle);
    const QList<int> indexes = engine_subtitle_indexes(headers, int(tracks.size()));
    if (!tracks.isEmpty() || !headers.isEmpty())
        menu->addSeparator();
    const auto track_name = [&](const QMediaMetaData &meta, const ContainerTrack *header,
                                int number) {
        QString title = meta.stringValue(QMediaMetaData::Title);
        if (title.isEmpty() && header)
            title = header->title;
        QString name = track_display_name(language_of(meta, header), title, ui_language);
        if (name.isEmpty())
            name = ui_text("track_number").arg(number);
        if (header && header->forced)
            name += QLatin1Char(' ') + ui_text("forced_subtitles");
        return name;
    };
    const bool paired = std::any_of(indexes.begin(), indexes.end(), [](int i) { return i >= 0; });
    if (paired || tracks.isEmpty()) {
        for (qsizetype i = 0; i < headers.size(); ++i) {
            if (indexes[i] >= 0) {
                add_choice(track_name(tracks[indexes[i]], &headers[i], int(i) + 1),
                           track_prefix + QString::number(indexes[i]));
            } else if (headers[i].bitmap) {
                QAction *action =
                    menu->addAction(track_name({}, &headers[i], int(i) + 1) + QLatin1Char(' ') +
                                    ui_text("image_subtitles_unsupported"));
                action->setEnabled(false);
            }
        }
    } else {
        for (int i = 0; i < int(tracks.size()); ++i)
            add_choice(track_name(tracks[i], nullptr, i + 1), track_prefix + QString::number(i));
    }
}
