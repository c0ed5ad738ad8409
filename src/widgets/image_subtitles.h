#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class StyledSubtitles;

namespace nuvra {
class ImageSubtitleWorker;
class MediaEngine;
} // namespace nuvra

// An embedded image subtitle track (PGS, VobSub) over the video: the packets the engine hands
// over are decoded and drawn by an ImageSubtitleWorker on its own thread, and its pictures shown
// through the styled subtitles' overlay, on the engine's clock with the subtitle delay.
class ImageSubtitles : public QObject {
    Q_OBJECT

public:
    ImageSubtitles(nuvra::MediaEngine *engine, StyledSubtitles *overlay, QObject *parent = nullptr);
    ~ImageSubtitles() override;

    // Starts drawing the track the engine has started handing over; replaces what showed before.
    void start(const QString &codec, const QByteArray &codec_data);
    // Nothing of the track shows any more; its pictures go.
    void stop();
    bool active() const { return worker != nullptr; }

private:
    StyledSubtitles *overlay;
    std::unique_ptr<nuvra::ImageSubtitleWorker> worker;
};
