#include "subtitles/track_cues.h"

#include "subtitles/ass_dialogue.h"

#include <QStringList>

#include <algorithm>

namespace nuvra {

QString TrackCues::ass_event_text(const QByteArray &packet) {
    // The text is everything after the eighth comma; it may hold commas of its own.
    qsizetype at = 0;
    for (int comma = 0; comma < 8; ++comma) {
        at = packet.indexOf(',', at);
        if (at < 0)
            return QString();
        ++at;
    }
    return ass_text_with_breaks(QString::fromUtf8(packet.mid(at)));
}

void TrackCues::add(const QByteArray &packet, qint64 start_ms, qint64 duration_ms, bool ass) {
    SubtitleCue cue;
    cue.start = start_ms;
    // A packet without a duration shows until the next one; three seconds at most.
    cue.end = start_ms + (duration_ms > 0 ? duration_ms : 3000);
    cue.text = ass ? ass_event_text(packet) : QString::fromUtf8(packet);
    while (cue.text.endsWith(QLatin1Char('\n')) || cue.text.endsWith(QLatin1Char('\r')))
        cue.text.chop(1);
    if (cue.text.trimmed().isEmpty())
        return;
    const auto place = std::lower_bound(
        cues_.begin(), cues_.end(), cue,
        [](const SubtitleCue &a, const SubtitleCue &b) { return a.start < b.start; });
    for (auto it = place; it != cues_.end() && it->start == cue.start; ++it) {
        if (*it == cue)
            return;
    }
    if (cues_.size() >= max_cues)
        return;
    cues_.insert(place, cue);
}

QString TrackCues::text_at(qint64 position_ms) const {
    QStringList texts;
    // Looked through from the first: a long cue can hold a position far past its start, and a
    // track holds at most max_cues.
    for (const SubtitleCue &cue : cues_) {
        if (cue.start > position_ms)
            break;
        if (position_ms <= cue.end)
            texts.append(cue.text);
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace nuvra
