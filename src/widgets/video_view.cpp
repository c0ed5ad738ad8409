#include "widgets/video_view.h"

#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEvent>
#include <QPainter>
#include <QVideoSink>
#include <QVideoWidget>

using nuvra::VideoGeometry;
using nuvra::VideoPresentation;

namespace {

// The OpenGL renderer's name (GL_RENDERER), empty when there is no OpenGL.
QString opengl_renderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name =
        reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

VideoPresentation VideoView::choose_presentation() {
    if (const auto forced =
            nuvra::forced_video_presentation(qEnvironmentVariable(nuvra::video_output_variable)))
        return *forced;
    if (!nuvra::gpu_device_present())
        return VideoPresentation::Raster;
    return nuvra::choose_video_presentation(QString(), opengl_renderer());
}

VideoView::VideoView(VideoPresentation presentation, QWidget *parent)
    : QWidget(parent), presentation_(presentation) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    if (presentation_ == VideoPresentation::OpenGL) {
        gl_widget_ = new QVideoWidget(this);
        // The rectangle it is given is the picture's own: VideoGeometry has kept the shape.
        gl_widget_->setAspectRatioMode(Qt::IgnoreAspectRatio);
        gl_widget_->setAttribute(Qt::WA_TransparentForMouseEvents);
        gl_widget_->setGeometry(rect());
    }
    sink_ = new QVideoSink(this);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        frame_ = frame;
        if (gl_widget_)
            show_on_gl(frame);
        else
            update();
    });
}

void VideoView::show_on_gl(QVideoFrame frame) {
    // Qt's video window turns the frame clockwise by its rotation angle, then mirrors it left to
    // right, as the geometry does: the user's turn and mirror cost nothing more there.
    if (frame.isValid()) {
        frame.setRotationAngle(QVideoFrame::RotationAngle(geometry_.rotation()));
        frame.setMirrored(geometry_.mirrored());
    }
    gl_widget_->videoSink()->setVideoFrame(frame);
}

void VideoView::set_source(const VideoGeometry::Source &source) {
    const VideoGeometry::Source &old = geometry_.source();
    if (old.frame == source.frame && qFuzzyCompare(old.pixel_aspect, source.pixel_aspect) &&
        old.rotation == source.rotation && old.mirrored == source.mirrored)
        return;
    geometry_.set_source(source);
    // No picture (another media is loading, or it has sound alone): the frame on show goes with
    // it. The engines hand over a small black stand-in when a media changes; drawn into the
    // picture it would be smoothly scaled by the raster engine, on Qt's shared thread pool, with
    // every new file.
    if (!geometry_.is_valid())
        frame_ = QVideoFrame();
    update_layout();
}

void VideoView::set_overrides(const VideoGeometry::Overrides &overrides) {
    const int rotation = geometry_.rotation();
    const bool mirrored = geometry_.mirrored();
    geometry_.set_overrides(overrides);
    if (gl_widget_ && frame_.isValid() &&
        (geometry_.rotation() != rotation || geometry_.mirrored() != mirrored)) {
        // Qt's sink takes the frame it has as no change, and the widget would not draw it
        // again (paused): it is cleared first, which draws nothing before the frame is back.
        gl_widget_->videoSink()->setVideoFrame(QVideoFrame());
        show_on_gl(frame_);
    }
    update_layout();
}

void VideoView::update_layout() {
    const QSizeF area = size();
    const QRect visible = geometry_.visible_rect(area).toAlignedRect().intersected(rect());
    // On the raster path the frames are always RGB: until the first picture's shape is known,
    // fitted into the widget by the engine; between two media, at the size they had.
    QSize output;
    if (presentation_ == VideoPresentation::Raster) {
        if (geometry_.is_valid())
            output = geometry_.scaled_frame_size(area, devicePixelRatioF());
        else if (output_size_.isEmpty() || area != last_area_)
            output = (area * devicePixelRatioF()).toSize();
        else
            output = output_size_;
    }
    last_area_ = area;
    if (gl_widget_) {
        const QRect picture = geometry_.picture_rect(area).toAlignedRect();
        gl_widget_->setGeometry(picture.isEmpty() ? rect() : picture);
    }
    update();
    if (visible != video_rect_) {
        video_rect_ = visible;
        emit video_rect_changed(visible);
    }
    if (output != output_size_) {
        output_size_ = output;
        emit output_size_changed(output);
    }
}

void VideoView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    update_layout();
}

bool VideoView::event(QEvent *event) {
    // A move to a screen of another pixel density scales the frames anew.
    if (event->type() == QEvent::ScreenChangeInternal)
        update_layout();
    return QWidget::event(event);
}

void VideoView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    QRegion bars = event->region();
    QVideoFrame frame = frame_;
    if (presentation_ == VideoPresentation::Raster && frame.isValid() && geometry_.is_valid() &&
        frame.map(QVideoFrame::ReadOnly)) {
        const QImage::Format format =
            QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        // The frame's own memory when it is RGB, as the GStreamer engine delivers it; an engine
        // that delivers what it decodes has it converted here by Qt.
        QImage image = format != QImage::Format_Invalid
                           ? QImage(frame.bits(0), frame.width(), frame.height(),
                                    frame.bytesPerLine(0), format)
                           : frame.toImage();
        if (!image.isNull())
            bars -= draw_frame(painter, image);
        frame.unmap();
    }
    for (const QRect &bar : bars)
        painter.fillRect(bar, Qt::black);
}

QRect VideoView::draw_frame(QPainter &painter, QImage &image) const {
    if (image.size() == output_size_ && geometry_.rotation() == 0 && !geometry_.mirrored()) {
        // Delivered at the size of the picture, as it is unless the window was just resized:
        // a plain blit.
        const qreal ratio = devicePixelRatioF();
        image.setDevicePixelRatio(ratio);
        const QPoint at = geometry_.picture_rect(size()).topLeft().toPoint();
        painter.drawImage(at, image);
        return QRect(at, (QSizeF(image.size()) / ratio).toSize());
    }
    const QSizeF decoded = geometry_.source().frame;
    const QTransform transform =
        QTransform::fromScale(decoded.width() / image.width(), decoded.height() / image.height()) *
        geometry_.frame_transform(size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), image);
    painter.resetTransform();
    return transform.mapRect(QRectF(image.rect())).toAlignedRect();
}
