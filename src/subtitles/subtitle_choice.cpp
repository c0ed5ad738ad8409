/*
 * Keeps the subtitle state of the current media file as short choice texts and picks the tracks
 * that start without a choice. What shows (active_, secondary_) is held apart from what is
 * remembered (chosen_, secondary_chosen_), so an automatic start does not pass for the user's
 * pick. start_media resets the state and returns the remembered choice without showing it;
 * set_active shows one, and choose_active then records whatever is active, so it has to come after
 * set_active. Signals go out after their member is written, and only when the value differs.
 */
#include "subtitles/subtitle_choice.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace nuvra {

namespace {

const QString file_prefix = QStringLiteral("file:");
const QString track_prefix = QStringLiteral("track:");
// Ten minutes either way is far more than any film needs.
constexpr qint64 max_delay_ms = 600000;

} // namespace

QString SubtitleChoice::off_choice() {
    return QStringLiteral("off");
}

QString SubtitleChoice::file_choice(const QString &path) {
    return file_prefix + path;
}

QString SubtitleChoice::track_choice(int index) {
    return track_prefix + QString::number(index);
}

QString SubtitleChoice::file_of(const QString &choice) {
    return choice.startsWith(file_prefix) ? choice.mid(file_prefix.size()) : QString();
}

// "track:3" gives 3, while "track:", "track:x" and "track:-2" all give -1, so a caller needs only
// one test for no track.
int SubtitleChoice::track_of(const QString &choice) {
    if (!choice.startsWith(track_prefix))
        return -1;
    bool ok = false;
    const int index = choice.mid(track_prefix.size()).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

int SubtitleChoice::automatic_audio_track(const QList<EngineTrack> &tracks) {
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].is_default)
            return int(i);
    }
    return tracks.isEmpty() ? -1 : 0;
}

int SubtitleChoice::automatic_subtitle_track(const QList<EngineTrack> &tracks,
                                             const QString &audio_language,
                                             QLocale::Language ui_language) {
    // The rule is documented in the header.
    const auto first_forced = [&tracks](const std::function<bool(QLocale::Language)> &fits) {
        // List order decides between several fitting tracks. A missing tag and an unrecognised one
        // both become AnyLanguage here.
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (tracks[i].forced && !tracks[i].image && fits(language_from_tag(tracks[i].language)))
                return int(i);
        }
        return -1;
    };
    const QLocale::Language audio = language_from_tag(audio_language);
    int index = -1;
    // Without this test an unknown audio language would match the tracks without a language, ahead
    // of the interface language's turn.
    if (audio != QLocale::AnyLanguage)
        index = first_forced([audio](QLocale::Language language) { return language == audio; });
    if (index < 0 && ui_language != QLocale::AnyLanguage)
        index = first_forced(
            [ui_language](QLocale::Language language) { return language == ui_language; });
    if (index < 0)
        index = first_forced(
            [](QLocale::Language language) { return language == QLocale::AnyLanguage; });
    // The test on index skips this loop when a forced track was found, and otherwise ends it at
    // the first default text track.
    for (qsizetype i = 0; index < 0 && i < tracks.size(); ++i) {
        if (tracks[i].is_default && !tracks[i].image)
            index = int(i);
    }
    return index;
}

QString SubtitleChoice::start_media(const QList<SidecarSubtitle> &sidecars,
                                    const TrackChoice &remembered) {
    sidecars_ = sidecars;
    // Turning the band off leaves loaded_file_ alone, so it is cleared separately.
    set_active(off_choice());
    loaded_file_.clear();
    wants_automatic_track_ = false;
    if (!encoding_.isEmpty()) {
        encoding_.clear();
        emit encoding_changed(encoding_);
    }
    delay_ms_ = std::clamp(remembered.subtitle_delay_ms, -max_delay_ms, max_delay_ms);
    // Only file choices are checked, and "file:" with no path counts as gone; a track choice
    // passes as it is, since no track list is at hand here.
    const auto still_there = [](const QString &choice) {
        const QString file = file_of(choice);
        return !choice.startsWith(file_prefix) || (!file.isEmpty() && QFileInfo::exists(file));
    };
    chosen_ = still_there(remembered.subtitle) ? remembered.subtitle : QString();
    secondary_chosen_ =
        still_there(remembered.secondary_subtitle) ? remembered.secondary_subtitle : QString();
    // The secondary choice takes effect here, unlike the first one, which is left to the caller.
    const QString secondary = secondary_chosen_.isEmpty() ? off_choice() : secondary_chosen_;
    if (secondary != secondary_) {
        secondary_ = secondary;
        emit secondary_changed(secondary_);
    }
    return chosen_;
}

QString SubtitleChoice::shown_secondary() const {
    // secondary_ itself is kept, so it shows again once the first subtitle differs.
    return secondary_ == active_ ? off_choice() : secondary_;
}

TrackChoice SubtitleChoice::choose_secondary(const QString &choice) {
    // None is the default: nothing to remember.
    secondary_chosen_ = choice == off_choice() ? QString() : choice;
    if (choice != secondary_) {
        secondary_ = choice;
        emit secondary_changed(secondary_);
    }
    return remembered();
}

void SubtitleChoice::set_active(const QString &choice) {
    // Stored before the signal, so a slot run by active_changed already finds the new file.
    const QString file = file_of(choice);
    if (!file.isEmpty())
        loaded_file_ = file;
    if (choice == active_)
        return;
    active_ = choice;
    emit active_changed(active_);
}

TrackChoice SubtitleChoice::choose_active() {
    wants_automatic_track_ = false;
    // Subtitles turned off are remembered as "off", not as empty, so the next start_media returns
    // a choice and the automatic rule stays out.
    chosen_ = active_;
    return remembered();
}

qint64 SubtitleChoice::set_delay_ms(qint64 delay_ms) {
    delay_ms_ = std::clamp(delay_ms, -max_delay_ms, max_delay_ms);
    return delay_ms_;
}

QString SubtitleChoice::set_encoding(const QByteArray &encoding) {
    if (encoding == encoding_)
        return QString();
    encoding_ = encoding;
    emit encoding_changed(encoding_);
    return file_of(active_);
}

} // namespace nuvra
