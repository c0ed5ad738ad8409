#pragma once

#include "widgets/subtitle_overlay.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace nuvra::test {

// The video widget as drawn, with the subtitle overlay over it: a child widget is in the
// widget's own grab; a window of its own over a video drawn natively is laid on it through its
// shape. For the tests of the window (they link the user interface).
inline QImage drawn_video(QWidget *video) {
    QImage image = video->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SubtitleOverlay *overlay = video->findChild<SubtitleOverlay *>();
    if (overlay && overlay->isWindow() && overlay->isVisible()) {
        QPainter painter(&image);
        painter.translate(overlay->geometry().topLeft() - video->mapToGlobal(QPoint(0, 0)));
        if (!overlay->mask().isEmpty())
            painter.setClipRegion(overlay->mask());
        painter.drawPixmap(0, 0, overlay->grab());
    }
    return image;
}

} // namespace nuvra::test
