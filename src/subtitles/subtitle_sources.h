#pragma once

#include <QList>
#include <QLocale>
#include <QString>

// Where a film's subtitles can come from besides a file picked by hand: files beside the media,
// named exactly like it or with language tags (Film.en.srt, Film.forced.pt-BR.vtt), and the
// text tracks inside the media itself. Also the rule for which one starts by itself.

// A subtitle file found beside a media file.
struct SidecarSubtitle {
    QString path;
    // The tags between the media's name and the extension, as written ("en", "forced.en"); empty
    // for the exact-name file.
    QString tags;
    QLocale::Language language = QLocale::AnyLanguage; // AnyLanguage when no tag names one
    bool forced = false;
    // Named like the media only when letter case and the separators ".", "_", " " and "-" are
    // not told apart ("film_night.srt" for "Film Night.mkv").
    bool loose = false;

    bool exact_name() const { return tags.isEmpty() && !loose; }
};

// The subtitle extensions, in the order they are tried for the exact-name file.
const QStringList &subtitle_extensions();
// Whether `path` names a subtitle file by its extension (any letter case).
bool is_subtitle_file_name(const QString &path);
// The extensions as a file dialog's patterns: "*.srt *.vtt ...".
QString subtitle_file_patterns();

// The file name without its last extension; a name without a dot, or whose only dots lead it, is
// taken whole.
QString media_base_name(const QString &file_name);

// The language a file-name tag or a track's language code names: ISO 639-1 ("en"), ISO 639-2
// ("eng", "fre", "fra"), a BCP 47 tag whose first part is one of those ("pt-BR", "zh_Hans"), or
// the language's English name ("English"), letter case ignored. AnyLanguage for anything else,
// "und" among them.
QLocale::Language language_from_tag(const QString &tag);

// The language whose English name is `name` ("Arabic"), AnyLanguage when there is none.
QLocale::Language language_from_name(const QString &name);

// The name under which a track or file in `language` is listed for a user of `ui_language`: the
// language's own name when the two are the same, else its English name.
QString language_display_name(QLocale::Language language, QLocale::Language ui_language);

// The subtitle files beside `media_path`: first the exact-name file (the first extension of the
// list that exists), then every "<name>.<tag>.<ext>" and "<name>.<tag>.<tag>.<ext>" with a
// subtitle extension, in name order; then, marked loose, the files that are named so once letter
// case and the separators ".", "_", " " and "-" are not told apart, in name order.
QList<SidecarSubtitle> find_sidecar_subtitles(const QString &media_path);

// The media file that a subtitle file opened alone belongs to: a regular file beside it named
// like it without its extension ("Film.srt": "Film.mkv"), else without its tags as well
// ("Film.en.srt", "Film.forced.en.srt": "Film.mkv"); a video before an audio file, each in the
// order of the supported extensions. Empty when there is none.
QString find_media_for_subtitle(const QString &subtitle_path);

// Which of `files` starts by itself: the exact-name file; else a file in the interface language;
// else one in English; else the same among the loose files; else none (-1). Among files of one
// language an unforced one is preferred.
qsizetype default_sidecar(const QList<SidecarSubtitle> &files, QLocale::Language ui_language);

// The name of a track in `language` with `title`, as listed for a user of `ui_language`: the
// language's name, the title, or both joined by " - "; empty when the track has neither.
QString track_display_name(QLocale::Language language, const QString &title,
                           QLocale::Language ui_language);
