#pragma once

#include <QString>
#include <QStringView>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

namespace nuvra {

bool is_xml_space(QChar c);
// `text` without the XML white space around it.
QStringView trimmed_xml(QStringView text);

// The XML the TTML model reads: elements with their namespace, local name and attributes, and
// the text between them.
struct XmlAttribute {
    QStringView space; // namespace URI, empty when unqualified
    QStringView name;  // local name
    QStringView value;
};
using XmlAttributes = std::vector<XmlAttribute>;

// What an XML reader hands the elements and the text it reads to.
class XmlHandler {
public:
    enum class Step { Go, TooDeep };

    virtual ~XmlHandler() = default;
    // `declarations` are the namespace URIs declared on the element.
    virtual Step start_element(QStringView space, QStringView name, const XmlAttributes &attributes,
                               const std::vector<QStringView> &declarations) = 0;
    virtual void end_element() = 0;
    // Text inside the current element; `lasting` when the view stays valid as long as the
    // document, otherwise the handler copies what it keeps.
    virtual void characters(QStringView text, bool lasting) = 0;
};

// A reader of the XML that subtitle files are made of, several times faster than
// QXmlStreamReader: elements, attributes, namespaces, the predefined and character references,
// comments, CDATA sections and the XML declaration, with line ends and attribute values
// normalised as XML does. A document type, a processing instruction, a name outside ASCII, a
// namespace declaration it does not know how to read and every error make it give up; the
// document is then read by QXmlStreamReader, which reads all of XML and words its errors.

class QuickXml {
public:
    enum class Result { Done, GiveUp, TooDeep, Abandoned };

    QuickXml(QStringView document, XmlHandler &model, const std::atomic<bool> *keep_reading)
        : in(document), model(model), keep_reading(keep_reading) {}

    Result read();
    qsizetype line() const { return in.first(std::min(pos, in.size())).count(u'\n') + 1; }

private:
    struct Element {
        QStringView qualified_name;
        size_t bindings = 0; // namespace bindings it declared
    };
    struct Binding {
        QStringView prefix;
        QStringView uri;
    };
    struct RawAttribute {
        QStringView prefix;
        QStringView name;
        QStringView value;
    };

    bool read_name(QStringView &prefix, QStringView &local);
    bool read_value(QStringView &value);
    std::optional<QStringView> resolve(QStringView prefix) const;
    bool decode(QStringView raw, QStringView &decoded, bool attribute_value);
    bool read_text(qsizetype end);
    Result read_start_tag();
    bool read_end_tag();

    QStringView in;
    qsizetype pos = 0;
    XmlHandler &model;
    const std::atomic<bool> *keep_reading;
    std::vector<Element> elements;
    std::vector<Binding> bindings;
    std::vector<RawAttribute> raw;
    XmlAttributes attributes;
    std::vector<QStringView> declarations;
    std::deque<QString> decoded_texts; // text with references or CRs, decoded
    bool root_done = false;
};

} // namespace nuvra
