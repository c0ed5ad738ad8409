/*
 * Turns an ASS or SSA script into timed text cues in one pass over its lines. The section header
 * last seen decides whether a line counts, a Format line in [Events] sets which columns hold the
 * times, and the Dialogue lines after it are cut by that layout. A line that does not fit is
 * skipped, so a damaged script still gives its other cues. The file reader decodes the bytes and
 * hands the text to the same parser.
 */
#include "subtitles/ass_dialogue.h"

#include "subtitles/srt_reader.h"

#include <QStringList>

#include <algorithm>

namespace nuvra {

namespace {

// "H:MM:SS.cc" (hundredths; any number of fraction digits is read as a fraction); -1 when it is
// none.
qint64 ass_time(QStringView text) {
    const QList<QStringView> parts = text.trimmed().split(u':');
    if (parts.size() != 3)
        return -1;
    bool ok_h = false, ok_m = false, ok_s = false;
    const qint64 hours = parts[0].toLongLong(&ok_h);
    const qint64 minutes = parts[1].toLongLong(&ok_m);
    const double seconds = parts[2].toDouble(&ok_s);
    if (!ok_h || !ok_m || !ok_s || hours < 0 || minutes < 0 || seconds < 0 || hours > 1000)
        return -1;
    // "0:01:02.50" gives 60000 + 2500 = 62500; adding 0.5 rounds to the nearest millisecond
    // instead of cutting.
    return (hours * 3600 + minutes * 60) * 1000 + qint64(seconds * 1000.0 + 0.5);
}

} // namespace

QString ass_text_with_breaks(QString text) {
    text.replace(QLatin1String("\\N"), QLatin1String("\n"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\h"), QLatin1String(" "));
    return text;
}

SubtitleCueList parse_ass_dialogue(const QString &script, const std::atomic<bool> *keep_reading) {
    SubtitleCueList cues;
    bool in_events = false;
    // The usual Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
    qsizetype fields = 10, start_field = 1, end_field = 2;
    const QList<QStringView> lines = QStringView(script).split(u'\n');
    for (QStringView line : lines) {
        // Stopping early still sorts and returns the cues gathered so far.
        if (parse_abandoned(keep_reading))
            break;
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            in_events = line.compare(u"[Events]", Qt::CaseInsensitive) == 0;
            continue;
        }
        // Style sections have Format lines of their own, which must not reach the column lookup
        // below.
        if (!in_events)
            continue;
        if (line.startsWith(u"Format:", Qt::CaseInsensitive)) {
            const QList<QStringView> names = line.mid(7).split(u',');
            fields = names.size();
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i].trimmed().compare(u"Start", Qt::CaseInsensitive) == 0)
                    start_field = i;
                else if (names[i].trimmed().compare(u"End", Qt::CaseInsensitive) == 0)
                    end_field = i;
            }
            continue;
        }
        if (!line.startsWith(u"Dialogue:", Qt::CaseInsensitive))
            continue;
        // The text is the last field and may hold commas of its own.
        QList<QStringView> values;
        QStringView rest = line.mid(9);
        // With 10 fields, nine commas are cut at and the rest stays whole: "...,0,0,0,,Hello, you"
        // leaves "Hello, you" as the text.
        while (values.size() < fields - 1) {
            const qsizetype comma = rest.indexOf(u',');
            if (comma < 0)
                break;
            values.append(rest.left(comma));
            rest = rest.mid(comma + 1);
        }
        if (values.size() != fields - 1 || start_field >= values.size() ||
            end_field >= values.size())
            continue;
        SubtitleCue cue;
        cue.start = ass_time(values[start_field]);
        cue.end = ass_time(values[end_field]);
        cue.text = ass_text_with_breaks(rest.toString());
        // An unreadable end is -1 and so falls before any valid start. A cue of zero length is
        // kept; one holding only line breaks is not.
        if (cue.start < 0 || cue.end < cue.start || cue.text.trimmed().isEmpty())
            continue;
        cues.append(cue);
    }
    // Stable, so that cues starting together keep their order in the script.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue &a, const SubtitleCue &b) { return a.start < b.start; });
    return cues;
}

SubtitleCueList read_ass_dialogue_file(const QString &path, const QByteArray &encoding,
                                       const std::atomic<bool> *keep_reading) {
    return parse_ass_dialogue(decode_subtitle_text(read_subtitle_file(path), encoding),
                              keep_reading);
}

} // namespace nuvra
