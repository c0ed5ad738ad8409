#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

struct ass_library;
struct ass_renderer;
struct ass_track;

namespace nuvra {

// What libass drew for one moment: the events' bitmaps blended into one picture, premultiplied
// ARGB, covering the smallest rectangle that holds them all.
struct AssPicture {
    QImage image;  // null when nothing is on screen
    QPoint origin; // the image's top-left corner in the frame rendered for
    QSize frame;   // the size of the rectangle the video is shown in, in device pixels
    qint64 time_ms = -1;

    bool is_empty() const { return image.isNull(); }
};

// One ASS/SSA script as libass draws it: styles, fonts, colours, borders and shadows, placement,
// rotation, karaoke, fades and drawings. The script comes whole (a file) or as the header of an
// embedded track followed by its events one at a time. Not thread-safe: one thread uses it.
class AssRenderer {
public:
    AssRenderer();
    ~AssRenderer();
    AssRenderer(const AssRenderer &) = delete;
    AssRenderer &operator=(const AssRenderer &) = delete;

    // Reads a whole .ass/.ssa script (its own text encoding is detected by libass from the byte
    // order mark, else taken as UTF-8); false when libass finds no script in it.
    bool load_script(const QByteArray &script);
    // An embedded track: the header from the track's codec data, events to follow.
    void start_track(const QByteArray &header);
    // One event of an embedded track as Matroska stores it ("ReadOrder, Layer, Style, ...").
    // An event seen before (the same ReadOrder, as after a seek back) is kept once.
    void add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    // A font the media carries (a Matroska attachment), used before the system's fonts.
    void add_font(const QString &name, const QByteArray &data);

    // The user's size for the script's text, 1.0 as its author made it; places stay.
    void set_font_scale(double scale);

    bool has_track() const { return track != nullptr; }
    int event_count() const;
    // The script's PlayResX/PlayResY (libass fills in what the script leaves out).
    QSize play_resolution() const;

    // Draws the script at `time_ms` into a rectangle of `frame` device pixels that shows a video
    // of `video` pixels (its storage size; empty when unknown). `changed` tells whether the
    // picture differs from the one drawn last (false: the caller may keep the previous one).
    AssPicture render(qint64 time_ms, QSize frame, QSize video, bool *changed = nullptr);

private:
    void free_track();
    void ensure_fonts();

    ass_library *library = nullptr;
    ass_renderer *renderer = nullptr;
    ass_track *track = nullptr;
    bool fonts_ready = false;
    QSize last_frame;
    QSize last_video;
};

// Whether a subtitle file is an ASS/SSA script, by its extension (".ass", ".ssa", any case).
bool is_ass_file(const QString &path);

} // namespace nuvra
