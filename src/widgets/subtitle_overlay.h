#pragma once

#include "subtitles/ass_renderer.h"

#include <QRect>
#include <QWidget>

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

    void show_picture(const nuvra::AssPicture &picture);
    void clear_picture();
    const nuvra::AssPicture &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The rectangle the picture covers in this widget, scaled to the video rectangle when it was
    // drawn for another size (until the picture for the new size comes).
    QRectF picture_rect() const;

    QRect video_rect_;
    nuvra::AssPicture picture_;
};
