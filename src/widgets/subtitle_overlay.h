#pragma once

#include "subtitles/ass_renderer.h"

#include <QMap>
#include <QRect>
#include <QWidget>

class QPainter;

// The layer over the video that styled subtitles are drawn on: it covers the video area, lets
// every mouse event through to the video under it, and composites the picture libass drew for the
// rectangle the video is shown in. Nothing is drawn outside that picture.
class SubtitleOverlay : public QWidget {
    Q_OBJECT

public:
    explicit SubtitleOverlay(QWidget *parent = nullptr);

    // Where the video is shown, in this widget's coordinates.
    void set_video_rect(const QRect &rect);
    QRect video_rect() const { return video_rect_; }
    // The size in device pixels that pictures are to be drawn at for the current video rectangle.
    QSize frame_size() const;

    // Over a video drawn in a native window of its own (the OpenGL path: plain widgets over it do
    // not show), the overlay becomes a frameless window over the video, shaped to the picture's
    // pixels (no compositor is needed); its anti-aliased edges are blended over black, the colour
    // of the outlines around them. Its geometry is then in global coordinates.
    void set_shaped(bool shaped);
    bool shaped() const { return shaped_; }

    void show_picture(const nuvra::AssPicture &picture);
    void clear_picture();
    const nuvra::AssPicture &picture() const { return picture_; }

    // Pictures drawn beside the styled subtitles' one, for the same video rectangle (text
    // subtitles over the picture, a secondary track), each under a number of its own; drawn in
    // the order of their numbers, over the styled subtitles' picture. A layer holds its place
    // while its picture is empty, until it is removed.
    void set_layer(int layer, const nuvra::AssPicture &picture);
    void remove_layer(int layer);
    bool has_layers() const { return !layers_.isEmpty(); }
    nuvra::AssPicture layer(int layer) const { return layers_.value(layer); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The rectangle `picture` covers in this widget, scaled to the video rectangle when it was
    // drawn for another size (until the picture for the new size comes).
    QRectF picture_rect(const nuvra::AssPicture &picture) const;
    void draw(QPainter &painter, const nuvra::AssPicture &picture, const QRect &area) const;
    // Every picture to draw: the styled subtitles' first, then the layers.
    QList<const nuvra::AssPicture *> pictures() const;

    void update_mask();

    QRect video_rect_;
    nuvra::AssPicture picture_;
    QMap<int, nuvra::AssPicture> layers_;
    bool shaped_ = false;
};
