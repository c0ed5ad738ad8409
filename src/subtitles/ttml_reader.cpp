#include "subtitles/ttml_reader.h"

#include "platform/app_environment.h"
#include "subtitles/checked_math.h"
#include "subtitles/quick_xml.h"

#include <QFile>
#include <QXmlStreamReader>

#include "subtitles/text_lines.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace nuvra {

namespace {

constexpr char16_t metadata_namespace[] = u"http://www.w3.org/ns/ttml#metadata";
constexpr char16_t parameter_namespace[] = u"http://www.w3.org/ns/ttml#parameter";
constexpr char16_t styling_namespace[] = u"http://www.w3.org/ns/ttml#styling";
constexpr char16_t xml_namespace[] = u"http://www.w3.org/XML/1998/namespace";

// Where a TTML element is active, in milliseconds of media time; no end means "as long as there
// is media".
struct Interval {
    qint64 begin = 0;
    std::optional<qint64> end;
    bool active = true;
    bool readable = true; // false when a time could not be read or the parent is inactive
};

// A run of a paragraph's content that is shown over one interval; the text lives as long as the
// document or the reader's copies of it.
struct Piece {
    QStringView text;
    bool is_break = false;
    bool preserve = false; // xml:space="preserve": white space and line feeds as written
    Interval when;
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

void print_too_deep(qint64 line) {
    print_line(
        QStringLiteral("Error loading TTML file: paragraphs nested more than %1 deep (line %2)")
            .arg(max_nested_paragraphs)
            .arg(line));
}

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

std::optional<qint64> add_times(qint64 a, qint64 b) {
    return multiply_add(a, 1, b);
}

qint64 small_number(QStringView digits) {
    qint64 value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// The first three digits of a decimal fraction as milliseconds; no value unless all are digits.
std::optional<qint64> fraction_ms(QStringView digits) {
    if (!digits.isEmpty() && !is_ascii_digits(digits))
        return std::nullopt;
    qint64 ms = 0;
    for (qsizetype i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return ms;
}

// The common forms, read without the general parser's splitting: "hh:mm:ss[.fff]" and whole
// milliseconds "Nms". No value for anything else, which the general parser then reads.
std::optional<qint64> quick_time(QStringView text) {
    constexpr qsizetype max_digits = 12; // far from overflowing in any sum below
    if (text.endsWith(u"ms")) {
        const QStringView digits = text.chopped(2);
        if (digits.size() <= max_digits && is_ascii_digits(digits))
            return small_number(digits);
        return std::nullopt;
    }
    const qsizetype first = text.indexOf(u':');
    if (first < 1 || first > max_digits || text.size() < first + 6 || text[first + 3] != u':')
        return std::nullopt;
    const QStringView hours = text.first(first);
    const QStringView minutes = text.mid(first + 1, 2);
    const QStringView seconds = text.mid(first + 4, 2);
    const QStringView rest = text.mid(first + 6);
    if (!is_ascii_digits(hours) || !is_ascii_digits(minutes) || !is_ascii_digits(seconds))
        return std::nullopt;
    qint64 fraction = 0;
    if (!rest.isEmpty()) {
        if (rest[0] != u'.' || rest.size() > max_digits)
            return std::nullopt;
        const auto ms = fraction_ms(rest.mid(1));
        if (!ms || rest.size() == 1)
            return std::nullopt;
        fraction = *ms;
    }
    return ((small_number(hours) * 60 + small_number(minutes)) * 60 + small_number(seconds)) *
               1000 +
           fraction;
}

// The times of music services' lyrics: bare seconds "19.764" and "m:ss.fff".
std::optional<qint64> music_time(QStringView text) {
    constexpr qsizetype max_digits = 12;
    const qsizetype colon = text.indexOf(u':');
    const QStringView minutes = colon < 0 ? QStringView() : text.first(colon);
    const QStringView seconds = colon < 0 ? text : text.mid(colon + 1);
    const qsizetype dot = seconds.indexOf(u'.');
    const QStringView whole = dot < 0 ? seconds : seconds.first(dot);
    if ((colon >= 0 && (!is_ascii_digits(minutes) || minutes.size() > max_digits)) ||
        !is_ascii_digits(whole) || whole.size() > max_digits ||
        (dot >= 0 && dot + 1 == seconds.size()))
        return std::nullopt;
    const auto ms = fraction_ms(dot < 0 ? QStringView() : seconds.mid(dot + 1));
    if (!ms)
        return std::nullopt;
    return ((colon < 0 ? 0 : small_number(minutes)) * 60 + small_number(whole)) * 1000 + *ms;
}

// The value of the attribute `name` in `space` (empty for an unqualified one), empty when absent.
QStringView attribute(const XmlAttributes &attributes, QStringView space, QStringView name) {
    for (const XmlAttribute &entry : attributes) {
        if (entry.name == name && entry.space == space)
            return entry.value;
    }
    return {};
}

// A positive rate from an attribute, or `fallback`.
double rate_attribute(QStringView text, double fallback) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 && std::isfinite(value) ? value : fallback;
}

TtmlRates rates_of(const XmlAttributes &attributes) {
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

// Lyrics from music services (Apple Music and the players that read its files) are TTML of their
// own: their times are absolute, whatever element they are on, written as bare seconds or
// "m:ss.fff", and their spans time single words of a line that is shown whole. Such documents
// declare their vendor's namespace on the root element.
bool is_music_namespace(QStringView uri) {
    return uri.contains(u"apple.com/lyric-ttml") || uri.endsWith(u"/ns/amll");
}

// The attributes the TTML model reads on every element, found in one pass.
struct TimingAttributes {
    QStringView begin;
    QStringView end;
    QStringView dur;
    QStringView time_container;
    QStringView xml_space;
    QStringView display; // tts:display
};

TimingAttributes timing_attributes(const XmlAttributes &attributes) {
    TimingAttributes found;
    for (const XmlAttribute &entry : attributes) {
        if (entry.space.isEmpty()) {
            if (entry.name == u"begin")
                found.begin = entry.value;
            else if (entry.name == u"end")
                found.end = entry.value;
            else if (entry.name == u"dur")
                found.dur = entry.value;
            else if (entry.name == u"timeContainer")
                found.time_container = entry.value;
        } else if (entry.name == u"space" && entry.space == xml_namespace) {
            found.xml_space = entry.value;
        } else if (entry.name == u"display" && entry.space == styling_namespace) {
            found.display = entry.value;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// The TTML model: one pass over the elements builds the paragraphs, each with the pieces of text
// it shows and when.

class TtmlModel : public XmlHandler {
public:
    TtmlModel() = default;

    Step start_element(QStringView space, QStringView name, const XmlAttributes &attributes,
                       const std::vector<QStringView> &declarations) override;
    void end_element() override;
    void characters(QStringView text, bool lasting) override;
    SubtitleCueList cues() const;

private:
    struct Open {
        Interval when;
        Interval shown_when;   // tts:display="none": when it would show, for a <set> to use
        bool hidden = false;   // tts:display="none"
        bool sequence = false; // timeContainer="seq": children follow each other
        qint64 next_begin = 0; // in a sequence, where the next child's times count from
        bool ignored = false;  // head, metadata, ttm:* and, inside paragraphs, other namespaces
        bool preserve = false; // xml:space="preserve"
        bool is_paragraph = false;
        size_t paragraph = 0;
    };
    struct Paragraph {
        Interval when;
        size_t first_piece = 0;
        size_t end_piece = 0; // one past its last piece, once its end tag has come
    };

    Interval interval_of(const TimingAttributes &timing, const Interval &parent, qint64 base) const;
    std::optional<qint64> time_of(QStringView text) const;
    void add_piece(QStringView text, bool is_break, bool preserve, const Interval &when);
    void add_cues(const Paragraph &paragraph, SubtitleCueList &cues) const;
    QString text_between(const Paragraph &paragraph, qint64 from, qint64 to) const;

    // The paragraphs since no paragraph was open, and their pieces.
    std::vector<Paragraph> paragraphs;
    std::vector<Piece> pieces;
    std::vector<Open> open;
    std::vector<size_t> open_paragraphs; // the paragraphs whose end tag has not come yet
    std::deque<QString> copies;          // text that the XML reader does not keep
    SubtitleCueList made;                // the cues of the paragraphs read whole
    mutable std::u16string scratch;      // text_between's text, kept for its capacity
    Open document;                       // stands for the parent of the root element
    TtmlRates rates;
    bool root_read = false;
    bool music = false;
};

std::optional<qint64> TtmlModel::time_of(QStringView text) const {
    text = trimmed_xml(text);
    if (const auto quick = quick_time(text))
        return quick;
    if (music) {
        if (const auto time = music_time(text))
            return time;
    }
    return parse_ttml_time(text, rates);
}

// The interval of an element with these timing attributes inside `parent`; `base` is where its
// times count from (the parent's begin, or the end of the previous child in a sequence). A time
// that cannot be read leaves the element inactive; so does an interval that ends where it begins.
Interval TtmlModel::interval_of(const TimingAttributes &timing, const Interval &parent,
                                qint64 base) const {
    if (!parent.active)
        return Interval{0, 0, false, false};
    const QStringView begin_text = timing.begin;
    const QStringView end_text = timing.end;
    const QStringView dur_text = timing.dur;
    std::optional<qint64> begin = base;
    if (!begin_text.isEmpty()) {
        const auto offset = time_of(begin_text);
        begin = offset ? add_times(base, *offset) : std::nullopt;
    }
    if (!begin)
        return Interval{0, 0, false, false};
    std::optional<qint64> end = parent.end;
    if (!end_text.isEmpty()) {
        const auto offset = time_of(end_text);
        const auto value = offset ? add_times(base, *offset) : std::nullopt;
        if (!value)
            return Interval{0, 0, false, false};
        end = value;
    }
    if (!dur_text.isEmpty()) {
        const auto duration = time_of(dur_text);
        const auto value = duration ? add_times(*begin, *duration) : std::nullopt;
        if (!value)
            return Interval{0, 0, false, false};
        if (!end_text.isEmpty() || !end || *value < *end)
            end = end_text.isEmpty() ? *value : std::min(*end, *value);
    }
    Interval result;
    result.begin = std::max(*begin, parent.begin);
    result.end = end;
    if (parent.end && (!result.end || *result.end > *parent.end))
        result.end = parent.end;
    result.active = !result.end || *result.end > result.begin;
    return result;
}

void TtmlModel::add_piece(QStringView text, bool is_break, bool preserve, const Interval &when) {
    pieces.push_back(Piece{text, is_break, preserve, when});
}

TtmlModel::Step TtmlModel::start_element(QStringView space, QStringView name,
                                         const XmlAttributes &attributes,
                                         const std::vector<QStringView> &declarations) {
    if (!root_read) {
        root_read = true;
        rates = rates_of(attributes);
        music = std::any_of(declarations.begin(), declarations.end(), is_music_namespace);
    }
    Open &parent = open.empty() ? document : open.back();
    const bool in_ttml = space == ttml_namespace;
    Open element;
    element.when = parent.when;
    element.preserve = parent.preserve;
    element.ignored = parent.ignored || space == metadata_namespace ||
                      (in_ttml && (name == u"head" || name == u"metadata")) ||
                      (!in_ttml && !open_paragraphs.empty());
    const TimingAttributes timing = timing_attributes(attributes);
    const QStringView xml_space = timing.xml_space;
    if (xml_space == u"preserve")
        element.preserve = true;
    else if (xml_space == u"default")
        element.preserve = false;
    if (in_ttml && !element.ignored && name == u"set") {
        // <set tts:display="auto"/> shows a hidden parent over the set's own interval.
        element.ignored = true;
        const QStringView display = timing.display;
        if (parent.hidden && !display.isEmpty() && trimmed_xml(display) != u"none") {
            const Interval shown = interval_of(timing, parent.shown_when, parent.shown_when.begin);
            if (shown.active) {
                parent.when = shown;
                if (parent.is_paragraph)
                    paragraphs[parent.paragraph].when = shown;
            }
        }
    } else if (in_ttml && !element.ignored) {
        if (music && !open_paragraphs.empty()) {
            // The words of a line: the line is shown whole.
        } else if (music) {
            element.when = interval_of(timing, parent.when, 0);
        } else {
            const qint64 base = parent.sequence ? parent.next_begin : parent.when.begin;
            element.when = interval_of(timing, parent.when, base);
            element.sequence = timing.time_container == u"seq";
            element.next_begin = element.when.begin;
            if (parent.sequence && element.when.readable && parent.when.active) {
                // The next sibling starts where this one ends; after one without an end, never.
                if (element.when.end)
                    parent.next_begin = std::max(*element.when.end, element.when.begin);
                else
                    parent.when.active = false;
            }
        }
        if (trimmed_xml(timing.display) == u"none") {
            element.hidden = true;
            element.shown_when = element.when;
            element.when.active = false;
        }
        if (name == u"br") {
            if (!open_paragraphs.empty())
                add_piece({}, true, element.preserve, element.when);
        } else if (name == u"p") {
            // Each paragraph shows the text of every paragraph inside it, so the work grows with
            // the square of their nesting; TTML nests none, a hostile file thousands.
            if (open_paragraphs.size() >= max_nested_paragraphs)
                return Step::TooDeep;
            element.is_paragraph = true;
            element.paragraph = paragraphs.size();
            open_paragraphs.push_back(paragraphs.size());
            paragraphs.push_back(Paragraph{element.when, pieces.size(), pieces.size()});
        }
    }
    open.push_back(element);
    return Step::Go;
}

void TtmlModel::end_element() {
    if (open.empty())
        return;
    if (open.back().is_paragraph) {
        paragraphs[open_paragraphs.back()].end_piece = pieces.size();
        open_paragraphs.pop_back();
        // Once no paragraph is open, the paragraphs read so far are complete: their cues are made
        // now, and their pieces make room for the next ones while still in the cache.
        if (open_paragraphs.empty()) {
            for (const Paragraph &paragraph : paragraphs)
                add_cues(paragraph, made);
            paragraphs.clear();
            pieces.clear();
            copies.clear();
        }
    }
    open.pop_back();
}

void TtmlModel::characters(QStringView text, bool lasting) {
    if (open.empty() || open_paragraphs.empty())
        return;
    const Open &element = open.back();
    // Text directly inside a sequence is a span of no duration: it never shows.
    if (element.ignored || element.sequence)
        return;
    if (!lasting) {
        copies.push_back(text.toString());
        text = copies.back();
    }
    add_piece(text, false, element.preserve, element.when);
}

// The text of the paragraph's pieces active over [from, to] as cue markup that shows it as
// written: default white space collapsed to one space and dropped at line ends, preserved white
// space kept, breaks as line feeds. The XML reader has decoded the text: the characters that the
// band's markup converter reads ("<", ">", "&", "{") go in as character references, so that the
// band shows them as written.
QString TtmlModel::text_between(const Paragraph &paragraph, qint64 from, qint64 to) const {
    std::u16string &out = scratch;
    out.clear();
    bool pending_space = false; // collapsed white space, written only before more on the line
    bool line_start = true;
    const auto put = [&](char16_t c) {
        if (pending_space && !line_start)
            out += u' ';
        pending_space = false;
        line_start = false;
        switch (c) {
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'{':
            out += u"&#123;";
            break;
        default:
            out += c;
        }
    };
    const auto line_feed = [&] {
        out += u'\n';
        line_start = true;
        pending_space = false;
    };
    for (size_t index = paragraph.first_piece; index < paragraph.end_piece; ++index) {
        const Piece &piece = pieces[index];
        if (!piece.when.active || piece.when.begin > from ||
            (piece.when.end && *piece.when.end < to))
            continue;
        if (piece.is_break) {
            line_feed();
            continue;
        }
        for (QChar character : piece.text) {
            const char16_t c = character.unicode();
            if (piece.preserve && c == u'\n')
                line_feed();
            else if (!piece.preserve && is_xml_space(c))
                pending_space = true;
            else
                put(c);
        }
    }
    // Without white space at either end.
    size_t first = 0;
    size_t last = out.size();
    while (first < last && QChar(out[first]).isSpace())
        ++first;
    while (last > first && QChar(out[last - 1]).isSpace())
        --last;
    return QString(reinterpret_cast<const QChar *>(out.data() + first), qsizetype(last - first));
}

// The cues of one paragraph: one for each stretch of its interval over which the same text shows.
// A paragraph without an end lasts until the media ends.
void TtmlModel::add_cues(const Paragraph &paragraph, SubtitleCueList &cues) const {
    if (!paragraph.when.active)
        return;
    const qint64 begin = paragraph.when.begin;
    const qint64 end = paragraph.when.end.value_or(cue_open_end);
    // Most paragraphs are timed as a whole: one cue.
    bool timed_as_a_whole = true;
    for (size_t i = paragraph.first_piece; i < paragraph.end_piece && timed_as_a_whole; ++i) {
        const Interval &when = pieces[i].when;
        timed_as_a_whole = when.active && when.begin <= begin && (!when.end || *when.end >= end);
    }
    if (timed_as_a_whole) {
        QString text = text_between(paragraph, begin, end);
        if (!text.isEmpty())
            cues.append(SubtitleCue{begin, end, std::move(text)});
        return;
    }
    std::vector<qint64> times{begin, end};
    for (size_t i = paragraph.first_piece; i < paragraph.end_piece; ++i) {
        const Interval &when = pieces[i].when;
        if (!when.active)
            continue;
        if (when.begin > begin && when.begin < end)
            times.push_back(when.begin);
        if (when.end && *when.end > begin && *when.end < end)
            times.push_back(*when.end);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > max_times_in_paragraph)
        times = {begin, end};
    const qsizetype first_cue = cues.size();
    for (size_t i = 0; i + 1 < times.size() || (i == 0 && times.size() == 1); ++i) {
        const qint64 from = times[i];
        const qint64 to = times.size() == 1 ? times[0] : times[i + 1];
        QString text = text_between(paragraph, from, to);
        if (text.isEmpty())
            continue;
        // A stretch that goes on with the same text extends the cue before it.
        if (cues.size() > first_cue && cues.last().end == from && cues.last().text == text)
            cues.last().end = to;
        else
            cues.append(SubtitleCue{from, to, std::move(text)});
    }
}

SubtitleCueList TtmlModel::cues() const {
    return made;
}

// ---------------------------------------------------------------------------------------------

// The prefix bound to `uri` by the namespace declaration whose value starts at `value_start` in
// `bytes`, as written before it: "xmlns" for a default namespace, "xmlns:p" for a prefix; empty
// when what comes before is no namespace declaration.
QByteArrayView declaration_name(QByteArrayView bytes, qsizetype value_start) {
    qsizetype i = value_start - 1; // the quote
    if (i < 0 || (bytes[i] != '"' && bytes[i] != '\''))
        return {};
    --i;
    while (i >= 0 && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        --i;
    if (i < 0 || bytes[i] != '=')
        return {};
    --i;
    while (i >= 0 && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        --i;
    const qsizetype name_end = i + 1;
    while (i >= 0 && bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r' &&
           bytes[i] != '<')
        --i;
    const QByteArrayView name = bytes.sliced(i + 1, name_end - i - 1);
    return name == "xmlns" || name.startsWith("xmlns:") ? name : QByteArrayView();
}

// The document with the namespace declarations that misuse the XML namespace made harmless: a
// prefix other than "xml" (or the default namespace) bound to it, or "xml" bound to another
// namespace. XML readers of browsers and renderers report these and read on without the
// declaration; QXmlStreamReader stops, so the prefix is bound to a namespace of no meaning.
QByteArray without_misused_xml_namespace(const QByteArray &bytes) {
    static constexpr char xml_uri[] = "http://www.w3.org/XML/1998/namespace";
    static constexpr char stand_in[] = "urn:x-nuvra:unused-namespace";
    QByteArray result = bytes;
    qsizetype from = 0;
    while ((from = QByteArrayView(result).indexOf(QByteArrayView(xml_uri), from)) >= 0) {
        const QByteArrayView name = declaration_name(result, from);
        const qsizetype length = qsizetype(sizeof(xml_uri) - 1);
        if (!name.isEmpty() && name != "xmlns:xml") {
            result.replace(from, length, stand_in);
            from += qsizetype(sizeof(stand_in) - 1);
        } else {
            from += length;
        }
    }
    from = 0;
    while ((from = QByteArrayView(result).indexOf("xmlns:xml", from)) >= 0) {
        qsizetype i = from + 9;
        while (i < result.size() &&
               (result[i] == ' ' || result[i] == '\t' || result[i] == '\n' || result[i] == '\r'))
            ++i;
        if (i < result.size() && result[i] == '=') {
            ++i;
            while (i < result.size() && (result[i] == ' ' || result[i] == '\t' ||
                                         result[i] == '\n' || result[i] == '\r'))
                ++i;
            if (i < result.size() && (result[i] == '"' || result[i] == '\'') &&
                !QByteArrayView(result).sliced(i + 1).startsWith(QByteArrayView(xml_uri)))
                result[from + 8] = '_'; // "xmlns:xm_", a prefix nothing uses
        }
        from = i;
    }
    return result;
}

// Reads the document with QXmlStreamReader into the model; false with the error printed when it
// is not well-formed or its paragraphs nest too deep.
bool read_with_stream_reader(const QByteArray &bytes, TtmlModel &model,
                             const std::atomic<bool> *keep_reading) {
    // The reader takes the bytes as they are when it would read them as UTF-8 anyway, which spares
    // it a round trip through UTF-16; otherwise it gets the decoded text, which it cannot take for
    // anything but UTF-8.
    QXmlStreamReader xml;
    if (read_as_utf8_by_xml_reader(bytes))
        xml.addData(bytes);
    else
        xml.addData(QString::fromUtf8(bytes));
    XmlAttributes attributes;
    std::vector<QStringView> declarations;
    while (!xml.atEnd() && !parse_abandoned(keep_reading)) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes &all = xml.attributes();
            attributes.clear();
            for (const QXmlStreamAttribute &entry : all)
                attributes.push_back(
                    XmlAttribute{entry.namespaceUri(), entry.name(), entry.value()});
            const QXmlStreamNamespaceDeclarations &declared = xml.namespaceDeclarations();
            declarations.clear();
            for (const QXmlStreamNamespaceDeclaration &declaration : declared)
                declarations.push_back(declaration.namespaceUri());
            if (model.start_element(xml.namespaceUri(), xml.name(), attributes, declarations) ==
                TtmlModel::Step::TooDeep) {
                print_too_deep(xml.lineNumber());
                return false;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            model.end_element();
            break;
        case QXmlStreamReader::Characters:
            model.characters(xml.text(), false);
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
        return false;
    }
    return true;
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
    const QByteArray document = without_misused_xml_namespace(bytes);
    if (read_as_utf8_by_xml_reader(document)) {
        const QString text = QString::fromUtf8(document);
        TtmlModel model;
        QuickXml reader(text, model, keep_reading);
        switch (reader.read()) {
        case QuickXml::Result::Done:
            return model.cues();
        case QuickXml::Result::TooDeep:
            print_too_deep(reader.line());
            return {};
        case QuickXml::Result::Abandoned:
            return {};
        case QuickXml::Result::GiveUp:
            break;
        }
    }
    TtmlModel model;
    if (!read_with_stream_reader(document, model, keep_reading))
        return {};
    return model.cues();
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
