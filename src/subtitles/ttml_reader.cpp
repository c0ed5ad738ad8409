#include "subtitles/ttml_reader.h"

#include "platform/app_environment.h"
#include "subtitles/checked_math.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace nuvra {

namespace {

// A TTML `p` element: its timing attributes as written and its text as gathered so far.
struct Paragraph {
    QString begin;
    QString end;
    QString text;
};

class TimeError {
public:
    explicit TimeError(QString description) : description(std::move(description)) {}
    QString description;
};

constexpr size_t max_nested_paragraphs = 10;

bool has_non_space(const QString &text) {
    for (QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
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

} // namespace

std::optional<qint64> parse_ttml_time(QStringView time_str) {
    try {
        return parse_ttml_time_or_throw(time_str);
    } catch (const TimeError &error) {
        print_line(QStringLiteral("Error parsing TTML time: ") + error.description);
        return std::nullopt;
    }
}

SubtitleCueList parse_ttml(const QByteArray &bytes) {
    if (!QByteArrayView(bytes).isValidUtf8()) {
        print_line(QStringLiteral("Error loading TTML file: the text is not valid UTF-8"));
        return {};
    }

    // The text of a paragraph is gathered in document order as the reader goes: its leading text,
    // then for each element inside it a line feed (an element whose name ends in "br") or that
    // element's leading text, and each element's tail, the text after its end tag, when that
    // holds more than white space. The paragraph's own tail counts on the same terms. Paragraphs
    // inside paragraphs (not valid TTML, but well-formed) feed every paragraph that holds them.
    std::vector<Paragraph> paragraphs;
    struct Open {
        int paragraph; // index in `paragraphs` when the element is a TTML `p`, else -1
        bool is_break;
    };
    std::vector<Open> open;
    std::vector<int> open_paragraphs; // the paragraphs whose end tag has not come yet
    bool in_tail = false;             // character data is the tail of the element just closed
    QString tail;
    int tail_paragraph = -1; // the paragraph the pending tail follows, if it follows one

    const auto append_to_open = [&](QStringView text) {
        for (int index : open_paragraphs)
            paragraphs[size_t(index)].text += text;
    };
    const auto flush_tail = [&] {
        if (has_non_space(tail)) {
            append_to_open(tail);
            if (tail_paragraph >= 0)
                paragraphs[size_t(tail_paragraph)].text += tail;
        }
        tail.clear();
        tail_paragraph = -1;
    };

    // The reader takes the bytes as they are when it would read them as UTF-8 anyway, which spares
    // it a round trip through UTF-16; otherwise it gets the decoded text, which it cannot take for
    // anything but UTF-8.
    QXmlStreamReader xml;
    if (read_as_utf8_by_xml_reader(bytes))
        xml.addData(bytes);
    else
        xml.addData(QString::fromUtf8(bytes));
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            flush_tail();
            in_tail = false;
            const bool is_break = xml.name().endsWith(u"br");
            if (is_break)
                append_to_open(u"\n");
            int index = -1;
            if (xml.name() == u"p" && xml.namespaceUri() == ttml_namespace) {
                // Each paragraph gathers the text of every paragraph inside it, so the work grows
                // with the square of their nesting; TTML nests none, a hostile file thousands.
                if (open_paragraphs.size() >= max_nested_paragraphs) {
                    print_line(QStringLiteral("Error loading TTML file: paragraphs nested more "
                                              "than %1 deep (line %2)")
                                   .arg(max_nested_paragraphs)
                                   .arg(xml.lineNumber()));
                    return {};
                }
                Paragraph paragraph;
                const QXmlStreamAttributes attributes = xml.attributes();
                for (const QXmlStreamAttribute &attribute : attributes) {
                    if (!attribute.namespaceUri().isEmpty())
                        continue;
                    if (attribute.name() == u"begin")
                        paragraph.begin = attribute.value().toString();
                    else if (attribute.name() == u"end")
                        paragraph.end = attribute.value().toString();
                }
                index = int(paragraphs.size());
                paragraphs.push_back(std::move(paragraph));
                open_paragraphs.push_back(index);
            }
            open.push_back(Open{index, is_break});
            break;
        }
        case QXmlStreamReader::EndElement:
            flush_tail();
            in_tail = true;
            if (!open.empty()) {
                tail_paragraph = open.back().paragraph;
                if (tail_paragraph >= 0)
                    open_paragraphs.pop_back();
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (in_tail)
                tail += xml.text();
            else if (!open.empty() && !open.back().is_break)
                append_to_open(xml.text());
            break;
        default: // comments, processing instructions and the document type add no text
            break;
        }
    }
    flush_tail();
    if (xml.hasError()) {
        print_line(QStringLiteral("Error loading TTML file: %1 (line %2, column %3)")
                       .arg(xml.errorString())
                       .arg(xml.lineNumber())
                       .arg(xml.columnNumber()));
        return {};
    }

    SubtitleCueList cues;
    for (const Paragraph &paragraph : paragraphs) {
        const auto start = parse_ttml_time(paragraph.begin);
        const auto end = parse_ttml_time(paragraph.end);
        if (!start || !end)
            continue;
        const QString text = paragraph.text.trimmed();
        if (!text.isEmpty())
            cues.append(SubtitleCue{*start, *end, text});
    }
    return cues;
}

SubtitleCueList read_ttml_file(const QString &path) {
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
    return parse_ttml(bytes);
}

} // namespace nuvra
