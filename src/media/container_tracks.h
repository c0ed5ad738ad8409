#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The audio and subtitle tracks a Matroska/WebM or MP4/MOV file declares in its header, read
// without the media engine: the engine lists the tracks but loses their language, their
// "forced" mark, and the image-based subtitle tracks it cannot show.
struct ContainerTrack {
    enum Kind { Audio, Subtitle };
    Kind kind = Audio;
    QString language; // as the file writes it ("eng", "pt-BR"); empty when not given
    QString title;
    QString codec;       // the container's codec name ("S_TEXT/UTF8", "tx3g", "A_OPUS")
    bool forced = false; // subtitles meant to show by themselves (foreign dialogue, signs)
    bool bitmap = false; // image subtitles (PGS, DVB, VobSub)
    // Flagged to play when the user has chosen nothing (Matroska's FlagDefault, MP4's enabled
    // track).
    bool is_default = false;
};

// A chapter as the file's header lists it (Matroska's first edition, MP4's Nero chapter list).
struct ContainerChapter {
    QString title; // empty when the file gives none
    qint64 start_ms = 0;
};

struct ContainerHeader {
    QList<ContainerTrack> tracks;
    QList<ContainerChapter> chapters;
};

// The tracks and chapters; empty for other formats, for what lies beyond the part that is read,
// and for damaged headers.
ContainerHeader read_container_header(const QString &path);
ContainerHeader parse_container_header(const QByteArray &head);

// The tracks in file order; empty for other formats, for files whose track list lies beyond the
// part that is read, and for damaged headers. A QuickTime chapter track is none.
QList<ContainerTrack> read_container_tracks(const QString &path);
// The same from the first bytes of a Matroska file, or from MP4 top-level boxes that include the
// movie header ("moov").
QList<ContainerTrack> parse_container_tracks(const QByteArray &head);

// The tracks of one kind, in file order.
QList<ContainerTrack> tracks_of_kind(const QList<ContainerTrack> &tracks,
                                     ContainerTrack::Kind kind);

// The subtitle tracks, in file order, that GStreamer 1.22's demuxers hand on (under both engines):
// its Matroska demuxer knows neither of WebVTT's codec ids and drops those tracks.
QList<ContainerTrack> demuxed_subtitle_tracks(const QList<ContainerTrack> &tracks);

// For each of the file's subtitle tracks (`subtitles`, in file order), the engine's index of it,
// or -1. The engine lists only the text tracks it can show, in file order: when it lists as many
// tracks as the file has subtitle tracks they pair one to one; when it lists as many as the file
// has text tracks, the text tracks pair in order and image tracks get -1; when neither count
// agrees, nothing pairs (the header was not read, or describes the file differently).
QList<int> engine_subtitle_indexes(const QList<ContainerTrack> &subtitles, int engine_count);

// The short name the media information shows for a codec id of a file's header ("A_OPUS": "opus",
// "S_TEXT/UTF8": "subrip", "tx3g": "mov_text").
QString container_codec_name(const QString &id);
