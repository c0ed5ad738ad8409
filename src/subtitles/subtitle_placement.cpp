/*
 * Holds where text subtitles go and how large they are, steps both for the keys and turns them
 * into pixels. The constructor and the step methods keep the position within 0 to max_position and
 * the scale within min_scale to max_scale, so save and the pixel methods use them unchecked. The
 * position is a percentage of the frame's height, so the same value fits any frame size.
 */
#include "subtitles/subtitle_placement.h"

#include "storage/app_settings.h"
#include "storage/settings_keys.h"

#include <algorithm>

namespace nuvra {

namespace {

const QString below_name = QStringLiteral("below");
const QString over_name = QStringLiteral("over");

// A stored number, or `fallback` when it is none.
int stored_int(const AppSettings &settings, const char *key, int fallback) {
    bool ok = false;
    const int value = settings.load_setting(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

SubtitlePlacement::SubtitlePlacement(Place place, int position, int scale)
    : place_(place), position_(std::clamp(position, 0, max_position)),
      scale_(std::clamp(scale, min_scale, max_scale)) {}

SubtitlePlacement SubtitlePlacement::from_settings(const AppSettings &settings) {
    // stored_int replaces only what is not a number; a number out of range is left to the
    // constructor, which turns a stored scale of 900 into 300.
    return SubtitlePlacement(
        place_named(
            settings
                .load_setting(settings_keys::subtitle_placement,
                              QString::fromLatin1(settings_keys::subtitle_placement_default))
                .toString()),
        stored_int(settings, settings_keys::subtitle_position,
                   settings_keys::subtitle_position_default),
        stored_int(settings, settings_keys::subtitle_scale, settings_keys::subtitle_scale_default));
}

void SubtitlePlacement::save(AppSettings &settings) const {
    settings.save_setting(settings_keys::subtitle_placement, place_name(place_));
    settings.save_setting(settings_keys::subtitle_position, position_);
    settings.save_setting(settings_keys::subtitle_scale, scale_);
}

QString SubtitlePlacement::place_name(Place place) {
    return place == Place::Over ? over_name : below_name;
}

SubtitlePlacement::Place SubtitlePlacement::place_named(const QString &name) {
    // The match is exact, so "Over" in capitals reads as Below.
    return name == over_name ? Place::Over : Place::Below;
}

bool SubtitlePlacement::move_up() {
    if (place_ == Place::Below) {
        place_ = Place::Over;
        // A position left from earlier is dropped, so the first step up from the band lands at the
        // bottom of the picture.
        position_ = 0;
        return true;
    }
    if (position_ >= max_position)
        return false;
    // The cap matters for odd stored positions: 79 goes to 80, not 81.
    position_ = std::min(position_ + position_step, max_position);
    return true;
}

bool SubtitlePlacement::move_down() {
    if (place_ == Place::Below)
        return false;
    // Position 1 first goes to 0; only the next call returns to the band.
    if (position_ == 0) {
        place_ = Place::Below;
        return true;
    }
    position_ = std::max(position_ - position_step, 0);
    return true;
}

bool SubtitlePlacement::grow() {
    if (scale_ >= max_scale)
        return false;
    scale_ = std::min(scale_ + scale_step, max_scale);
    return true;
}

bool SubtitlePlacement::shrink() {
    if (scale_ <= min_scale)
        return false;
    scale_ = std::max(scale_ - scale_step, min_scale);
    return true;
}

void SubtitlePlacement::reset() {
    position_ = 0;
    scale_ = 100;
}

int SubtitlePlacement::scaled(int pixel_size) const {
    // Adding 50 rounds to the nearest pixel: 15 at 50 percent is (750 + 50) / 100 = 8. The floor
    // of 1 keeps the font size above zero.
    return std::max(1, (pixel_size * scale_ + 50) / 100);
}

QPoint SubtitlePlacement::origin_over_picture(QSize frame, QSize text, bool secondary) const {
    const int room = frame.height() * margin / 100;
    const int x = (frame.width() - text.width()) / 2;
    // The position raises only the first subtitle. With a frame 1080 high, position 10 and a text
    // 100 high, y is 1080 - 43 - 108 - 100 = 829. The upper bound below is held at 0 or more
    // because std::clamp needs its bounds in order.
    int y =
        secondary ? room : frame.height() - room - frame.height() * position_ / 100 - text.height();
    // A text taller than the room left keeps its top in the picture.
    y = std::clamp(y, 0, std::max(0, frame.height() - text.height()));
    // A text wider than the frame starts at the left edge, so its line beginnings stay visible.
    return QPoint(std::max(0, x), y);
}

} // namespace nuvra
