#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>

namespace nuvra {

// The cues of an embedded text track as the engine hands them over ahead of their time (its
// packets as the media holds them), timed by whoever shows them: the secondary subtitle. A packet
// seen before (after a seek back the media gives them again) is kept once; at most `max_cues`
// are kept, the newest dropped past that.
class TrackCues {
public:
    static constexpr qsizetype max_cues = 20000;

    // A packet of the track: its text (SubRip-like markup), or, for an ASS/SSA track, its event
    // as Matroska stores it ("ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect,
    // Text"), of which the text is shown with its override blocks dropped and \N as a line break.
    void add(const QByteArray &packet, qint64 start_ms, qint64 duration_ms, bool ass);
    void clear() { cues_.clear(); }
    qsizetype size() const { return cues_.size(); }

    // Every cue whose span holds `position_ms`, one under the other in the order of their start;
    // empty when none.
    QString text_at(qint64 position_ms) const;

    // The text of an ASS/SSA event packet.
    static QString ass_event_text(const QByteArray &packet);

private:
    SubtitleCueList cues_; // in the order of their start
};

} // namespace nuvra
