#pragma once

#include "media/video_geometry.h"
#include "media/video_presentation.h"

#include <QRect>
#include <QVideoFrame>
#include <QWidget>

class QPainter;
class QVideoSink;
class QVideoWidget;

// The video surface. On the raster path it paints the frames the engine delivers already scaled
// to its device pixels (output_size(), which follows its size, the screen's pixel density and
// the picture's geometry) in one blit; on the OpenGL path a QVideoWidget inside it draws the
// decoded frames, placed on the picture's rectangle. Either way the picture goes where
// VideoGeometry puts it, and video_rect() says where that is for what is drawn over it.
class VideoView : public QWidget {
    Q_OBJECT

public:
    explicit VideoView(nuvra::VideoPresentation presentation, QWidget *parent = nullptr);

    // The path for this session: NUVRA_VIDEO_OUTPUT when it names one; the raster path when the
    // system has no GPU device; else by the OpenGL renderer's name (a context is made and
    // dropped to read it: a few milliseconds at start).
    static nuvra::VideoPresentation choose_presentation();
    nuvra::VideoPresentation presentation() const { return presentation_; }
    // Where the engine delivers the frames (on the OpenGL path they go on to Qt's widget).
    QVideoSink *videoSink() const { return sink_; }

    // The decoded picture (upright) and the user's choices on top of it.
    void set_source(const nuvra::VideoGeometry::Source &source);
    void set_overrides(const nuvra::VideoGeometry::Overrides &overrides);
    const nuvra::VideoGeometry &video_geometry() const { return geometry_; }

    // The part of the widget that shows picture, in its own coordinates; empty without a frame.
    QRect video_rect() const { return video_rect_; }
    // The size the frames are to be delivered at, in device pixels: empty on the OpenGL path
    // and while the picture's shape is not known.
    QSize output_size() const { return output_size_; }

    // The frame on show, as painted (on the raster path, the scaled one).
    QVideoFrame frame() const { return frame_; }

signals:
    void video_rect_changed(const QRect &rect);
    void output_size_changed(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void update_layout();
    // Hands the frame to the OpenGL widget, turned and mirrored as the geometry says.
    void show_on_gl(QVideoFrame frame);
    // Paints `image` (the frame on show) where the geometry puts it; the rectangle it covered.
    QRect draw_frame(QPainter &painter, QImage &image) const;

    nuvra::VideoPresentation presentation_;
    nuvra::VideoGeometry geometry_;
    QVideoSink *sink_ = nullptr;
    QVideoWidget *gl_widget_ = nullptr;
    QVideoFrame frame_;
    QRect video_rect_;
    QSize output_size_;
    QSizeF last_area_;
};
