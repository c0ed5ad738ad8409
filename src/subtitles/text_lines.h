#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace nuvra {

// The lines of `text`, split at LF, CR LF and lone CR; the views point into `text`. A final line
// end does not start another line.
inline std::vector<QStringView> split_text_lines(QStringView text) {
    std::vector<QStringView> lines;
    lines.reserve(size_t(text.size() / 16 + 16)); // most subtitle lines are longer
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.push_back(text.mid(start));
    return lines;
}

// True when `text` is one or more ASCII digits and nothing else.
inline bool is_ascii_digits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Where "-->" starts in `line`, or -1: the timing-line test of SubRip and WebVTT, run on every
// line, cheaper inline than a general substring search on lines this short.
inline qsizetype find_arrow(QStringView line) {
    const QChar *data = line.data();
    const qsizetype size = line.size();
    for (qsizetype i = 0; i + 2 < size; ++i) {
        if (data[i] == u'-' && data[i + 1] == u'-' && data[i + 2] == u'>')
            return i;
    }
    return -1;
}

// `text` with every CR LF and lone CR turned into LF, in one pass: the runs between CRs are
// copied whole.
inline QString to_line_feeds(QStringView text) {
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return text.toString();
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    qsizetype length = 0;
    qsizetype from = 0;
    const qsizetype size = text.size();
    while (cr >= 0) {
        std::copy(text.data() + from, text.data() + cr, out + length);
        length += cr - from;
        out[length++] = QLatin1Char('\n');
        from = cr + 1 < size && text[cr + 1] == u'\n' ? cr + 2 : cr + 1;
        cr = text.indexOf(u'\r', from);
    }
    std::copy(text.data() + from, text.data() + size, out + length);
    length += size - from;
    result.truncate(length);
    return result;
}

} // namespace nuvra
