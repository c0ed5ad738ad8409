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

} // namespace nuvra
