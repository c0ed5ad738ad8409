/*
 * Turns the text of one subtitle cue into bounded Qt rich text with a plain copy beside it, and
 * finds the height and font size at which the rich text fits its band. Converter walks the cue
 * once: at "<", "{" and "&" a reader either consumes the markup and moves pos, or returns false
 * with pos unmoved, and the character is then treated as text. Cue text passes through put, which
 * escapes it and applies the limits, while tags write their HTML straight to out. A stack of open
 * tags keeps that HTML balanced. The band fit measures the result in a QTextDocument.
 */
#include "subtitles/cue_markup.h"

#include <QColor>
#include <QFontInfo>
#include <QTextDocument>

#include <cmath>
#include <vector>

namespace nuvra {

namespace {

// Longer "tags" and "{\...}" blocks are text: nothing real comes close.
constexpr qsizetype max_tag_length = 256;
// Markup is read up to this far into a cue, so that a cue made of tags alone stays cheap too.
constexpr qsizetype max_cue_input = max_cue_characters * 8;
// Tags nested deeper than this are dropped with their text kept.
constexpr size_t max_open_tags = 32;

// An entry on the stack of open tags. Tags without HTML of their own, such as "<c>" or a "<font>"
// with no usable colour, are entered too, so that their closing tag finds them and not an outer
// tag of the same name.
struct OpenTag {
    QString name;
    QString open_html; // what the tag became in the rich text, empty when it was dropped
    QString close_html;
};

bool is_ascii_letter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A WebVTT timestamp tag's content: digits, colons and dots, starting with a digit.
bool is_timestamp(QStringView content) {
    if (content.isEmpty() || !is_ascii_digit(content[0]))
        return false;
    for (QChar c : content) {
        if (!is_ascii_digit(c) && c != u':' && c != u'.')
            return false;
    }
    return true;
}

// The value of the attribute `name` in the attribute text of a tag (quoted or not), empty when
// it is not there.
QString attribute_value(QStringView attributes, QStringView name) {
    qsizetype i = 0;
    const qsizetype size = attributes.size();
    while (i < size) {
        while (i < size && attributes[i].isSpace())
            ++i;
        const qsizetype name_start = i;
        while (i < size && !attributes[i].isSpace() && attributes[i] != u'=')
            ++i;
        const QStringView key = attributes.mid(name_start, i - name_start);
        while (i < size && attributes[i].isSpace())
            ++i;
        QStringView value;
        if (i < size && attributes[i] == u'=') {
            ++i;
            while (i < size && attributes[i].isSpace())
                ++i;
            if (i < size && (attributes[i] == u'"' || attributes[i] == u'\'')) {
                const QChar quote = attributes[i];
                const qsizetype close = attributes.indexOf(quote, i + 1);
                const qsizetype end = close < 0 ? size : close;
                value = attributes.mid(i + 1, end - i - 1);
                // Without a closing quote the value runs to the end and i becomes size + 1, which
                // is harmless because the tests that follow are all i < size.
                i = end + 1;
            } else {
                const qsizetype value_start = i;
                while (i < size && !attributes[i].isSpace())
                    ++i;
                value = attributes.mid(value_start, i - value_start);
            }
        }
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.trimmed().toString();
        if (key.isEmpty())
            ++i;
    }
    return {};
}

// "#rrggbb" of a colour name or hexadecimal colour, empty when it is neither.
QString html_colour(const QString &value) {
    if (value.isEmpty())
        return {};
    // "red" comes out as "#ff0000". Writing the parsed colour back means that no raw cue text is
    // copied into the HTML attribute.
    const QColor colour(value);
    return colour.isValid() ? colour.name() : QString();
}

char32_t named_reference(QStringView name) {
    static const struct {
        const char16_t *name;
        char32_t value;
    } references[] = {{u"amp", u'&'},     {u"lt", u'<'},      {u"gt", u'>'},
                      {u"quot", u'"'},    {u"apos", u'\''},   {u"nbsp", 0x00A0},
                      {u"lrm", 0x200E},   {u"rlm", 0x200F},   {u"hellip", 0x2026},
                      {u"mdash", 0x2014}, {u"ndash", 0x2013}, {u"copy", 0x00A9}};
    // The comparison is case-sensitive, so "&AMP;" is not decoded and stays text.
    for (const auto &reference : references) {
        if (name == QStringView(reference.name))
            return reference.value;
    }
    return 0;
}

// The character of a reference "&...;" (without "&" and ";"), 0 when it is none.
char32_t reference_value(QStringView body) {
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.mid(hex ? 2 : 1);
        if (digits.isEmpty())
            return 0;
        for (QChar c : digits) {
            if (!(is_ascii_digit(c) || (hex && QStringView(u"abcdefABCDEF").contains(c))))
                return 0;
        }
        const uint value = digits.toUInt(&ok, hex ? 16 : 10);
        // Surrogate values and those above 0x10FFFF are no characters, and 0 is taken as the sign
        // for "none". "#x41" and "#65" both give "A".
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return char32_t(value);
    }
    return named_reference(body);
}

// Converts a single cue. It holds only a view of the text, which must outlive it, and nothing is
// reset, so run is meant for one call per object.
class Converter {
public:
    explicit Converter(QStringView cue) : in(cue) {}

    CueText run() {
        out.reserve(std::min<qsizetype>(in.size(), max_cue_characters) + 64);
        // Without pre-wrap, rich text would fold runs of spaces into one.
        out += QStringLiteral("<span style=\"white-space:pre-wrap\">");
        const qsizetype size = in.size();
        while (pos < size && !cut) {
            // Tags add no characters, so the limits in put would not stop a cue made only of
            // markup.
            if (pos >= max_cue_input) {
                cut = true;
                break;
            }
            const QChar c = in[pos];
            if (c == u'<' && read_tag())
                continue;
            if (c == u'{' && skip_override_block())
                continue;
            if (c == u'&' && read_reference())
                continue;
            if (c == u'\r') {
                // CR LF and a lone CR are one line break.
                if (pos + 1 < size && in[pos + 1] == u'\n')
                    ++pos;
                put(u'\n');
                ++pos;
                continue;
            }
            put(c);
            ++pos;
        }
        // Added directly because put takes nothing more once cut is set, and before the closing
        // tags so that the ellipsis shares the formatting of the text it ends.
        if (cut) {
            out += QChar(0x2026);
            plain += QChar(0x2026);
        }
        // Innermost first: "<b><i>x" ends in "</i></b>".
        for (auto tag = open.rbegin(); tag != open.rend(); ++tag)
            out += tag->close_html;
        out += QStringLiteral("</span>");
        return {out, plain};
    }

private:
    void put(QChar c) {
        // Ruby annotations are left out of both texts, and being skipped here they use up neither
        // the character nor the line limit.
        if (cut || in_ruby_text > 0)
            return;
        if (c == u'\n') {
            // lines starts at 1, so max_cue_lines - 1 breaks pass and the next one cuts the cue.
            if (lines >= max_cue_lines) {
                cut = true;
                return;
            }
            ++lines;
            out += QStringLiteral("<br>");
            plain += c;
            return;
        }
        // A low surrogate always follows its high one, so a cut never splits a character.
        if (characters >= max_cue_characters && !c.isLowSurrogate()) {
            cut = true;
            return;
        }
        // Counts UTF-16 units of the cue text: a surrogate pair costs two, an escaped "&lt;" one.
        ++characters;
        plain += c;
        switch (c.unicode()) {
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }

    // Reads a tag at `pos`; false when what starts there is text.
    bool read_tag() {
        const qsizetype limit = std::min(in.size(), pos + max_tag_length);
        qsizetype close = -1;
        for (qsizetype i = pos + 1; i < limit; ++i) {
            const QChar c = in[i];
            if (c == u'>') {
                close = i;
                break;
            }
            // A tag never spans these, so in "a < b <i>c</i>" the first "<" becomes text and "<i>"
            // is still read as a tag.
            if (c == u'<' || c == u'\n' || c == u'\r')
                return false;
        }
        if (close < 0)
            return false;
        const QStringView content = in.mid(pos + 1, close - pos - 1);
        if (is_timestamp(content)) {
            pos = close + 1;
            return true;
        }
        const bool closing = content.startsWith(u'/');
        const QStringView body = closing ? content.mid(1) : content;
        if (body.isEmpty() || !is_ascii_letter(body[0]))
            return false;
        // The name stops at a dot or slash as well as at a space: "c.yellow" is the tag "c" with
        // ".yellow" left over as attribute text.
        qsizetype name_end = 0;
        while (name_end < body.size() && !body[name_end].isSpace() && body[name_end] != u'.' &&
               body[name_end] != u'/')
            ++name_end;
        const QString name = body.left(name_end).toString().toLower();
        pos = close + 1;
        // A self-closing tag such as "<i/>" is consumed but not opened, since no closing tag would
        // take it off the stack again.
        if (closing)
            close_tag(name);
        else if (!body.endsWith(u'/'))
            open_tag(name, body.mid(name_end));
        return true;
    }

    void open_tag(const QString &name, QStringView attributes) {
        if (open.size() >= max_open_tags)
            return;
        OpenTag tag{name, {}, {}};
        if (name == u"b" || name == u"i" || name == u"u" || name == u"s") {
            tag.open_html = QLatin1Char('<') + name + QLatin1Char('>');
            tag.close_html = QStringLiteral("</") + name + QLatin1Char('>');
        } else if (name == u"font") {
            const QString colour = html_colour(attribute_value(attributes, u"color"));
            if (!colour.isEmpty()) {
                tag.open_html = QStringLiteral("<font color=\"") + colour + QStringLiteral("\">");
                tag.close_html = QStringLiteral("</font>");
            }
        } else if (name == u"rt") {
            // Raised only for a tag that is also pushed below and lowered when close_tag pops it,
            // so it equals the number of "rt" entries on the stack.
            ++in_ruby_text;
        }
        out += tag.open_html;
        open.push_back(std::move(tag));
    }

    // Closes the innermost open tag of that name and every tag opened inside it; the formatting
    // among those goes on after it. A closing tag that matches nothing is dropped.
    void close_tag(const QString &name) {
        // For "<b><i>x</b>y</i>", "</b>" finds index 0, writes "</i></b>" and opens "<i>" again,
        // giving "<b><i>x</i></b><i>y</i>".
        qsizetype index = qsizetype(open.size()) - 1;
        while (index >= 0 && open[size_t(index)].name != name)
            --index;
        if (index < 0)
            return;
        std::vector<OpenTag> inner;
        while (qsizetype(open.size()) > index) {
            OpenTag tag = std::move(open.back());
            open.pop_back();
            out += tag.close_html;
            // An "rt" inside the closed tag is not reopened, so text after "</ruby>" shows even
            // when "</rt>" was left out. The matched tag is not kept either: popping it brings the
            // size down to index.
            if (tag.name == u"rt")
                --in_ruby_text;
            else if (qsizetype(open.size()) > index)
                inner.push_back(std::move(tag));
        }
        // inner was filled from the innermost tag outwards, so reading it backwards restores the
        // original nesting.
        for (auto tag = inner.rbegin(); tag != inner.rend(); ++tag) {
            out += tag->open_html;
            open.push_back(std::move(*tag));
        }
    }

    // Skips an ASS override block "{\...}" at `pos`; false when what starts there is text.
    bool skip_override_block() {
        // Only a backslash right after the brace marks an override: "{\an8}Hi" leaves "Hi", while
        // "{note}" is shown in full.
        if (pos + 1 >= in.size() || in[pos + 1] != u'\\')
            return false;
        const qsizetype limit = std::min(in.size(), pos + max_tag_length);
        for (qsizetype i = pos + 2; i < limit; ++i) {
            if (in[i] == u'}') {
                pos = i + 1;
                return true;
            }
            if (in[i] == u'\n' || in[i] == u'\r')
                return false;
        }
        return false;
    }

    // Decodes a character reference at `pos`; false when what starts there is text.
    bool read_reference() {
        // Twelve units hold the longest forms needed, such as "&#x10FFFF;" with ten, and keep a
        // stray "&" from starting a long scan.
        const qsizetype limit = std::min(in.size(), pos + 12);
        for (qsizetype i = pos + 1; i < limit; ++i) {
            if (in[i] == u';') {
                const char32_t value = reference_value(in.mid(pos + 1, i - pos - 1));
                if (value == 0)
                    return false;
                // A character beyond 0xFFFF arrives as two units. Going through put also means
                // that a decoded "<" is escaped again and cannot start a tag.
                for (QChar c : QChar::fromUcs4(value))
                    put(c);
                pos = i + 1;
                return true;
            }
            if (!is_ascii_letter(in[i]) && !is_ascii_digit(in[i]) && in[i] != u'#')
                return false;
        }
        return false;
    }

    QStringView in;
    qsizetype pos = 0;
    QString out;
    QString plain;
    std::vector<OpenTag> open;
    int in_ruby_text = 0;
    qsizetype characters = 0;
    int lines = 1;
    bool cut = false;
};

// Replaces the content of the document, whose font, margin and width fit_cue_band sets before the
// first measurement.
qreal laid_out_height(QTextDocument &document, const QString &rich_text) {
    document.setHtml(rich_text);
    return document.size().height();
}

} // namespace

CueText convert_cue(QStringView cue) {
    return Converter(cue).run();
}

QString cue_to_rich_text(QStringView cue) {
    return convert_cue(cue).rich;
}

// The span goes around the whole cue; the tags that Converter writes set no size, so they do not
// override it.
QString with_font_pixel_size(const QString &rich_text, int pixel_size) {
    return QStringLiteral("<span style=\"font-size:%1px\">").arg(pixel_size) + rich_text +
           QStringLiteral("</span>");
}

// Tries three answers in turn, where a size of 0 means that the font stays as it is. With a base
// height of 80, padding 5 and lines of 30, two lines need 70 and get 80, three lines need 100 and
// get 100, and six lines need 190, more than the 130 of four lines, so the font shrinks.
CueBandFit fit_cue_band(const QString &rich_text, const QFont &font, int text_width,
                        int base_height, int padding) {
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    // QTextDocument takes a negative width as no width at all and would stop wrapping.
    document.setTextWidth(std::max(1, text_width));
    const int needed = int(std::ceil(laid_out_height(document, rich_text))) + 2 * padding;
    if (needed <= base_height)
        return {base_height, 0};
    const int four_lines =
        int(std::ceil(laid_out_height(document, QStringLiteral("X<br>X<br>X<br>X")))) + 2 * padding;
    if (needed <= four_lines)
        return {needed, 0};

    // The largest size at which the cue fits in four lines' height, down to a size still legible.
    const int base_size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    constexpr int smallest = 6;
    int low = smallest;
    int high = base_size - 1;
    while (low < high) {
        // Rounded up, because low = middle would otherwise repeat forever once high is low + 1.
        // From 6 to 19 with 13 as the largest fit, it tries 13, 16 and 14 and ends at 13.
        const int middle = (low + high + 1) / 2;
        const qreal height = laid_out_height(document, with_font_pixel_size(rich_text, middle));
        if (int(std::ceil(height)) + 2 * padding <= four_lines)
            low = middle;
        else
            high = middle - 1;
    }
    const int size = std::max(smallest, low);
    // Measured again because the search never tries the smallest size itself; a cue too tall even
    // then gets a band higher than four lines.
    const int height =
        int(std::ceil(laid_out_height(document, with_font_pixel_size(rich_text, size)))) +
        2 * padding;
    return {std::max(four_lines, height), size};
}

} // namespace nuvra
