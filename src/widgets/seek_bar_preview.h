#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUrl>

class JumpSlider;
class QTimer;
namespace nuvra {
class FramePreviewer;
}

// The picture above the seek bar while the pointer rests on it: the key frame at or before the
// time under the pointer, from a decoder of its own (engine/frame_previewer.h). Shown above the
// bar (and so above the time tip under the pointer), hidden when the pointer leaves.
class SeekBarPreview : public QObject {
    Q_OBJECT

public:
    // Watches `slider`, whose values are milliseconds of the media.
    explicit SeekBarPreview(JumpSlider *slider, QObject *parent = nullptr);
    ~SeekBarPreview() override;

    // The film to preview; an empty URL, a stream or media without video shows nothing.
    void set_source(const QUrl &url, bool has_video);
    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }
    void set_dark(bool dark);

    // The pointer's rest before a picture is asked for.
    static constexpr int rest_ms = 40;
    // Width of the pictures on screen, in device-independent pixels.
    static constexpr int picture_width = 192;
    // The most a picture may be high (an upright film's is narrower), device-independent too.
    static constexpr int picture_max_height = 144;

    // For tests: the picture window (nullptr before the first picture) and the time it shows.
    QLabel *popup() const { return popup_; }
    qint64 shown_time() const { return shown_time_; }
    const nuvra::FramePreviewer &previewer() const { return *previewer_; }

signals:
    // A picture went up (tests wait for it).
    void shown(qint64 time_ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ask();
    void picture_ready(qint64 time_ms, const QImage &image);
    void hide();
    bool active() const;

    JumpSlider *slider_;
    std::unique_ptr<nuvra::FramePreviewer> previewer_;
    QTimer *rest_timer_;
    QPointer<QLabel> popup_;
    bool enabled_ = true;
    bool has_video_ = false;
    bool dark_ = true;
    int pointer_x_ = -1; // over the bar; -1 when the pointer is elsewhere
    qint64 wanted_time_ = -1;
    qint64 shown_time_ = -1;
};
