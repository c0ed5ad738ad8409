// The box that tells what the current media file is.

#include "player/media_player.h"

#include "media/media_details.h"
#include "media/media_utils.h"

#include <QFileInfo>
#include <QMessageBox>

void MediaPlayer::show_media_info() {
    if (session_->current().isEmpty()) {
        QMessageBox::information(this, ui_text("no_media_title"), ui_text("no_active_media"));
        return;
    }

    nuvra::MediaDetails details;
    details.file = MediaUtils::get_media_info(session_->current());
    const QFileInfo file(session_->current());
    if (file.isFile())
        details.size_bytes = file.size();
    // What the engine knows holds for the media it has open, which is the current one.
    details.duration_ms = session_->duration();
    details.streams = session_->engine()->stream_info();
    details.tags = session_->engine()->tags();

    QStringList lines = {ui_text("media_info_heading"), QString()};
    lines << nuvra::media_detail_lines(
        details, [this](const char *key) { return ui_text(QLatin1String(key)); },
        layoutDirection() == Qt::RightToLeft);
    lines << QString();
    const QString indent(12, ' ');
    QMessageBox::information(this, ui_text("media_info_title"),
                             "\n" + indent + lines.join("\n" + indent));
}
