#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QtGlobal>

#include <map>

namespace nuvra {

// One bitmap of an image subtitle: palette pixels (QImage::Format_Indexed8, the palette's colours
// not premultiplied) placed on the subtitle's canvas.
struct ImageSubtitleRect {
    QPoint position;
    QImage image;
};

// What an image subtitle track (PGS, VobSub) shows from `start_ms` on: its bitmaps on a canvas of
// its own (PGS's presentation size, the DVD's 720x576 or 720x480), which is mapped onto the picture
// as it is displayed. No bitmaps: the screen is cleared.
struct ImageSubtitle {
    qint64 start_ms = 0;
    qint64 end_ms = -1; // -1: shown until the next one starts
    QSize canvas;       // empty when the track does not say (the video's size is taken)
    QList<ImageSubtitleRect> rects;

    bool is_clear() const { return rects.isEmpty(); }
    qint64 bytes() const;
};

// The pictures of one image subtitle track in media time, as they were decoded. A PGS picture
// lasts until the next display set, which may clear the screen; a VobSub picture usually says its
// end, which the next one cuts short. The packets come in runs: in order from where the media was
// read, until a seek makes the next ones come from elsewhere. A picture whose end is not known
// when its run breaks is taken to last as far as the run had been read, since nothing else could
// have come before that.
class ImageSubtitleTimeline {
public:
    // Decoded pictures are kept up to this many bytes; past it those furthest from the moment
    // last shown go (the media gives them again when it is played there).
    explicit ImageSubtitleTimeline(qint64 max_bytes = 64 * 1024 * 1024);

    void add(ImageSubtitle subtitle);
    // The packets that follow come from elsewhere in the media; everything up to `known_until_ms`
    // had been given.
    void break_run(qint64 known_until_ms);
    void clear();

    // The picture showing at `time_ms`, null when none; `id` (when given) tells one picture from
    // another, also for the same start.
    const ImageSubtitle *at(qint64 time_ms, quint64 *id = nullptr);

    int count() const { return int(entries.size()); }
    qint64 bytes() const { return bytes_; }

private:
    struct Entry {
        ImageSubtitle subtitle;
        quint64 id = 0;
        // The end is how far its run was read, not the next picture's start.
        bool end_guessed = false;
    };
    void evict();

    std::map<qint64, Entry> entries; // by start
    qint64 max_bytes;
    qint64 bytes_ = 0;
    quint64 next_id = 1;
    qint64 last_time_ms = 0;
    // The start of the run's last picture, which the next one of the run ends; -1 when none.
    qint64 run_last_start = -1;
};

} // namespace nuvra
