#pragma once

#include "media/video_geometry.h"

#include <QString>

#include <array>

namespace nuvra {

// What the user chose for the picture of the film playing from the Video menu: a forced aspect
// ratio, crop to fill, a zoom, a quarter turn and a mirror, as the geometry's overrides. They
// belong to one film: the next file starts from the file's own picture again.
class PictureChoices {
public:
    struct Aspect {
        const char *label; // "16:9"; empty for the file's own ("Auto")
        qreal ratio;       // width over height; 0 for the file's own
    };
    static const std::array<Aspect, 6> &aspects();
    static constexpr qreal min_zoom = 0.25;
    static constexpr qreal max_zoom = 4.0;
    static constexpr qreal zoom_step = 0.1;

    const VideoGeometry::Overrides &overrides() const { return overrides_; }
    int aspect_index() const { return aspect_; }
    bool cropped() const { return overrides_.fill == VideoGeometry::Fill::Crop; }
    // The zoom in whole per cent.
    int zoom_percent() const;
    // Clockwise, 0, 90, 180 or 270.
    int rotation() const { return overrides_.rotation; }
    bool flipped() const { return overrides_.mirrored; }

    void set_aspect(int index);
    // The next aspect of the list, after the last Auto again.
    void next_aspect();
    void set_cropped(bool cropped);
    // A step of 10 % (of the unzoomed picture) in or out, inside 25 % to 400 %.
    void zoom_in();
    void zoom_out();
    void reset_zoom();
    // A quarter turn to the right (clockwise) or to the left.
    void rotate(bool clockwise);
    void toggle_flip();
    // Back to the file's own picture.
    void reset();

private:
    VideoGeometry::Overrides overrides_;
    int aspect_ = 0;
};

} // namespace nuvra
