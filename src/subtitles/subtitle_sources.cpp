#include "subtitles/subtitle_sources.h"

#include "media/media_utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

const QStringList &subtitle_extensions() {
    static const QStringList extensions = {".srt", ".vtt", ".ass",  ".sub", ".ssa",
                                           ".smi", ".txt", ".ttml", ".xml"};
    return extensions;
}

bool is_subtitle_file_name(const QString &path) {
    const QStringList &extensions = subtitle_extensions();
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString &extension) {
        return path.endsWith(extension, Qt::CaseInsensitive);
    });
}

QString subtitle_file_patterns() {
    QStringList patterns;
    for (const QString &extension : subtitle_extensions())
        patterns << QLatin1Char('*') + extension;
    return patterns.join(QLatin1Char(' '));
}

QString media_base_name(const QString &file_name) {
    qsizetype first = 0;
    while (first < file_name.size() && file_name[first] == QLatin1Char('.'))
        ++first;
    // ".film.srt" has first 1 and dot 5, giving ".film"; in ".srt" the last dot is not past first,
    // so the name stays whole instead of becoming empty.
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    return dot > first ? file_name.left(dot) : file_name;
}

QLocale::Language language_from_name(const QString &name) {
    if (name.isEmpty())
        return QLocale::AnyLanguage;
    for (int value = QLocale::AnyLanguage + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = static_cast<QLocale::Language>(value);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0)
            return language;
    }
    return QLocale::AnyLanguage;
}

QLocale::Language language_from_tag(const QString &tag) {
    QString code = tag.trimmed();
    const qsizetype separator = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    // A separator at the very start cuts nothing, since the code before it would be empty.
    if (separator > 0)
        code = code.left(separator);
    code = code.toLower();
    if (code.size() == 2 || code.size() == 3) {
        // These ISO 639-2 codes stand for undetermined, multiple, no linguistic content and
        // uncoded. Returning here also keeps them out of the search by name.
        if (code == QLatin1String("und") || code == QLatin1String("mul") ||
            code == QLatin1String("zxx") || code == QLatin1String("mis"))
            return QLocale::AnyLanguage;
        const QLocale::Language language = QLocale::codeToLanguage(
            code, QLocale::ISO639Part1 | QLocale::ISO639Part2B | QLocale::ISO639Part2T);
        if (language != QLocale::AnyLanguage)
            return language;
    }
    // The whole tag is looked up, not the shortened code, so a name holding a hyphen is compared
    // uncut.
    return language_from_name(tag.trimmed());
}

QString language_display_name(QLocale::Language language, QLocale::Language ui_language) {
    // Callers take the empty string as "no language to show"; track_display_name then lists the
    // title alone.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    // English's own name for itself comes with a country ("American English").
    if (language == ui_language && language != QLocale::English) {
        const QString native = QLocale(language).nativeLanguageName();
        if (!native.isEmpty())
            return native;
    }
    return QLocale::languageToString(language);
}

namespace {

// At most this many subtitle files of one film are listed: a folder holds a few per film, and
// one that holds thousands of them is not read to the end.
constexpr int max_sidecar_candidates = 256;

// `text` as a wildcard that matches only itself: a film's name may hold wildcard characters
// ("[2020]", "Why?").
QString literal_wildcard(const QString &text) {
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        // "Why? [1]" becomes "Why[?] [[]1]". A "]" needs no brackets of its own, because it means
        // something only after an open "[".
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

bool is_name_separator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char(' ') ||
           c == QLatin1Char('-');
}

// A name as the loose match compares it: lower case, every separator the same. Keeps the length.
QString loose_form(const QString &name) {
    QString form = name.toLower();
    for (QChar &c : form) {
        if (is_name_separator(c))
            c = QLatin1Char(' ');
    }
    return form;
}

// The tags between a name's first `length` characters and its extension, split ("Film Night" of
// "film_night.en.srt" leaves {"en"}); {} when nothing is between them. False when the rest is not
// tags and an extension.
bool split_tags(const QString &name, qsizetype length, QStringList *tags) {
    const QString rest = name.mid(length);
    if (!rest.startsWith(QLatin1Char('.')))
        return false;
    QStringList parts = rest.mid(1).split(QLatin1Char('.'));
    parts.removeLast(); // the extension
    if (parts.size() > 2)
        return false;
    for (const QString &part : std::as_const(parts)) {
        if (part.isEmpty())
            return false;
    }
    *tags = parts;
    return true;
}

// The language and forced mark the tags give.
void read_tags(SidecarSubtitle &file, const QStringList &tags) {
    file.tags = tags.join(QLatin1Char('.'));
    for (const QString &tag : tags) {
        if (tag.compare(QLatin1String("forced"), Qt::CaseInsensitive) == 0)
            file.forced = true;
        else if (file.language == QLocale::AnyLanguage)
            file.language = language_from_tag(tag);
    }
}

// The files named like the media but for letter case and separators, which the exact and tagged
// rules did not find. Only names that can match are listed: each separator of the media's name
// is a one-character wildcard, and the wildcard ignores letter case.
QList<SidecarSubtitle> find_loose_sidecars(const QDir &folder, const QString &base_name,
                                           const QList<SidecarSubtitle> &found) {
    QString pattern;
    for (const QChar c : base_name) {
        if (is_name_separator(c))
            pattern += QLatin1Char('?');
        else
            pattern += literal_wildcard(QString(c));
    }
    const QString wanted = loose_form(base_name);
    QStringList names;
    QDirIterator entries(folder.path(), {pattern + QLatin1String("?*")},
                         QDir::Files | QDir::Readable);
    while (entries.hasNext() && names.size() < max_sidecar_candidates) {
        entries.next();
        names.append(entries.fileName());
    }
    names.sort();
    QList<SidecarSubtitle> loose;
    for (const QString &name : std::as_const(names)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        QStringList tags;
        if (dot < 0 || !subtitle_extensions().contains(name.mid(dot).toLower()) ||
            loose_form(name.left(base_name.size())) != wanted ||
            !split_tags(name, base_name.size(), &tags))
            continue;
        // The exact and tagged rules had their say on names spelled like the media's; only an
        // extension in capitals ("Film.SRT") is left to this one.
        const QString extension = name.mid(dot);
        if (name.startsWith(base_name) && (!tags.isEmpty() || extension == extension.toLower()))
            continue;
        const QString path = folder.filePath(name);
        if (MediaUtils::is_special_file(path) ||
            std::any_of(found.begin(), found.end(),
                        [&path](const SidecarSubtitle &other) { return other.path == path; }))
            continue;
        SidecarSubtitle file;
        file.path = path;
        file.loose = true;
        read_tags(file, tags);
        loose.append(file);
    }
    return loose;
}

} // namespace

QList<SidecarSubtitle> find_sidecar_subtitles(const QString &media_path) {
    QList<SidecarSubtitle> found;
    const QFileInfo media(media_path);
    const QDir folder = media.dir();
    const QString base_name = media_base_name(media.fileName());

    // Never a named pipe or a device: it would block whoever reads it.
    for (const QString &extension : subtitle_extensions()) {
        const QString candidate = folder.filePath(base_name + extension);
        if (QFileInfo::exists(candidate) && !MediaUtils::is_special_file(candidate)) {
            found.append({candidate, QString(), QLocale::AnyLanguage, false});
            break;
        }
    }

    // Only the names that start with the media's name are read (the wildcard ignores letter
    // case, the prefix test below does not), never the whole folder's list.
    const QString prefix = base_name + QLatin1Char('.');
    QStringList names;
    QDirIterator entries(folder.path(), {literal_wildcard(prefix) + QLatin1Char('*')},
                         QDir::Files | QDir::Readable);
    while (entries.hasNext() && names.size() < max_sidecar_candidates) {
        entries.next();
        const QString name = entries.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (name.startsWith(prefix) && subtitle_extensions().contains(name.mid(dot).toLower()))
            names.append(name);
    }
    names.sort();
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('.'));
        if (parts.size() < 2 || parts.size() > 3)
            continue;
        if (!subtitle_extensions().contains(QLatin1Char('.') + parts.last().toLower()))
            continue;
        const QStringList tags = parts.mid(0, parts.size() - 1);
        if (tags.contains(QString()))
            continue;
        SidecarSubtitle file;
        file.path = folder.filePath(name);
        read_tags(file, tags);
        found.append(file);
    }
    // The names that differ only in letter case and separators come last.
    if (folder.exists())
        found.append(find_loose_sidecars(folder, base_name, found));
    return found;
}

QString find_media_for_subtitle(const QString &subtitle_path) {
    const QFileInfo subtitle(subtitle_path);
    const QDir folder = subtitle.dir();
    const QMap<QString, QStringList> formats = MediaUtils::get_supported_formats();
    const QStringList extensions = formats.value("video") + formats.value("audio");
    // Names are tried one by one rather than the folder listed: a few hundred look-ups at most.
    QString name = media_base_name(subtitle.fileName());
    // "Film.forced.en.srt" tries "Film.forced.en", then "Film.forced", then "Film". The longest
    // name goes first, so a film with dots in its own name is found before a shorter namesake.
    for (int tags = 0; tags <= 2; ++tags) {
        for (const QString &extension : extensions) {
            // Covers file systems that respect letter case; a mixed spelling such as "Mkv" is not
            // tried there.
            for (const QString &spelled : {extension, extension.toUpper()}) {
                const QString candidate = folder.filePath(name + QLatin1Char('.') + spelled);
                if (QFileInfo(candidate).isFile())
                    return candidate;
            }
        }
        const QString shorter = media_base_name(name);
        if (shorter == name)
            break;
        name = shorter;
    }
    return QString();
}

qsizetype default_sidecar(const QList<SidecarSubtitle> &files, QLocale::Language ui_language) {
    // The files named exactly like the media first, then the loose ones, by the same rules.
    for (const bool loose : {false, true}) {
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (files[i].loose == loose && files[i].tags.isEmpty())
                return i;
        }
        for (const QLocale::Language wanted : {ui_language, QLocale::English}) {
            if (wanted == QLocale::AnyLanguage)
                continue;
            qsizetype forced_match = -1;
            for (qsizetype i = 0; i < files.size(); ++i) {
                if (files[i].loose != loose || files[i].language != wanted)
                    continue;
                if (!files[i].forced)
                    return i;
                if (forced_match < 0)
                    forced_match = i;
            }
            if (forced_match >= 0)
                return forced_match;
        }
    }
    return -1;
}

QString track_display_name(QLocale::Language language, const QString &title,
                           QLocale::Language ui_language) {
    QStringList parts;
    const QString name = language_display_name(language, ui_language);
    if (!name.isEmpty())
        parts << name;
    // A title that merely repeats the language name is dropped, so "English" is not listed as
    // "English - English".
    if (!title.trimmed().isEmpty() && title.trimmed() != name)
        parts << title.trimmed();
    return parts.join(QStringLiteral(" - "));
}
