/*
 * Keeps the picture overrides as one value that each menu action changes in place. The aspect is
 * held twice, as an index for the menu and as a ratio in the overrides, and set_aspect() writes
 * both together so that they agree. Zoom, turn and mirror start from the value in force, and
 * reset() brings back the defaults.
 */
#include "media/picture_choices.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

const std::array<PictureChoices::Aspect, 6> &PictureChoices::aspects() {
    static const std::array<Aspect, 6> list = {{{"", 0.0},
                                                {"16:9", 16.0 / 9.0},
                                                {"4:3", 4.0 / 3.0},
                                                {"2.35:1", 2.35},
                                                {"1.85:1", 1.85},
                                                {"1:1", 1.0}}};
    return list;
}

int PictureChoices::zoom_percent() const {
    return int(std::lround(overrides_.zoom * 100.0));
}

void PictureChoices::set_aspect(int index) {
    if (index < 0 || index >= int(aspects().size()))
        return;
    aspect_ = index;
    overrides_.aspect = aspects()[size_t(index)].ratio;
}

void PictureChoices::next_aspect() {
    set_aspect((aspect_ + 1) % int(aspects().size()));
}

void PictureChoices::set_cropped(bool cropped) {
    overrides_.fill = cropped ? VideoGeometry::Fill::Crop : VideoGeometry::Fill::Fit;
}

void PictureChoices::zoom_in() {
    // Whole steps from 100 %, so that in and out again comes back exactly.
    const qreal steps = std::round((overrides_.zoom - 1.0) / zoom_step) + 1;
    overrides_.zoom = std::min(max_zoom, 1.0 + steps * zoom_step);
}

void PictureChoices::zoom_out() {
    // From 0.3 the count goes from -7 to -8, which gives 0.2 and is raised to the minimum of 0.25.
    const qreal steps = std::round((overrides_.zoom - 1.0) / zoom_step) - 1;
    overrides_.zoom = std::max(min_zoom, 1.0 + steps * zoom_step);
}

void PictureChoices::reset_zoom() {
    overrides_.zoom = 1.0;
}

void PictureChoices::rotate(bool clockwise) {
    // A left turn adds 270 rather than taking 90, as % keeps the sign: 0 becomes 270, not -90.
    overrides_.rotation = (overrides_.rotation + (clockwise ? 90 : 270)) % 360;
}

void PictureChoices::toggle_flip() {
    overrides_.mirrored = !overrides_.mirrored;
}

void PictureChoices::reset() {
    *this = PictureChoices();
}

} // namespace nuvra
