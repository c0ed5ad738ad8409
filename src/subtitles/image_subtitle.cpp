#include "subtitles/image_subtitle.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace nuvra {

namespace {

// How many pictures before the latest one starting at or before a moment are looked at for one
// that still shows then (pictures of one run never overlap; of several, seldom).
constexpr int overlap_look_back = 16;

} // namespace

qint64 ImageSubtitle::bytes() const {
    qint64 total = qint64(sizeof(ImageSubtitle));
    for (const ImageSubtitleRect &rect : rects)
        total += rect.image.sizeInBytes() + qint64(sizeof(ImageSubtitleRect));
    return total;
}

ImageSubtitleTimeline::ImageSubtitleTimeline(qint64 max_bytes) : max_bytes(max_bytes) {}

void ImageSubtitleTimeline::add(ImageSubtitle subtitle) {
    // The run's picture before this one goes when this one comes, whatever its own end says: a
    // track shows one picture at a time.
    if (run_last_start >= 0 && run_last_start < subtitle.start_ms) {
        auto previous = entries.find(run_last_start);
        if (previous != entries.end()) {
            ImageSubtitle &shown = previous->second.subtitle;
            if (shown.end_ms < 0 || shown.end_ms > subtitle.start_ms)
                shown.end_ms = subtitle.start_ms;
        }
    }
    run_last_start = -1;
    if (auto same = entries.find(subtitle.start_ms); same != entries.end()) {
        // Read again (after a seek back): the end an earlier run found for it holds, unless
        // that run broke before telling it.
        if (subtitle.end_ms < 0 && !same->second.end_guessed)
            subtitle.end_ms = same->second.subtitle.end_ms;
        bytes_ -= same->second.subtitle.bytes();
        entries.erase(same);
    }
    // A clear only ends what showed.
    if (subtitle.is_clear())
        return;
    run_last_start = subtitle.start_ms;
    bytes_ += subtitle.bytes();
    const qint64 start = subtitle.start_ms;
    entries[start] = Entry{std::move(subtitle), next_id++};
    evict();
}

void ImageSubtitleTimeline::break_run(qint64 known_until_ms) {
    if (run_last_start >= 0) {
        auto last = entries.find(run_last_start);
        if (last != entries.end() && last->second.subtitle.end_ms < 0) {
            last->second.subtitle.end_ms = std::max(known_until_ms, last->first);
            last->second.end_guessed = true;
        }
    }
    run_last_start = -1;
}

void ImageSubtitleTimeline::clear() {
    entries.clear();
    bytes_ = 0;
    run_last_start = -1;
}

const ImageSubtitle *ImageSubtitleTimeline::at(qint64 time_ms, quint64 *id) {
    last_time_ms = time_ms;
    auto it = entries.upper_bound(time_ms);
    for (int looked = 0; it != entries.begin() && looked < overlap_look_back; ++looked) {
        --it;
        const ImageSubtitle &subtitle = it->second.subtitle;
        if (subtitle.end_ms < 0 || subtitle.end_ms > time_ms) {
            if (id)
                *id = it->second.id;
            return &subtitle;
        }
    }
    if (id)
        *id = 0;
    return nullptr;
}

void ImageSubtitleTimeline::evict() {
    while (bytes_ > max_bytes && entries.size() > 1) {
        // The picture furthest from the moment last shown, never the run's last (it is the one
        // the next picture ends).
        auto first = entries.begin();
        auto last = std::prev(entries.end());
        if (last->first == run_last_start)
            --last;
        if (first->first == run_last_start)
            ++first;
        if (first == entries.end() || last == entries.end() || first->first > last->first)
            return;
        const auto distance = [this](qint64 start) { return std::llabs(start - last_time_ms); };
        const auto victim = distance(first->first) >= distance(last->first) ? first : last;
        bytes_ -= victim->second.subtitle.bytes();
        entries.erase(victim);
    }
}

} // namespace nuvra
