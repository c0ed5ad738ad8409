#include "subtitles/vtt_reader.h"

#include "subtitles/checked_math.h"
#include "subtitles/text_lines.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace nuvra {

namespace {

bool is_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// White space between the parts of a timing line: space, tab and form feed (a vertical tab is
// none).
bool is_vtt_space(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\f';
}

// Reads a timestamp "[hh:]mm:ss.ttt" at `pos` of `line` and moves `pos` past it. Minutes and
// seconds have two digits and are at most 59, the fraction has three digits; hours have two
// digits or more, and a first field that is not two digits or is over 59 is hours.
std::optional<qint64> read_timestamp(QStringView line, qsizetype &pos) {
    const qsizetype size = line.size();
    const auto digits = [&](qint64 &value) {
        const qsizetype start = pos;
        value = 0;
        while (pos < size && is_digit(line[pos])) {
            // More digits than any time needs cannot be one.
            if (pos - start >= 15)
                return qsizetype(-1);
            value = value * 10 + (line[pos].unicode() - u'0');
            ++pos;
        }
        return pos - start;
    };
    qint64 first = 0;
    const qsizetype first_digits = digits(first);
    if (first_digits < 1)
        return std::nullopt;
    const bool first_is_hours = first_digits != 2 || first > 59;
    if (pos >= size || line[pos] != u':')
        return std::nullopt;
    ++pos;
    qint64 second = 0;
    if (digits(second) != 2)
        return std::nullopt;
    qint64 hours = 0, minutes = 0, seconds = 0;
    if (first_is_hours || (pos < size && line[pos] == u':')) {
        if (pos >= size || line[pos] != u':')
            return std::nullopt;
        ++pos;
        if (digits(seconds) != 2)
            return std::nullopt;
        hours = first;
        minutes = second;
    } else {
        minutes = first;
        seconds = second;
    }
    if (pos >= size || line[pos] != u'.')
        return std::nullopt;
    ++pos;
    qint64 fraction = 0;
    if (digits(fraction) != 3 || minutes > 59 || seconds > 59)
        return std::nullopt;
    auto total = multiply_add(hours, 60, minutes);
    total = total ? multiply_add(*total, 60, seconds) : std::nullopt;
    return total ? multiply_add(*total, 1000, fraction) : std::nullopt;
}

void skip_space(QStringView line, qsizetype &pos) {
    while (pos < line.size() && is_vtt_space(line[pos]))
        ++pos;
}

// The lines of a text whose line ends are LF, one after another.
class Lines {
public:
    explicit Lines(QStringView text) : text(text) { find_line(); }
    bool at_end() const { return line_start > text.size(); }
    // Where the next line starts.
    qsizetype position() const { return line_start; }
    // The next line, not taken yet.
    QStringView peek() const { return text.mid(line_start, line_end - line_start); }
    QStringView take() {
        const QStringView line = peek();
        line_start = line_end + 1;
        find_line();
        return line;
    }

private:
    void find_line() {
        if (line_start > text.size())
            return;
        const qsizetype feed = text.indexOf(u'\n', line_start);
        line_end = feed < 0 ? text.size() : feed;
    }

    QStringView text;
    qsizetype line_start = 0;
    qsizetype line_end = 0;
};

bool has_arrow(QStringView line) {
    return find_arrow(line) >= 0;
}

} // namespace

SubtitleCueList parse_vtt(const QString &text) {
    return parse_vtt(text, nullptr);
}

SubtitleCueList parse_vtt(const QString &text, const std::atomic<bool> *keep_reading) {
    // Line ends are converted only when there is a CR, so that a cue's text is one slice of it.
    const QString converted = text.contains(u'\r') ? to_line_feeds(text) : QString();
    const QStringView body = QStringView(converted.isNull() ? text : converted).trimmed();

    SubtitleCueList cues;
    Lines lines(body);
    // The header runs to the first blank line or the first timing line, whichever comes first.
    if (!lines.at_end() && lines.peek().contains(u"WEBVTT")) {
        while (!lines.at_end() && !has_arrow(lines.peek())) {
            if (lines.take().isEmpty())
                break;
        }
    }
    while (!lines.at_end() && !parse_abandoned(keep_reading)) {
        QStringView timing_line = lines.take();
        if (timing_line.isEmpty())
            continue;
        if (!has_arrow(timing_line)) {
            // Only the line right before the timing line can be the cue's identifier; a block
            // whose second line is not a timing line is no cue (NOTE, STYLE, REGION, stray text),
            // and it ends at a blank line or a timing line.
            if (lines.at_end() || !has_arrow(lines.peek())) {
                while (!lines.at_end() && !lines.peek().isEmpty() && !has_arrow(lines.peek()))
                    lines.take();
                continue;
            }
            timing_line = lines.take();
        }
        // The text runs to a blank line, or to a line with "-->", which starts the next cue.
        const qsizetype text_start = lines.position();
        qsizetype text_end = text_start;
        while (!lines.at_end() && !lines.peek().isEmpty() && !has_arrow(lines.peek())) {
            text_end = lines.position() + lines.take().size();
        }
        if (text_end == text_start)
            continue;
        if (const auto times = parse_vtt_time(timing_line))
            cues.append(SubtitleCue{times->first, times->second,
                                    body.mid(text_start, text_end - text_start).toString()});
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
    if (text.contains(QChar(u'\0')))
        text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return parse_vtt(text, keep_reading);
}

std::optional<std::pair<qint64, qint64>> parse_vtt_time(QStringView time_line) {
    qsizetype pos = 0;
    skip_space(time_line, pos);
    const auto start = read_timestamp(time_line, pos);
    if (!start)
        return std::nullopt;
    skip_space(time_line, pos);
    if (!time_line.mid(pos).startsWith(u"-->"))
        return std::nullopt;
    pos += 3;
    skip_space(time_line, pos);
    // Cue settings follow the end time; they may even be glued to it ("00:01.000line:40%").
    const auto end = read_timestamp(time_line, pos);
    if (!end)
        return std::nullopt;
    return std::make_pair(*start, *end);
}

std::optional<qint64> time_to_ms(QStringView time_str) {
    qsizetype pos = 0;
    const auto time = read_timestamp(time_str, pos);
    return time && pos == time_str.size() ? time : std::nullopt;
}

} // namespace nuvra
