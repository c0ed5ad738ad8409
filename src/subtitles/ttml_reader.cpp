#include "subtitles/ttml_reader.h"

#include "platform/app_environment.h"
#include "subtitles/checked_math.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nuvra {

namespace {

constexpr char16_t metadata_namespace[] = u"http://www.w3.org/ns/ttml#metadata";
constexpr char16_t parameter_namespace[] = u"http://www.w3.org/ns/ttml#parameter";
constexpr char16_t xml_namespace[] = u"http://www.w3.org/XML/1998/namespace";

// Where a TTML element is active, in milliseconds of media time; no end means "as long as there
// is media".
struct Interval {
    qint64 begin = 0;
    std::optional<qint64> end;
    bool active = true;
};

// A run of a paragraph's content that is shown over one interval.
struct Piece {
    QString text;
    bool is_break = false;
    bool preserve = false; // xml:space="preserve": white space and line feeds as written
    Interval when;
};

// A TTML `p` element: when it is active and its content as gathered so far.
struct Paragraph {
    Interval when;
    std::vector<Piece> pieces;
};

// A paragraph with more distinct times in it than this shows its text over its whole interval
// instead of a cue for each stretch, which would grow with the square of them.
constexpr size_t max_times_in_paragraph = 256;

class TimeError {
public:
    explicit TimeError(QString description) : description(std::move(description)) {}
    QString description;
};

constexpr size_t max_nested_paragraphs = 10;

// True when the XML reader, given these bytes (valid UTF-8), reads them as UTF-8: no declaration
// names another encoding, and the first bytes hold no NUL that it could take for UTF-16 or UTF-32.
bool read_as_utf8_by_xml_reader(const QByteArray &bytes) {
    if (bytes.left(4).contains('\0'))
        return false;
    QByteArrayView head(bytes);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    if (!head.startsWith("<?xml"))
        return true;
    const qsizetype close = head.indexOf("?>");
    if (close < 0)
        return false;
    const QByteArrayView declaration = head.first(close);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0)
        return true;
    QByteArrayView rest = declaration.sliced(key + 8).trimmed();
    if (!rest.startsWith('='))
        return false;
    rest = rest.sliced(1).trimmed();
    if (rest.isEmpty() || (rest[0] != '"' && rest[0] != '\''))
        return false;
    const qsizetype end = rest.indexOf(rest[0], 1);
    if (end < 0)
        return false;
    const QByteArray name = rest.sliced(1, end - 1).toByteArray().toLower();
    return name == "utf-8" || name == "utf8";
}

qint64 whole_number(QStringView text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        throw TimeError(QStringLiteral("invalid whole number: '%1'").arg(text));
    return value;
}

std::optional<qint64> parse_ttml_time_or_throw(QStringView time_str) {
    if (time_str.isEmpty())
        return std::nullopt;
    if (time_str.endsWith(u"ms"))
        return whole_number(time_str.chopped(2));
    if (time_str.endsWith(u's')) {
        const QStringView number = time_str.chopped(1);
        bool ok = false;
        const double seconds = number.toDouble(&ok);
        const double milliseconds = seconds * 1000.0;
        if (!ok || !std::isfinite(milliseconds))
            throw TimeError(QStringLiteral("invalid number of seconds: '%1'").arg(number));
        // Beyond about 292 million years a count of milliseconds no longer fits.
        if (std::fabs(milliseconds) >= 9.2e18)
            throw TimeError(QStringLiteral("time out of range: '%1'").arg(time_str));
        return qint64(milliseconds);
    }
    if (!time_str.contains(u':'))
        return std::nullopt;

    const QList<QStringView> fields = time_str.split(u':');
    if (fields.size() != 3)
        return std::nullopt;
    QStringView seconds_text = fields[2];
    qint64 fraction_ms = 0;
    const qsizetype dot = seconds_text.indexOf(u'.');
    if (dot >= 0) {
        QString digits = seconds_text.mid(dot + 1).left(3).toString();
        while (digits.size() < 3)
            digits += QLatin1Char('0');
        fraction_ms = whole_number(digits);
        seconds_text = seconds_text.left(dot);
    }
    const qint64 hours = whole_number(fields[0]);
    const qint64 minutes = whole_number(fields[1]);
    const qint64 seconds = whole_number(seconds_text);
    auto total = multiply_add(hours, 60, minutes);
    total = total ? multiply_add(*total, 60, seconds) : std::nullopt;
    total = total ? multiply_add(*total, 1000, fraction_ms) : std::nullopt;
    if (!total)
        throw TimeError(QStringLiteral("time out of range: '%1'").arg(time_str));
    return total;
}

// The value of the attribute `name` in `space` (empty for an unqualified one), empty when absent.
QStringView attribute(const QXmlStreamAttributes &attributes, QStringView space, QStringView name) {
    for (const QXmlStreamAttribute &entry : attributes) {
        if (entry.name() == name && entry.namespaceUri() == space)
            return entry.value();
    }
    return {};
}

// The nearest whole millisecond: frames and ticks rarely fall on one.
qint64 checked_milliseconds(double milliseconds, QStringView time_str) {
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9.2e18)
        throw TimeError(QStringLiteral("time out of range: '%1'").arg(time_str));
    return std::llround(milliseconds);
}

double decimal_number(QStringView text) {
    // Digits with at most one dot among them; toDouble alone would take exponents and "inf".
    bool digits = false;
    int dots = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.')
            ++dots;
        else
            throw TimeError(QStringLiteral("invalid number: '%1'").arg(text));
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!digits || dots > 1 || !ok)
        throw TimeError(QStringLiteral("invalid number: '%1'").arg(text));
    return value;
}

std::optional<qint64> parse_full_time_or_throw(QStringView time_str, const TtmlRates &rates) {
    if (time_str.contains(u':')) {
        if (time_str.count(u':') != 3)
            return parse_ttml_time_or_throw(time_str);
        const QList<QStringView> fields = time_str.split(u':');
        // hh:mm:ss:ff[.subframes]
        const qint64 hours = whole_number(fields[0]);
        const qint64 minutes = whole_number(fields[1]);
        const qint64 seconds = whole_number(fields[2]);
        const double frames = decimal_number(fields[3]);
        auto total = multiply_add(hours, 60, minutes);
        total = total ? multiply_add(*total, 60, seconds) : std::nullopt;
        total = total ? multiply_add(*total, 1000, 0) : std::nullopt;
        if (!total)
            throw TimeError(QStringLiteral("time out of range: '%1'").arg(time_str));
        return checked_milliseconds(double(*total) + frames * 1000.0 / rates.frame_rate, time_str);
    }
    qsizetype metric_start = time_str.size();
    while (metric_start > 0 && time_str[metric_start - 1].isLetter())
        --metric_start;
    const QStringView metric = time_str.mid(metric_start);
    const QStringView number = time_str.left(metric_start);
    double scale = 0;
    if (metric == u"h")
        scale = 3600000.0;
    else if (metric == u"m")
        scale = 60000.0;
    else if (metric == u"f")
        scale = 1000.0 / rates.frame_rate;
    else if (metric == u"t")
        scale = 1000.0 / rates.tick_rate;
    else if (metric == u"ms" && number.contains(u'.'))
        scale = 1.0;
    else
        return parse_ttml_time_or_throw(time_str);
    return checked_milliseconds(decimal_number(number) * scale, time_str);
}

// A positive rate from an attribute, or `fallback`.
double rate_attribute(QStringView text, double fallback) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 && std::isfinite(value) ? value : fallback;
}

TtmlRates rates_of(const QXmlStreamAttributes &attributes) {
    const QStringView frame_rate = attribute(attributes, parameter_namespace, u"frameRate");
    const QStringView multiplier =
        attribute(attributes, parameter_namespace, u"frameRateMultiplier");
    const QStringView tick_rate = attribute(attributes, parameter_namespace, u"tickRate");
    const QStringView sub_frame_rate = attribute(attributes, parameter_namespace, u"subFrameRate");
    TtmlRates rates;
    rates.frame_rate = rate_attribute(frame_rate, 30);
    const QList<QStringView> ratio = multiplier.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (ratio.size() == 2) {
        const double numerator = rate_attribute(ratio[0], 1);
        const double denominator = rate_attribute(ratio[1], 1);
        rates.frame_rate = rates.frame_rate * numerator / denominator;
    }
    const double default_ticks =
        frame_rate.isEmpty() ? 1 : rates.frame_rate * rate_attribute(sub_frame_rate, 1);
    rates.tick_rate = rate_attribute(tick_rate, default_ticks);
    return rates;
}

std::optional<qint64> add_times(qint64 a, qint64 b) {
    return multiply_add(a, 1, b);
}

// The interval of an element with these timing attributes inside `parent`; `base` is where its
// times count from (the parent's begin, or the end of the previous child in a sequence). A time
// that cannot be read leaves the element inactive.
Interval interval_of(const QXmlStreamAttributes &attributes, const Interval &parent, qint64 base,
                     const TtmlRates &rates) {
    Interval result;
    if (!parent.active)
        return Interval{0, 0, false};
    const QStringView begin_text = attribute(attributes, {}, u"begin");
    const QStringView end_text = attribute(attributes, {}, u"end");
    const QStringView dur_text = attribute(attributes, {}, u"dur");
    std::optional<qint64> begin = base;
    if (!begin_text.isEmpty()) {
        const auto offset = parse_ttml_time(begin_text.trimmed(), rates);
        begin = offset ? add_times(base, *offset) : std::nullopt;
    }
    if (!begin)
        return Interval{0, 0, false};
    std::optional<qint64> end = parent.end;
    if (!end_text.isEmpty()) {
        const auto offset = parse_ttml_time(end_text.trimmed(), rates);
        const auto value = offset ? add_times(base, *offset) : std::nullopt;
        if (!value)
            return Interval{0, 0, false};
        end = value;
    }
    if (!dur_text.isEmpty()) {
        const auto duration = parse_ttml_time(dur_text.trimmed(), rates);
        const auto value = duration ? add_times(*begin, *duration) : std::nullopt;
        if (!value)
            return Interval{0, 0, false};
        if (!end_text.isEmpty() || !end || *value < *end)
            end = end_text.isEmpty() ? *value : std::min(*end, *value);
    }
    result.begin = std::max(*begin, parent.begin);
    result.end = end;
    if (parent.end && (!result.end || *result.end > *parent.end))
        result.end = parent.end;
    result.active = !result.end || *result.end >= result.begin;
    return result;
}

bool is_xml_space(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The text of the pieces active over [from, to]: default white space collapsed to one space and
// dropped at line ends, preserved white space kept, breaks as line feeds.
QString text_between(const std::vector<Piece> &pieces, qint64 from, qint64 to) {
    QString text;
    bool pending_space = false; // collapsed white space, written only before more on the line
    bool line_start = true;
    // Appends a run of text without line feeds (or one line feed).
    const auto put = [&](QStringView run) {
        if (run == u"\n") {
            line_start = true;
        } else {
            if (pending_space && !line_start)
                text += QLatin1Char(' ');
            line_start = false;
        }
        pending_space = false;
        text += run;
    };
    for (const Piece &piece : pieces) {
        if (!piece.when.active || piece.when.begin > from ||
            (piece.when.end && *piece.when.end < to))
            continue;
        if (piece.is_break) {
            put(u"\n");
            continue;
        }
        const QStringView content(piece.text);
        const qsizetype size = content.size();
        qsizetype i = 0;
        while (i < size) {
            qsizetype j = i;
            if (piece.preserve) {
                while (j < size && content[j] != u'\n')
                    ++j;
                if (j > i)
                    put(content.mid(i, j - i));
                if (j < size)
                    put(u"\n");
                i = j + 1;
                continue;
            }
            while (j < size && !is_xml_space(content[j]))
                ++j;
            if (j > i)
                put(content.mid(i, j - i));
            while (j < size && is_xml_space(content[j])) {
                pending_space = true;
                ++j;
            }
            i = j;
        }
    }
    return text.trimmed();
}

// The cues of one paragraph: one for each stretch of its interval over which the same text shows.
void add_cues(const Paragraph &paragraph, SubtitleCueList &cues) {
    if (!paragraph.when.active || !paragraph.when.end)
        return;
    const qint64 begin = paragraph.when.begin;
    const qint64 end = *paragraph.when.end;
    // Most paragraphs are timed as a whole: one cue.
    const bool timed_as_a_whole =
        std::all_of(paragraph.pieces.begin(), paragraph.pieces.end(), [&](const Piece &piece) {
            return piece.when.active && piece.when.begin <= begin && piece.when.end &&
                   *piece.when.end >= end;
        });
    if (timed_as_a_whole) {
        const QString text = text_between(paragraph.pieces, begin, end);
        if (!text.isEmpty())
            cues.append(SubtitleCue{begin, end, text});
        return;
    }
    std::vector<qint64> times{begin, end};
    for (const Piece &piece : paragraph.pieces) {
        if (!piece.when.active)
            continue;
        if (piece.when.begin > begin && piece.when.begin < end)
            times.push_back(piece.when.begin);
        if (piece.when.end && *piece.when.end > begin && *piece.when.end < end)
            times.push_back(*piece.when.end);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > max_times_in_paragraph)
        times = {begin, end};
    const qsizetype first_cue = cues.size();
    for (size_t i = 0; i + 1 < times.size() || (i == 0 && times.size() == 1); ++i) {
        const qint64 from = times[i];
        const qint64 to = times.size() == 1 ? times[0] : times[i + 1];
        const QString text = text_between(paragraph.pieces, from, to);
        if (text.isEmpty())
            continue;
        // A stretch that goes on with the same text extends the cue before it.
        if (cues.size() > first_cue && cues.last().end == from && cues.last().text == text)
            cues.last().end = to;
        else
            cues.append(SubtitleCue{from, to, text});
    }
}

} // namespace

std::optional<qint64> parse_ttml_time(QStringView time_str) {
    try {
        return parse_ttml_time_or_throw(time_str);
    } catch (const TimeError &error) {
        print_line(QStringLiteral("Error parsing TTML time: ") + error.description);
        return std::nullopt;
    }
}

std::optional<qint64> parse_ttml_time(QStringView time_str, const TtmlRates &rates) {
    try {
        return parse_full_time_or_throw(time_str, rates);
    } catch (const TimeError &error) {
        print_line(QStringLiteral("Error parsing TTML time: ") + error.description);
        return std::nullopt;
    }
}

SubtitleCueList parse_ttml(const QByteArray &bytes) {
    return parse_ttml(bytes, nullptr);
}

SubtitleCueList parse_ttml(const QByteArray &bytes, const std::atomic<bool> *keep_reading) {
    if (!QByteArrayView(bytes).isValidUtf8()) {
        print_line(QStringLiteral("Error loading TTML file: the text is not valid UTF-8"));
        return {};
    }

    // The reader goes through the document once. Each open element knows when it is active and
    // how its white space reads; the content inside a paragraph becomes pieces of text and line
    // breaks, each with the interval of the element it belongs to. Paragraphs inside paragraphs
    // (not valid TTML, but well-formed) feed every paragraph that holds them.
    struct Open {
        Interval when;
        bool sequence = false; // timeContainer="seq": children follow each other
        qint64 next_begin = 0; // in a sequence, where the next child's times count from
        bool ignored = false;  // head, metadata, ttm:* and, inside paragraphs, other namespaces
        bool preserve = false; // xml:space="preserve"
        bool is_paragraph = false;
    };
    std::vector<Paragraph> paragraphs;
    std::vector<Open> open;
    std::vector<size_t> open_paragraphs; // the paragraphs whose end tag has not come yet
    TtmlRates rates;
    bool rates_read = false;

    const auto add_piece = [&](QStringView text, bool is_break, bool preserve,
                               const Interval &when) {
        for (size_t index : open_paragraphs) {
            std::vector<Piece> &pieces = paragraphs[index].pieces;
            // Text next to text shown over the same interval grows one piece.
            if (!pieces.empty() && !is_break && !pieces.back().is_break &&
                pieces.back().preserve == preserve && pieces.back().when.begin == when.begin &&
                pieces.back().when.end == when.end && pieces.back().when.active == when.active)
                pieces.back().text += text;
            else
                pieces.push_back(Piece{text.toString(), is_break, preserve, when});
        }
    };

    // The reader takes the bytes as they are when it would read them as UTF-8 anyway, which spares
    // it a round trip through UTF-16; otherwise it gets the decoded text, which it cannot take for
    // anything but UTF-8.
    QXmlStreamReader xml;
    if (read_as_utf8_by_xml_reader(bytes))
        xml.addData(bytes);
    else
        xml.addData(QString::fromUtf8(bytes));
    Open document; // stands for the parent of the root element
    while (!xml.atEnd() && !parse_abandoned(keep_reading)) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            Open &parent = open.empty() ? document : open.back();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (!rates_read) {
                rates = rates_of(attributes);
                rates_read = true;
            }
            const bool in_ttml = xml.namespaceUri() == ttml_namespace;
            const QStringView name = xml.name();
            Open element;
            element.when = parent.when;
            element.preserve = parent.preserve;
            element.ignored = parent.ignored || xml.namespaceUri() == metadata_namespace ||
                              (in_ttml && (name == u"head" || name == u"metadata")) ||
                              (!in_ttml && !open_paragraphs.empty());
            const QStringView space = attribute(attributes, xml_namespace, u"space");
            if (space == u"preserve")
                element.preserve = true;
            else if (space == u"default")
                element.preserve = false;
            if (in_ttml && !element.ignored) {
                const qint64 base = parent.sequence ? parent.next_begin : parent.when.begin;
                element.when = interval_of(attributes, parent.when, base, rates);
                element.sequence = attribute(attributes, {}, u"timeContainer") == u"seq";
                element.next_begin = element.when.begin;
                if (parent.sequence) {
                    // The next sibling starts where this one ends; after one without an end, never.
                    if (element.when.active && element.when.end)
                        parent.next_begin = *element.when.end;
                    else if (element.when.active)
                        parent.when.active = false;
                }
                if (name == u"br") {
                    if (!open_paragraphs.empty())
                        add_piece({}, true, element.preserve, element.when);
                } else if (name == u"p") {
                    // Each paragraph gathers the text of every paragraph inside it, so the work
                    // grows with the square of their nesting; TTML nests none, a hostile file
                    // thousands.
                    if (open_paragraphs.size() >= max_nested_paragraphs) {
                        print_line(QStringLiteral("Error loading TTML file: paragraphs nested "
                                                  "more than %1 deep (line %2)")
                                       .arg(max_nested_paragraphs)
                                       .arg(xml.lineNumber()));
                        return {};
                    }
                    element.is_paragraph = true;
                    open_paragraphs.push_back(paragraphs.size());
                    paragraphs.push_back(Paragraph{element.when, {}});
                }
            }
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                if (open.back().is_paragraph)
                    open_paragraphs.pop_back();
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !open.back().ignored && !open_paragraphs.empty())
                add_piece(xml.text(), false, open.back().preserve, open.back().when);
            break;
        default: // comments, processing instructions and the document type add no text
            break;
        }
    }
    if (xml.hasError()) {
        print_line(QStringLiteral("Error loading TTML file: %1 (line %2, column %3)")
                       .arg(xml.errorString())
                       .arg(xml.lineNumber())
                       .arg(xml.columnNumber()));
        return {};
    }

    SubtitleCueList cues;
    for (const Paragraph &paragraph : paragraphs)
        add_cues(paragraph, cues);
    return cues;
}

SubtitleCueList read_ttml_file(const QString &path) {
    return read_ttml_file(path, nullptr);
}

SubtitleCueList read_ttml_file(const QString &path, const std::atomic<bool> *keep_reading) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print_line(QStringLiteral("Error loading TTML file: ") + path + QStringLiteral(": ") +
                   file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        print_line(QStringLiteral("Error loading TTML file: ") + path + QStringLiteral(": ") +
                   file.errorString());
        return {};
    }
    return parse_ttml(bytes, keep_reading);
}

} // namespace nuvra
