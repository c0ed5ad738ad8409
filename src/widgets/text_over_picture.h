#pragma once

#include "subtitles/cue_picture.h"
#include "subtitles/subtitle_placement.h"

#include <QObject>
#include <QString>

class StyledSubtitles;

// Text subtitles drawn over the picture with the band's look, through the styled subtitles'
// overlay: the first subtitle's cue at the bottom of the picture (raised by the placement's
// position) while the band is over the picture, and a secondary subtitle's cue at the top. Each
// is drawn again when its text, the look, the placement or the picture's size change.
class TextOverPicture : public QObject {
    Q_OBJECT

public:
    // The layers this class draws in the overlay.
    static constexpr int first_layer = 10;
    static constexpr int secondary_layer = 11;

    explicit TextOverPicture(StyledSubtitles *styled, QObject *parent = nullptr);

    // The band's look, its font at the band's size in the window's pixels.
    void set_look(const nuvra::CueLook &look);
    void set_placement(const nuvra::SubtitlePlacement &placement);

    // The first subtitle over the picture: `on` while it is to show there (over the picture, not
    // hidden); its cue now.
    void set_first_on(bool on);
    void set_first(const QString &cue);
    // The secondary subtitle, at the top of the picture while `on`.
    void set_secondary_on(bool on);
    void set_secondary(const QString &cue);

    bool first_on() const { return first_on_; }
    bool secondary_on() const { return secondary_on_; }
    const QString &first() const { return first_; }
    const QString &secondary() const { return secondary_; }

private:
    void redraw();
    void draw_layer(int layer, bool on, const QString &cue, bool top);

    StyledSubtitles *styled;
    nuvra::CueLook look_;
    nuvra::SubtitlePlacement placement_;
    QString first_;
    QString secondary_;
    bool first_on_ = false;
    bool secondary_on_ = false;
};
