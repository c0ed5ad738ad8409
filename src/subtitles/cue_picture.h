#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace nuvra {

// How the band's text looks, for drawing it over the picture: its font (the size in the
// picture's device pixels), its colour, and its background colour with the band's opacity.
struct CueLook {
    QFont font;
    QColor text = Qt::white;
    QColor background = Qt::black; // its alpha is the band's opacity
};

// A cue (its markup as the band reads it: SubRip, WebVTT, plain text) drawn as the band shows
// it, for over the picture: its lines centred, in their own direction, each on a box of the
// background colour, and outlined in that colour at full opacity so that a light box still
// reads over a light picture. Lines wider than `max_width` pixels are wrapped. Premultiplied
// ARGB, just large enough; null for a cue that shows nothing.
QImage draw_cue(const QString &cue, const CueLook &look, int max_width);

} // namespace nuvra
