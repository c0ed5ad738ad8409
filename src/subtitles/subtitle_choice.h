#pragma once

#include "engine/media_engine.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_sources.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

namespace nuvra {

// Which subtitle shows for the current media file, what the user chose for it, and how its cues
// are read (the encoding) and shifted (the delay). The window shows it: the band, the Subtitle
// track and Subtitle encoding submenus.
//
// A choice is a short text, as the per-file store keeps it: "off", "file:<path>" (a subtitle file
// read by our own readers) or "track:<index>" (an embedded track, by the engine's index).
//
// A secondary subtitle is a second choice of the same kind, shown at the top of the picture at
// the same time (a second language, say). It is remembered beside the first and moved by the
// same delay: both tracks are timed to the same picture.
class SubtitleChoice : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    static QString off_choice();
    static QString file_choice(const QString &path);
    static QString track_choice(int index);
    // The file of a file choice; empty for the others.
    static QString file_of(const QString &choice);
    // The engine's index of a track choice; -1 for the others.
    static int track_of(const QString &choice);

    // Which embedded tracks start by themselves, where neither the user nor a remembered choice
    // picked one. This is the one place the rule lives; the engines and the window ask here.
    //
    // Audio: the track the file flags default, else the first (-1 when there is none).
    //
    // Subtitles, once the user asked for them (the automatic subtitles setting, which also starts
    // a subtitle file found beside the media, before any of these):
    // 1. A forced text track (foreign dialogue, signs) in the language of the audio being played,
    //    else one in the interface language, else one with no language. A forced track in
    //    another language is listed but not started: a forced Spanish track is not shown over an
    //    English film in an English window.
    // 2. Else the text track the file flags default.
    // Image tracks (drawn over the picture by the engine) start only when chosen. -1: none.
    static int automatic_audio_track(const QList<EngineTrack> &tracks);
    static int automatic_subtitle_track(const QList<EngineTrack> &tracks,
                                        const QString &audio_language,
                                        QLocale::Language ui_language);

    // A new media file, with the subtitle files beside it and its remembered choice and delay.
    // Nothing of the file before stays: the band is off, the encoding is Auto, no subtitle file is
    // loaded. Returns the remembered choice to apply now; empty when there is none (a remembered
    // file that has gone since is none), so the automatic rule applies.
    QString start_media(const QList<SidecarSubtitle> &sidecars, const TrackChoice &remembered);
    const QList<SidecarSubtitle> &sidecars() const { return sidecars_; }

    // What shows now. Setting a file choice also makes it the loaded file.
    const QString &active() const { return active_; }
    void set_active(const QString &choice);
    bool shows_file() const { return !file_of(active_).isEmpty(); }
    int active_track() const { return track_of(active_); }
    // The subtitle file last loaded for this media file, also after the band was turned off;
    // empty once another media file starts.
    const QString &loaded_file() const { return loaded_file_; }

    // The user's choice for this file: what shows now. Returns what to remember for it.
    TrackChoice choose_active();
    TrackChoice remembered() const { return {chosen_, delay_ms_, 0, secondary_chosen_}; }

    // The secondary subtitle: "off" unless one was chosen for this file (start_media takes the
    // remembered one, dropped when it names a file that has gone since).
    const QString &secondary() const { return secondary_; }
    // What to draw as the secondary subtitle: "off" as well while it is the same as the first.
    QString shown_secondary() const;
    // The user's choice of a secondary subtitle for this file. Returns what to remember for it.
    TrackChoice choose_secondary(const QString &choice);

    // Positive: the subtitles come later. Held within ten minutes either way; returns the value
    // kept.
    qint64 delay_ms() const { return delay_ms_; }
    qint64 set_delay_ms(qint64 delay_ms);

    // Empty for Auto. Returns the subtitle file to read again in the new encoding: the file the
    // band shows now, or nothing (no change, the band off or showing an embedded track).
    const QByteArray &encoding() const { return encoding_; }
    QString set_encoding(const QByteArray &encoding);

    // An embedded track is to start by the automatic rule once the engine lists one (no subtitle
    // file was found); dropped by any choice.
    bool wants_automatic_track() const { return wants_automatic_track_; }
    void set_wants_automatic_track(bool wanted) { wants_automatic_track_ = wanted; }

signals:
    void active_changed(const QString &choice);
    void secondary_changed(const QString &choice);
    void encoding_changed(const QByteArray &encoding);

private:
    QList<SidecarSubtitle> sidecars_;
    QString active_ = off_choice();
    QString chosen_; // empty: never chosen for this file
    QString secondary_ = off_choice();
    QString secondary_chosen_; // empty: never chosen for this file
    QString loaded_file_;
    qint64 delay_ms_ = 0;
    QByteArray encoding_;
    bool wants_automatic_track_ = false;
};

} // namespace nuvra
