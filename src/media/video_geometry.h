#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

// Where the video picture goes inside a widget, and how: from the decoded frame (its size, the
// shape of its pixels, the orientation the file gives) and the user's choices (a forced aspect
// ratio, crop to fill instead of fit, a zoom, a quarter turn, a mirror), it answers
// - display_size(): the upright picture at its own scale as the file means it to be seen
//   (a PAL frame of 720x576 with 64:45 pixels is 1024x576),
// - picture_rect(): the rectangle the upright picture covers in the widget (larger than the
//   widget when cropping or zooming in; centred),
// - visible_rect(): the part of the widget that shows picture (overlays such as subtitles are
//   placed in it),
// - frame_transform(): frame pixel coordinates to widget coordinates, turn and mirror included,
// - scaled_frame_size(): the size a scaler should bring the frame to before it is drawn.
// A value class: nothing here knows about widgets or engines.
namespace nuvra {

class VideoGeometry {
public:
    enum class Fill {
        Fit, // the whole picture, with bars where the widget's shape differs
        Crop // the whole widget, the picture's edges cut off
    };

    // The decoded picture as the engine gives it.
    struct Source {
        QSize frame;              // in pixels
        qreal pixel_aspect = 1.0; // width over height of one pixel (64/45 for PAL 16:9)
        int rotation = 0;         // clockwise degrees the frame must turn to stand upright
        bool mirrored = false;    // flipped left to right once turned
    };

    // The user's choices on top of the file's.
    struct Overrides {
        qreal aspect = 0; // width over height of the upright picture; 0 keeps the file's
        Fill fill = Fill::Fit;
        qreal zoom = 1.0; // on top of the fit or crop scale
        int rotation = 0; // clockwise degrees, added to the file's
        bool mirrored = false;
    };

    VideoGeometry() = default;
    explicit VideoGeometry(const Source &source);
    VideoGeometry(const Source &source, const Overrides &overrides);

    const Source &source() const { return source_; }
    const Overrides &overrides() const { return overrides_; }
    void set_source(const Source &source) { source_ = source; }
    void set_overrides(const Overrides &overrides) { overrides_ = overrides; }

    // False while there is no frame: every rectangle is then empty.
    bool is_valid() const;
    // The turn applied in the end, 0, 90, 180 or 270.
    int rotation() const;
    bool mirrored() const { return source_.mirrored != overrides_.mirrored; }

    QSizeF display_size() const;
    QRectF picture_rect(const QSizeF &widget) const;
    QRectF visible_rect(const QSizeF &widget) const;
    QTransform frame_transform(const QSizeF &widget) const;
    // The frame's own orientation (before the turn), in device pixels at `device_pixel_ratio`,
    // never more than twice the widget's device size across: a zoomed-in picture is scaled the
    // rest of the way when drawn.
    QSize scaled_frame_size(const QSizeF &widget, qreal device_pixel_ratio) const;

private:
    Source source_;
    Overrides overrides_;
};

} // namespace nuvra
