/*
 * Clamps and sorts the chapters once, at construction, because index_at() finds a chapter by
 * binary search. Both jump targets build on index_at(), asking it about a position moved ahead by
 * reached_within_ms.
 */
#include "media/chapter_list.h"

#include <algorithm>

namespace nuvra {

ChapterList::ChapterList(QList<EngineChapter> chapters) : chapters_(std::move(chapters)) {
    for (EngineChapter &chapter : chapters_)
        chapter.start_ms = std::max<qint64>(chapter.start_ms, 0);
    // Stable, so chapters with equal starts, such as several clamped to 0, keep their given order.
    std::stable_sort(
        chapters_.begin(), chapters_.end(),
        [](const EngineChapter &a, const EngineChapter &b) { return a.start_ms < b.start_ms; });
}

QList<qint64> ChapterList::starts() const {
    QList<qint64> result;
    result.reserve(chapters_.size());
    for (const EngineChapter &chapter : chapters_)
        result.append(chapter.start_ms);
    return result;
}

int ChapterList::index_at(qint64 position_ms) const {
    // The last chapter that has started.
    const auto after = std::upper_bound(
        chapters_.begin(), chapters_.end(), position_ms,
        [](qint64 position, const EngineChapter &chapter) { return position < chapter.start_ms; });
    // With starts 0 and 60000, position 60000 gives 2 - 1 = 1. Ahead of the first start it gives 0
    // - 1 = -1.
    return int(after - chapters_.begin()) - 1;
}

QString ChapterList::title(int index, const QString &untitled) const {
    if (index < 0 || index >= size())
        return QString();
    const QString own = chapters_[index].title.trimmed();
    return own.isEmpty() ? untitled.arg(index + 1) : own;
}

std::optional<qint64> ChapterList::next_target(qint64 position_ms) const {
    // Before the first chapter index_at() gives -1, so the target is chapter 0.
    const int next = index_at(position_ms + reached_within_ms) + 1;
    if (next >= size())
        return std::nullopt;
    return chapters_[next].start_ms;
}

std::optional<qint64> ChapterList::previous_target(qint64 position_ms) const {
    if (chapters_.isEmpty())
        return std::nullopt;
    const int current = index_at(position_ms + reached_within_ms);
    if (current < 0)
        return 0;
    // Uses the real position: just short of a start the difference is negative, so the jump goes
    // to the chapter before.
    if (position_ms - chapters_[current].start_ms > restart_after_ms)
        return chapters_[current].start_ms;
    return current > 0 ? chapters_[current - 1].start_ms : 0;
}

} // namespace nuvra
