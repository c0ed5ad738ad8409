#include "subtitles/vtt_reader.h"

#include "subtitles/checked_math.h"
#include "subtitles/text_lines.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace nuvra {

namespace {

std::optional<qint64> read_whole_number(QStringView text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A cue number: not empty after trimming, and digits only.
bool is_number_line(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (QChar c : trimmed) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// A comma counts too, so that a SubRip-style time stays unreadable instead of being cut short.
bool is_time_character(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u':' || c == u'.' || c == u',';
}

void add_block(QStringView block, SubtitleCueList &cues) {
    const QList<QStringView> lines = block.split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines.first().contains(u"WEBVTT"))
        return;
    QStringView timing_line;
    bool has_timing = false;
    QString text;
    bool has_text = false;
    for (QStringView line : lines) {
        if (line.contains(u"-->")) {
            timing_line = line;
            has_timing = true;
        } else if (has_timing && !is_number_line(line)) {
            // What comes before the timing line is the cue's identifier, whatever it holds.
            if (has_text)
                text += QLatin1Char('\n');
            text += line;
            has_text = true;
        }
    }
    if (!has_timing || !has_text)
        return;
    const auto [start, end] = parse_vtt_time(timing_line);
    cues.append(SubtitleCue{start, end, text});
}

} // namespace

SubtitleCueList parse_vtt(const QString &text) {
    return parse_vtt(text, nullptr);
}

SubtitleCueList parse_vtt(const QString &text, const std::atomic<bool> *keep_reading) {
    const QString content = to_line_feeds(text);
    const QStringView body = QStringView(content).trimmed();

    SubtitleCueList cues;
    qsizetype from = 0;
    while (!parse_abandoned(keep_reading)) {
        const qsizetype gap = body.indexOf(u"\n\n", from);
        add_block(body.mid(from, gap < 0 ? -1 : gap - from), cues);
        if (gap < 0)
            break;
        from = gap + 2;
    }
    return cues;
}

SubtitleCueList read_vtt_file(const QString &path) {
    return read_vtt_file(path, QByteArray(), nullptr);
}

SubtitleCueList read_vtt_file(const QString &path, const QByteArray &encoding,
                              const std::atomic<bool> *keep_reading) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    QString text;
    QStringDecoder chosen(encoding.isEmpty() ? "" : encoding.constData());
    if (!encoding.isEmpty() && chosen.isValid()) {
        text = chosen.decode(bytes);
    } else {
        // Stateless, so that a file cut inside a character counts as undecodable too.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            return {};
    }
    // As the WebVTT parser of browsers reads it.
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return parse_vtt(text, keep_reading);
}

std::pair<qint64, qint64> parse_vtt_time(QStringView time_line) {
    const qsizetype arrow = time_line.indexOf(u"-->");
    if (arrow < 0)
        return {time_to_ms(time_line.trimmed()), 0};
    // The end time ends at the first character that cannot be part of it, so that settings
    // glued to it ("00:01.000line:40%") are not read as part of it.
    const QStringView after = time_line.mid(arrow + 3).trimmed();
    qsizetype word = 0;
    while (word < after.size() && is_time_character(after[word]))
        ++word;
    return {time_to_ms(time_line.left(arrow).trimmed()), time_to_ms(after.left(word))};
}

qint64 time_to_ms(QStringView time_str) {
    const QList<QStringView> fields = time_str.split(QLatin1Char(':'));
    if (fields.size() != 2 && fields.size() != 3)
        return 0;
    const bool has_hours = fields.size() == 3;
    const QList<QStringView> seconds_parts = fields.last().split(QLatin1Char('.'));

    const auto hours = has_hours ? read_whole_number(fields[0]) : std::optional<qint64>(0);
    const auto minutes = read_whole_number(fields[has_hours ? 1 : 0]);
    const auto seconds = read_whole_number(seconds_parts[0]);
    const auto milliseconds =
        seconds_parts.size() > 1 ? read_whole_number(seconds_parts[1]) : std::optional<qint64>(0);
    if (!hours || !minutes || !seconds || !milliseconds)
        return 0;

    const auto total_minutes = multiply_add(*hours, 60, *minutes);
    const auto total_seconds =
        total_minutes ? multiply_add(*total_minutes, 60, *seconds) : std::nullopt;
    const auto total =
        total_seconds ? multiply_add(*total_seconds, 1000, *milliseconds) : std::nullopt;
    return total.value_or(0);
}

} // namespace nuvra
