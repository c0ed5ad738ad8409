// The subtitle band under the video: finding a subtitle file beside the media, the worker that
// times its text, the band's visibility and its style.

#include "player/media_player.h"

#include "platform/app_environment.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "subtitles/srt_reader.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_worker.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <exception>

namespace {

// The View menu's subtitles item; before the menu bar is built the field holds the plain Ctrl+H
// action, which carries no check mark.
void set_check_mark(QAction *action, bool checked) {
    if (action && action->isCheckable())
        action->setChecked(checked);
}

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// The file's remembered choice first; else the exact-name file, a file in the interface
// language, one in English (tracks.cpp finds them), or an embedded track marked forced.
void MediaPlayer::auto_detect_subtitles(const QString &file_path) {
    if (restore_track_choice(file_path))
        return;
    if (!app_settings->get_all_settings().value(settings_keys::auto_subtitles).toBool())
        return;
    const qsizetype chosen = default_sidecar(sidecar_subtitles, language_from_name(language));
    if (chosen >= 0)
        load_subtitle_file(sidecar_subtitles[chosen].path);
    else
        start_forced_embedded_track();
}

// Ends the worker of the outgoing file, waiting for its thread, and drops it.
void MediaPlayer::stop_subtitle_worker() {
    if (!subtitle_worker)
        return;
    subtitle_worker->stop();
    subtitle_worker.reset();
}

// Hands a position report of the engine to the worker, shifted by the subtitle delay; the worker
// emits the text when it changes.
void MediaPlayer::update_subtitle_position(qint64 position) {
    if (subtitle_worker)
        subtitle_worker->update_position(position - subtitle_delay_ms);
}

void MediaPlayer::load_subtitle_file(const QString &subtitle_path) {
    if (!SUBTITLE_SUPPORT)
        return;
    try {
        stop_subtitle_worker();
        leave_embedded_subtitles();
        active_subtitle = QStringLiteral("file:") + subtitle_path;
        current_subtitle_file = subtitle_path;
        subtitle_label->setText(QString());

        auto worker = std::make_unique<SubtitleWorker>(subtitle_path);
        connect(worker.get(), &SubtitleWorker::subtitle_updated, this,
                &MediaPlayer::update_subtitle_display);
        subtitle_worker = std::move(worker);
        subtitle_worker->start();

        // The band shows at once, as an empty strip until the first cue comes.
        has_subtitles = true;
        subtitles_manually_hidden = false;
        subtitle_container->show();
        set_check_mark(toggle_subtitles_action, true);
    } catch (const std::exception &) {
        // A subtitle file is an extra: failing to show one leaves the player as it is.
    }
}

void MediaPlayer::update_subtitle_display(const QString &text) {
    // A cue reads in its own direction, whatever the interface language; it stays centred.
    subtitle_label->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    subtitle_label->setText(text);
}

void MediaPlayer::toggle_subtitles_visibility() {
    if (!subtitle_container->isHidden()) {
        subtitle_container->hide();
        subtitles_manually_hidden = true;
        set_check_mark(toggle_subtitles_action, false);
    } else if (has_subtitles) {
        subtitle_container->show();
        subtitles_manually_hidden = false;
        set_check_mark(toggle_subtitles_action, true);
    }
}

void MediaPlayer::apply_subtitle_settings() {
    try {
        // Truncated, so full opacity is 254.
        const int alpha = static_cast<int>(subtitle_bg_opacity * 2.55);
        const QString weight = subtitle_font_weight == QLatin1String("Bold")
                                   ? QStringLiteral("bold")
                                   : QStringLiteral("normal");
        const QStringList properties = {
            QStringLiteral("color: ") + subtitle_text_color,
            QStringLiteral("font-family: \"") + subtitle_font_family + QLatin1Char('"'),
            QStringLiteral("font-size: ") + QString::number(subtitle_font_size) +
                QStringLiteral("px"),
            QStringLiteral("font-style: ") + subtitle_font_style.toLower(),
            QStringLiteral("font-weight: ") + weight,
            QStringLiteral("padding: 8px"),
            QStringLiteral("background-color: rgba(") + hex_to_rgb(subtitle_bg_color) +
                QStringLiteral(", ") + QString::number(alpha) + QLatin1Char(')'),
            QStringLiteral("margin: 0px"),
            QStringLiteral("max-height: 70px"),
            QStringLiteral("min-height: 70px"),
            QStringLiteral("border-radius: 0px"),
        };
        const QString style = QStringLiteral("QLabel {\n    ") +
                              properties.join(QStringLiteral(";\n    ")) + QStringLiteral(";\n}");
        subtitle_label->setStyleSheet(style);
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error applying subtitle settings: ") +
                          QString::fromLocal8Bit(error.what()));
    }
}

QString MediaPlayer::hex_to_rgb(const QString &hex_color) {
    qsizetype first = 0;
    while (first < hex_color.size() && hex_color[first] == QLatin1Char('#'))
        ++first;
    const QStringView digits = QStringView(hex_color).mid(first);
    if (digits.size() != 6)
        return QStringLiteral("0, 0, 0");
    QStringList components;
    for (qsizetype i = 0; i < 6; i += 2) {
        const int high = hex_digit(digits[i]);
        const int low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0)
            return QStringLiteral("0, 0, 0");
        components << QString::number(high * 16 + low);
    }
    return components.join(QStringLiteral(", "));
}
