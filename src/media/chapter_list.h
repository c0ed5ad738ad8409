#pragma once

#include "engine/media_engine.h"

#include <QList>
#include <QString>

#include <optional>

namespace nuvra {

// The chapters of the media playing, in the order of their start, and where the chapter keys go
// from a position: Page Down to the start of the next chapter; Page Up back to the start of the
// current one when more than a few seconds into it, else to the one before.
class ChapterList {
public:
    // How far into a chapter Page Up restarts it instead of going to the one before.
    static constexpr qint64 restart_after_ms = 3000;
    // A start this close ahead of the position counts as reached: a seek to a chapter may land a
    // few frames short of it, and Page Down must not go to the same chapter again.
    static constexpr qint64 reached_within_ms = 250;

    ChapterList() = default;
    // Sorted by start (a start before the media's beginning counts as 0).
    explicit ChapterList(QList<EngineChapter> chapters);

    const QList<EngineChapter> &chapters() const { return chapters_; }
    bool isEmpty() const { return chapters_.isEmpty(); }
    int size() const { return int(chapters_.size()); }
    QList<qint64> starts() const;

    // The chapter playing at `position_ms`; -1 before the first one (or without chapters).
    int index_at(qint64 position_ms) const;
    // The chapter's own title, or `untitled` ("Chapter %1") with its number from 1.
    QString title(int index, const QString &untitled) const;

    // Page Down: the start of the chapter after the one playing; none after the last.
    std::optional<qint64> next_target(qint64 position_ms) const;
    // Page Up: the start of the chapter playing when more than restart_after_ms into it, else
    // the start of the one before (the media's start before the first chapter); none without
    // chapters.
    std::optional<qint64> previous_target(qint64 position_ms) const;

private:
    QList<EngineChapter> chapters_;
};

} // namespace nuvra
