/*
 * Reads an XML document in one forward pass and hands its elements and text to the handler as they
 * are met. read() runs the loop and leaves text, start tags and end tags to a method each, all
 * continuing from one shared position. Two stacks run in step: the open elements, and the
 * namespace bindings they declared, which go when their element closes. Names and plain text are
 * views into the document, while decoded text is kept in strings the reader owns. The handler may
 * already have received part of a document when the reader gives up.
 */
#include "subtitles/quick_xml.h"

#include "subtitles/subtitle_cue.h"
#include "subtitles/text_lines.h"

#include <algorithm>

namespace nuvra {

namespace {

// The prefix "xml" has this namespace without any declaration: resolve() falls back on it, and
// read_start_tag() gives up on a document that declares it itself.
constexpr char16_t xml_namespace[] = u"http://www.w3.org/XML/1998/namespace";

} // namespace

// Narrower than QChar::isSpace(): a no-break space, for example, counts as text here.
bool is_xml_space(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QStringView trimmed_xml(QStringView text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && is_xml_space(text[from]))
        ++from;
    while (to > from && is_xml_space(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// A colon fails both this test and is_name_char(); read_name() handles it as the mark between
// prefix and local name.
static bool is_name_start(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

static bool is_name_char(char16_t c) {
    return is_name_start(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Leaves `pos` on the first character after the name. For "tt:p" starting at 1 the colon is at 3
// and `pos` ends at 5, which gives the prefix "tt" and the local name "p". On failure `pos` may
// already have moved, so a caller cannot simply try something else from there.
bool QuickXml::read_name(QStringView &prefix, QStringView &local) {
    const qsizetype start = pos;
    const qsizetype size = in.size();
    if (pos >= size || !is_name_start(in[pos].unicode()))
        return false;
    qsizetype colon = -1;
    while (pos < size) {
        const char16_t c = in[pos].unicode();
        if (c == u':') {
            if (colon >= 0 || pos + 1 >= size || !is_name_start(in[pos + 1].unicode()))
                return false;
            colon = pos;
        } else if (!is_name_char(c)) {
            if (c >= 0x80)
                return false; // names beyond ASCII: left to QXmlStreamReader
            break;
        }
        ++pos;
    }
    if (colon < 0) {
        prefix = {};
        local = in.mid(start, pos - start);
    } else {
        prefix = in.mid(start, colon - start);
        local = in.mid(colon + 1, pos - colon - 1);
    }
    return true;
}

// Tests single UTF-16 units, so a character above U+FFFF passes as its two surrogates.
static bool is_xml_char(char16_t c) {
    return c >= 0x20 ? c < 0xFFFE : (c == u'\t' || c == u'\n' || c == u'\r');
}

// `raw` with its references decoded, its line ends made LF and, in an attribute value, its
// white space made spaces; false when it holds something that is not well-formed.
bool QuickXml::decode(QStringView raw, QStringView &decoded, bool attribute_value) {
    bool plain = true;
    const qsizetype raw_size = raw.size();
    for (qsizetype i = 0; i < raw_size; ++i) {
        const char16_t u = raw[i].unicode();
        if (u == u'&' || u == u'\r' || (attribute_value && (u == u'\n' || u == u'\t')) ||
            u == u'<') {
            // A "<" only clears the flag here and is refused by the second pass. The scan goes on
            // after the flag is cleared, because the second pass does not test for forbidden
            // characters again.
            plain = false;
        } else if (u == u'>' && !attribute_value && i >= 2 && raw[i - 1] == u']' &&
                   raw[i - 2] == u']') {
            return false; // "]]>" may not stand in text
        } else if (!is_xml_char(u)) {
            return false;
        }
    }
    if (plain) {
        decoded = raw;
        return true;
    }
    QString out;
    out.reserve(raw.size());
    const qsizetype size = raw.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = raw[i].unicode();
        if (c == u'<')
            return false;
        // CR LF and a lone CR both become one character: "a", CR, LF, "b" gives "a", LF, "b" in
        // text and "a b" in an attribute value.
        if (c == u'\r') {
            if (i + 1 < size && raw[i + 1] == u'\n')
                ++i;
            out += attribute_value ? QLatin1Char(' ') : QLatin1Char('\n');
        } else if (attribute_value && (c == u'\n' || c == u'\t')) {
            out += QLatin1Char(' ');
        } else if (c == u'&') {
            const qsizetype semicolon = raw.indexOf(u';', i + 1);
            // At most 11 characters may stand between "&" and ";". A longer reference, such as a
            // number padded with many zeros, makes the reader give up.
            if (semicolon < 0 || semicolon - i > 12)
                return false;
            const QStringView name = raw.mid(i + 1, semicolon - i - 1);
            char32_t value = 0;
            if (name == u"lt")
                value = u'<';
            else if (name == u"gt")
                value = u'>';
            else if (name == u"amp")
                value = u'&';
            else if (name == u"quot")
                value = u'"';
            else if (name == u"apos")
                value = u'\'';
            else if (name.startsWith(u'#')) {
                const bool hex = name.startsWith(u"#x");
                const QStringView digits = name.mid(hex ? 2 : 1);
                for (QChar d : digits) {
                    // Checked one by one because toUInt() would also take a sign or spaces around
                    // the number. With no digits at all this loop passes and toUInt() reports the
                    // failure.
                    if (!(d.isDigit() && d.unicode() < 0x80) &&
                        !(hex && QStringView(u"abcdefABCDEF").contains(d)))
                        return false;
                }
                bool ok = false;
                const uint number = digits.toUInt(&ok, hex ? 16 : 10);
                if (!ok || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF) ||
                    (number < 0x20 && number != 0x9 && number != 0xA && number != 0xD) ||
                    number == 0xFFFE || number == 0xFFFF)
                    return false;
                value = number;
            } else {
                return false; // other entities come from a document type
            }
            // Added directly, past the handling of line ends and white space, so "&#13;" stays a
            // CR and "&#10;" stays an LF even in an attribute value. A character above U+FFFF adds
            // two units.
            for (QChar decoded_char : QChar::fromUcs4(value))
                out += decoded_char;
            i = semicolon;
        } else {
            if (c == u'>' && !attribute_value && out.endsWith(QLatin1String("]]")))
                return false; // "]]>" may not stand in text
            out += QChar(c);
        }
    }
    // Views of earlier decoded texts are still in use by attributes and perhaps the handler.
    // Adding to the end of a deque leaves its existing strings where they are, and none is removed
    // while the reader lives.
    decoded_texts.push_back(std::move(out));
    decoded = decoded_texts.back();
    return true;
}

std::optional<QStringView> QuickXml::resolve(QStringView prefix) const {
    // Searched from the newest binding, so an inner declaration hides an outer one of the same
    // prefix. An empty URI, from xmlns="", is a valid answer meaning no namespace; nullopt means
    // that the prefix was not declared.
    for (auto binding = bindings.rbegin(); binding != bindings.rend(); ++binding) {
        if (binding->prefix == prefix)
            return binding->uri;
    }
    if (prefix.isEmpty())
        return QStringView();
    if (prefix == u"xml")
        return QStringView(xml_namespace);
    return std::nullopt;
}

bool QuickXml::read_value(QStringView &value) {
    const qsizetype size = in.size();
    if (pos >= size || (in[pos] != u'"' && in[pos] != u'\''))
        return false;
    const QChar quote = in[pos];
    const qsizetype close = in.indexOf(quote, pos + 1);
    if (close < 0)
        return false;
    const QStringView raw = in.mid(pos + 1, close - pos - 1);
    pos = close + 1;
    return decode(raw, value, true);
}

bool QuickXml::read_text(qsizetype end) {
    const QStringView raw = in.mid(pos, end - pos);
    pos = end;
    if (raw.isEmpty())
        return true;
    // The byte order mark and the XML declaration never get here, as read() steps over them first.
    if (elements.empty()) // outside the root element only white space
        return trimmed_xml(raw).isEmpty();
    QStringView text;
    if (!decode(raw, text, false))
        return false;
    model.characters(text, true);
    return true;
}

// Gathers the attributes in `raw` before resolving any prefix, because a declaration may follow
// the names that need it, as in p:x="1" xmlns:p="u". A first pass over `raw` then adds the
// bindings, and a second resolves the other attributes for the handler.
QuickXml::Result QuickXml::read_start_tag() {
    if (root_done)
        return Result::GiveUp;
    ++pos; // '<'
    Element element;
    const qsizetype name_start = pos;
    QStringView prefix, local;
    if (!read_name(prefix, local))
        return Result::GiveUp;
    element.qualified_name = in.mid(name_start, pos - name_start);
    raw.clear();
    const qsizetype size = in.size();
    bool empty = false;
    while (true) {
        const qsizetype before_space = pos;
        while (pos < size && is_xml_space(in[pos]))
            ++pos;
        if (pos >= size)
            return Result::GiveUp;
        if (in[pos] == u'>') {
            ++pos;
            break;
        }
        if (in[pos] == u'/') {
            if (pos + 1 >= size || in[pos + 1] != u'>')
                return Result::GiveUp;
            pos += 2;
            empty = true;
            break;
        }
        if (pos == before_space) // attributes are separated by white space
            return Result::GiveUp;
        RawAttribute attribute;
        if (!read_name(attribute.prefix, attribute.name))
            return Result::GiveUp;
        while (pos < size && is_xml_space(in[pos]))
            ++pos;
        if (pos >= size || in[pos] != u'=')
            return Result::GiveUp;
        ++pos;
        while (pos < size && is_xml_space(in[pos]))
            ++pos;
        if (!read_value(attribute.value))
            return Result::GiveUp;
        // Finds the same name written twice; two prefixes that stand for one URI can only be
        // compared after resolving, further down.
        for (const RawAttribute &other : raw) {
            if (other.prefix == attribute.prefix && other.name == attribute.name)
                return Result::GiveUp;
        }
        raw.push_back(attribute);
    }

    // Namespace declarations first: they count for the element's own names.
    declarations.clear();
    for (const RawAttribute &attribute : raw) {
        const bool is_default = attribute.prefix.isEmpty() && attribute.name == u"xmlns";
        if (!is_default && attribute.prefix != u"xmlns")
            continue;
        const QStringView bound = is_default ? QStringView() : attribute.name;
        // The reserved prefixes and namespaces, and undeclaring a prefix, are QXmlStreamReader's.
        if (bound == u"xml" || bound == u"xmlns" || attribute.value == QStringView(xml_namespace) ||
            attribute.value == u"http://www.w3.org/2000/xmlns/" ||
            (!is_default && attribute.value.isEmpty()))
            return Result::GiveUp;
        bindings.push_back(Binding{bound, attribute.value});
        ++element.bindings;
        declarations.push_back(attribute.value);
    }
    elements.push_back(element); // its bindings are popped with it, also after an error
    const auto space = resolve(prefix);
    if (!space || prefix == u"xmlns")
        return Result::GiveUp;
    attributes.clear();
    for (const RawAttribute &attribute : raw) {
        if ((attribute.prefix.isEmpty() && attribute.name == u"xmlns") ||
            attribute.prefix == u"xmlns")
            continue;
        // An attribute without a prefix has no namespace: the default one applies to element names
        // only.
        const auto attribute_space = attribute.prefix.isEmpty()
                                         ? std::optional<QStringView>(QStringView())
                                         : resolve(attribute.prefix);
        if (!attribute_space)
            return Result::GiveUp;
        for (const XmlAttribute &other : attributes) {
            if (other.name == attribute.name && other.space == *attribute_space)
                return Result::GiveUp;
        }
        attributes.push_back(XmlAttribute{*attribute_space, attribute.name, attribute.value});
    }
    if (model.start_element(*space, local, attributes, declarations) == XmlHandler::Step::TooDeep)
        return Result::TooDeep;
    if (empty) {
        // An empty element is ended at once, since no end tag will come to take it and its
        // bindings off the stacks.
        model.end_element();
        bindings.resize(bindings.size() - elements.back().bindings);
        elements.pop_back();
        root_done = elements.empty();
    }
    return Result::Done;
}

bool QuickXml::read_end_tag() {
    pos += 2; // "</"
    const qsizetype name_start = pos;
    QStringView prefix, local;
    if (elements.empty() || !read_name(prefix, local))
        return false;
    const QStringView name = in.mid(name_start, pos - name_start);
    while (pos < in.size() && is_xml_space(in[pos]))
        ++pos;
    // Names are compared as written, prefix included, so an end tag using another prefix for the
    // same namespace does not match.
    if (pos >= in.size() || in[pos] != u'>' || name != elements.back().qualified_name)
        return false;
    ++pos;
    model.end_element();
    // The element counted its own declarations; dropping that many from the end restores the
    // bindings its parent had.
    bindings.resize(bindings.size() - elements.back().bindings);
    elements.pop_back();
    root_done = elements.empty();
    return true;
}

QuickXml::Result QuickXml::read() {
    if (in.startsWith(QChar(0xFEFF)))
        pos = 1;
    // The white space test tells the declaration from a name that merely begins the same way, such
    // as "<?xml-stylesheet", which the loop below gives up on.
    if (in.mid(pos).startsWith(u"<?xml") && in.size() > pos + 5 && is_xml_space(in[pos + 5])) {
        const qsizetype close = in.indexOf(u"?>", pos);
        if (close < 0)
            return Result::GiveUp;
        pos = close + 2;
    }
    const qsizetype size = in.size();
    int steps = 0;
    while (pos < size) {
        // Tested at every 1024th step only, so a document with fewer pieces of markup is read to
        // its end without looking at the flag.
        if ((++steps & 0x3FF) == 0 && parse_abandoned(keep_reading))
            return Result::Abandoned;
        const qsizetype open = in.indexOf(u'<', pos);
        // With no "<" left, the rest is read as text: white space after the root passes, and text
        // in an element still open reaches the handler before the last line gives up.
        if (!read_text(open < 0 ? size : open))
            return Result::GiveUp;
        if (open < 0)
            break;
        const QStringView rest = in.mid(pos);
        if (rest.startsWith(u"</")) {
            if (!read_end_tag())
                return Result::GiveUp;
        } else if (rest.startsWith(u"<!--")) {
            const qsizetype close = in.indexOf(u"--", pos + 4);
            if (close < 0 || close + 2 >= size || in[close + 2] != u'>')
                return Result::GiveUp; // unclosed, or "--" inside
            pos = close + 3;
        } else if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype close = in.indexOf(u"]]>", pos + 9);
            if (close < 0 || elements.empty())
                return Result::GiveUp;
            const QStringView raw = in.mid(pos + 9, close - pos - 9);
            pos = close + 3;
            QStringView text = raw;
            if (raw.contains(u'\r') || raw.contains(u'&')) {
                // Not references here: only the line ends are made LF.
                QString copy = to_line_feeds(raw);
                decoded_texts.push_back(std::move(copy));
                text = decoded_texts.back();
            }
            for (QChar c : text) {
                if (!is_xml_char(c.unicode()))
                    return Result::GiveUp;
            }
            // Text around a comment or a CDATA section reaches the handler in separate calls, so
            // "a", a comment and "b" make two calls, not one with "ab".
            model.characters(text, true);
        } else if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            return Result::GiveUp;
        } else {
            const Result result = read_start_tag();
            if (result != Result::Done)
                return result;
        }
    }
    // The root element must have been opened and closed; an empty document or a missing end tag is
    // found here.
    return root_done ? Result::Done : Result::GiveUp;
}

} // namespace nuvra
