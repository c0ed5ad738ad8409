#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One timed subtitle: from `start` to `end`, both in milliseconds of media time and both inclusive,
// with its lines separated by line feeds and any markup left in place.
struct SubtitleCue {
    qint64 start = 0;
    qint64 end = 0;
    QString text;

    bool operator==(const SubtitleCue &other) const {
        return start == other.start && end == other.end && text == other.text;
    }
    bool operator!=(const SubtitleCue &other) const { return !(*this == other); }
};

using SubtitleCueList = QList<SubtitleCue>;
