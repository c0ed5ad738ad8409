#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace nuvra {

// The lines of `text`, split at LF, CR LF and lone CR; the views point into `text`. A final line
// end does not start another line.
inline std::vector<QStringView> split_text_lines(QStringView text) {
    std::vector<QStringView> lines;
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

// `text` with every CR LF and lone CR turned into LF, in one pass.
inline QString to_line_feeds(QStringView text) {
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    const qsizetype size = text.size();
    qsizetype length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out[length++] = QLatin1Char('\n');
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            out[length++] = c;
        }
    }
    result.truncate(length);
    return result;
}

} // namespace nuvra
