#include "subtitles/srt_reader.h"

#include "subtitles/text_lines.h"

#include <QFile>
#include <QStringDecoder>

#include <uchardet.h>

#include <optional>
#include <utility>
#include <vector>

namespace nuvra {

namespace {

// The name of the encoding that uchardet sees in `bytes`, empty when it sees none.
QByteArray detect_encoding(const QByteArray &bytes) {
    uchardet_t detector = uchardet_new();
    if (!detector)
        return {};
    QByteArray name;
    if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
    return name.toUpper();
}

// Files said to be ASCII or Latin-1 are nearly always Windows-1252 (curly quotes, the euro sign
// and "œ" live in its 0x80-0x9F range, which Latin-1 fills with control characters), and Latin-5
// files likewise Windows-1254.
QByteArray windows_superset(const QByteArray &name) {
    if (name.isEmpty() || name == "ASCII" || name == "US-ASCII" || name == "ISO-8859-1")
        return "windows-1252";
    if (name == "ISO-8859-9")
        return "windows-1254";
    return name;
}

QString decode_legacy(const QByteArray &bytes) {
    for (const QByteArray &name :
         {windows_superset(detect_encoding(bytes)), QByteArray("windows-1252")}) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

// The length of `bytes` without a UTF-8 sequence cut off at its end (a lead byte followed by
// fewer continuation bytes than it announces), or the whole length when there is none.
qsizetype without_cut_character(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const uchar byte = uchar(bytes[size - back]);
        if (byte >= 0x80 && byte < 0xC0)
            continue; // a continuation byte: look further back for its lead
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

bool has_non_ascii(QByteArrayView bytes) {
    for (char byte : bytes) {
        if (uchar(byte) >= 0x80)
            return true;
    }
    return false;
}

// A whole number of ASCII digits of at most `max_digits` digits.
std::optional<qint64> read_digits(QStringView text, qsizetype max_digits) {
    if (!is_ascii_digits(text) || text.size() > max_digits)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// [h...:]m:s[,.fraction] in milliseconds; the fraction is a decimal fraction of a second, of which
// the first three digits count.
std::optional<qint64> parse_srt_time(QStringView text) {
    // One pass finds the decimal mark (the first comma, else the first dot) and the colons.
    qsizetype mark = -1;
    qsizetype dot = -1;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size && mark < 0; ++i) {
        if (text[i] == u',')
            mark = i;
        else if (text[i] == u'.' && dot < 0)
            dot = i;
    }
    const qsizetype separator = mark >= 0 ? mark : dot;
    QStringView clock = text;
    qint64 milliseconds = 0;
    if (separator >= 0) {
        clock = text.first(separator);
        const QStringView fraction = text.mid(separator + 1);
        if (!is_ascii_digits(fraction))
            return std::nullopt;
        const QStringView first = fraction.left(3);
        milliseconds = *read_digits(first, 3);
        for (qsizetype i = first.size(); i < 3; ++i)
            milliseconds *= 10;
    }

    // Two or three fields separated by ":".
    qsizetype colons[3] = {-1, -1, -1};
    int colon_count = 0;
    for (qsizetype i = 0; i < clock.size(); ++i) {
        if (clock[i] == u':') {
            if (colon_count == 2)
                return std::nullopt;
            colons[colon_count++] = i;
        }
    }
    if (colon_count == 0)
        return std::nullopt;
    const bool has_hours = colon_count == 2;
    const auto hours =
        has_hours ? read_digits(clock.first(colons[0]), 9) : std::optional<qint64>(0);
    const qsizetype minutes_start = has_hours ? colons[0] + 1 : 0;
    const qsizetype minutes_end = has_hours ? colons[1] : colons[0];
    // One to three digits, as other players forgive "00:00:013,567".
    const auto minutes = read_digits(clock.mid(minutes_start, minutes_end - minutes_start), 3);
    const auto seconds = read_digits(clock.mid(minutes_end + 1), 3);
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + milliseconds;
}

// "start --> end", with anything after the end time (such as position coordinates) ignored.
std::optional<std::pair<qint64, qint64>> parse_timing_line(QStringView line) {
    const qsizetype arrow = find_arrow(line);
    const QStringView after = line.mid(arrow + 3).trimmed();
    qsizetype end_length = 0;
    while (end_length < after.size() && !after[end_length].isSpace())
        ++end_length;
    const auto start = parse_srt_time(line.left(arrow).trimmed());
    const auto end = parse_srt_time(after.left(end_length));
    if (!start || !end)
        return std::nullopt;
    return std::make_pair(*start, *end);
}

bool is_timing_line(QStringView line) {
    return find_arrow(line) >= 0;
}

} // namespace

QString decode_subtitle_text(const QByteArray &bytes, const QByteArray &encoding) {
    if (!encoding.isEmpty()) {
        QStringDecoder chosen(encoding.constData());
        if (chosen.isValid())
            return chosen.decode(bytes);
    }
    return decode_subtitle_text(bytes);
}

QString decode_subtitle_text(const QByteArray &bytes) {
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    // Stateless, so that bytes ending inside a character are not taken for UTF-8 as they stand:
    // a Windows-1252 file whose last byte is "é" would lose that letter.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // A UTF-8 file cut off inside its last character is still UTF-8 when what comes before holds
    // UTF-8 characters of more than one byte: the cut character goes.
    const QByteArrayView whole = QByteArrayView(bytes).first(without_cut_character(bytes));
    if (whole.size() < bytes.size() && has_non_ascii(whole) && whole.isValidUtf8())
        return QString::fromUtf8(whole);
    return decode_legacy(bytes);
}

SubtitleCueList parse_srt(const QString &text) {
    return parse_srt(text, nullptr);
}

SubtitleCueList parse_srt(const QString &text, const std::atomic<bool> *keep_reading) {
    const std::vector<QStringView> lines = split_text_lines(text);
    const size_t count = lines.size();
    // Line `k` opens the next item: its timing line, or an item number right above one. This ends
    // the text of an item that is not followed by a blank line.
    const auto opens_item = [&](size_t k) {
        return is_timing_line(lines[k]) || (k + 1 < count && is_ascii_digits(lines[k].trimmed()) &&
                                            is_timing_line(lines[k + 1]));
    };

    SubtitleCueList cues;
    size_t i = 0;
    while (i < count && !parse_abandoned(keep_reading)) {
        // Item numbers, blank lines and stray text outside an item are passed over.
        if (!is_timing_line(lines[i])) {
            ++i;
            continue;
        }
        const auto times = parse_timing_line(lines[i]);
        ++i;
        const size_t first = i;
        for (; i < count && !lines[i].trimmed().isEmpty() && !opens_item(i); ++i) {
        }
        // An unreadable timing line loses its item only.
        if (!times)
            continue;
        // The text lines follow each other in `text`: one slice, with its line ends made LF.
        QString cue_text;
        if (i > first) {
            const QStringView last = lines[i - 1];
            const QStringView slice(lines[first].data(), last.data() + last.size());
            cue_text = slice.contains(u'\r') ? to_line_feeds(slice) : slice.toString();
        }
        cues.append(SubtitleCue{times->first, times->second, std::move(cue_text)});
    }
    return cues;
}

SubtitleCueList read_srt_file(const QString &path) {
    return read_srt_file(path, QByteArray(), nullptr);
}

QByteArray read_subtitle_file(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitleReadError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SubtitleReadError(path + QStringLiteral(": ") + file.errorString());
    return bytes;
}

SubtitleCueList read_srt_file(const QString &path, const QByteArray &encoding,
                              const std::atomic<bool> *keep_reading) {
    return parse_srt(decode_subtitle_text(read_subtitle_file(path), encoding), keep_reading);
}

} // namespace nuvra
