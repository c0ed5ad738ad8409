#pragma once

#include <QSize>
#include <QVideoFrame>

namespace nuvra {

// A small black frame of the shape of `size` (square when it is empty). The engines hand it to
// the window's video sink when another media is opened, so that the last picture of the media
// before does not stay on screen, whatever widget presents the sink.
QVideoFrame black_video_frame(QSize size);

} // namespace nuvra
