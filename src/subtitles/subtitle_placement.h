#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class AppSettings;

namespace nuvra {

// Where text subtitles (subtitle files and embedded text tracks) are drawn and how large: in the
// band below the picture, or over the picture's lower part with the band's look, raised by a
// share of the picture's height; their font scaled against the band's size. ASS/SSA scripts keep
// the places their authors gave them: only the scale reaches them. Kept in the settings.
//
// The keys move through one line of places: the band below the picture, then the bottom of the
// picture and up from there; down from the bottom of the picture is the band again.
class SubtitlePlacement {
public:
    enum class Place { Below, Over };

    static constexpr int position_step = 2; // percent of the picture's height
    static constexpr int max_position = 80;
    static constexpr int scale_step = 10; // percent
    static constexpr int min_scale = 50;
    static constexpr int max_scale = 300;
    // The room between the picture's edge and the text over it, in percent of its height.
    static constexpr int margin = 4;

    SubtitlePlacement() = default;
    // Values out of range are brought into it.
    SubtitlePlacement(Place place, int position, int scale);

    // The stored placement; unknown or damaged values read as the defaults, within range.
    static SubtitlePlacement from_settings(const AppSettings &settings);
    void save(AppSettings &settings) const;
    // "below" or "over"; anything else is below.
    static QString place_name(Place place);
    static Place place_named(const QString &name);

    Place place() const { return place_; }
    void set_place(Place place) { place_ = place; }
    bool over_picture() const { return place_ == Place::Over; }
    int position() const { return position_; }
    int scale() const { return scale_; }

    // The keys. Each returns false when it changed nothing (at an end of its range).
    bool move_up();
    bool move_down();
    bool grow();
    bool shrink();
    // The position and the scale back to their defaults; the place stays.
    void reset();

    // A font size of the band (pixels) at this scale.
    int scaled(int pixel_size) const;
    // Where the top-left corner of a text picture of `text` size goes over a picture of `frame`
    // size: centred across, the first subtitle's bottom at the margin plus the position above the
    // bottom, a secondary subtitle's top at the margin below the top. Kept inside the frame.
    QPoint origin_over_picture(QSize frame, QSize text, bool secondary) const;

    bool operator==(const SubtitlePlacement &other) const {
        return place_ == other.place_ && position_ == other.position_ && scale_ == other.scale_;
    }

private:
    Place place_ = Place::Below;
    int position_ = 0;
    int scale_ = 100;
};

} // namespace nuvra
