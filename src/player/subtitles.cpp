// The subtitle band under the video: finding a subtitle file beside the media, the worker that
// times its text, the band's visibility and its style.

#include "player/media_player.h"

#include "platform/app_environment.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "subtitles/cue_markup.h"
#include "subtitles/srt_reader.h"
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/subtitle_worker.h"
#include "widgets/image_subtitles.h"
#include "widgets/styled_subtitles.h"
#include "widgets/text_over_picture.h"
#include "widgets/video_view.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <exception>

namespace {

// The band's usual size: the label holds two lines of the usual font, the container a little more.
constexpr int band_label_height = 70;
constexpr int band_margin = 10;
constexpr int band_label_padding = 8;

// The encodings offered when detection reads a subtitle file wrongly, by the names Qt's text
// decoders know them by.
const char *const subtitle_encodings[] = {
    "UTF-8",        "UTF-16",       "windows-1250", "windows-1251", "windows-1252", "windows-1253",
    "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258", "ISO-8859-1",
    "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",
    "ISO-8859-15",  "KOI8-R",       "Big5",         "GB18030",      "Shift_JIS",    "EUC-KR"};

// The View menu's subtitles item; before the menu bar is built the field holds the plain Ctrl+H
// action, which carries no check mark.
void set_check_mark(QAction *action, bool checked) {
    if (action && action->isCheckable())
        action->setChecked(checked);
}

} // namespace

// The file's remembered choice first; else the exact-name file, a file in the interface
// language, one in English (tracks.cpp finds them), or an embedded track by the automatic rule
// (SubtitleChoice::automatic_subtitle_track).
void MediaPlayer::auto_detect_subtitles(const QString &file_path) {
    // Nothing chosen for the previous file says anything about this one (restore_track_choice).
    if (restore_track_choice(file_path))
        return;
    if (!app_settings->get_all_settings().value(settings_keys::auto_subtitles).toBool())
        return;
    const QList<SidecarSubtitle> &sidecars = subtitle_choice->sidecars();
    const qsizetype chosen = default_sidecar(sidecars, language_from_name(language));
    if (chosen >= 0)
        load_subtitle_file(sidecars[chosen].path);
    else
        start_automatic_embedded_track();
}

// Ends the worker of the outgoing file, waiting for its thread, and drops it; styled subtitles go
// from the video as well.
void MediaPlayer::stop_subtitle_worker() {
    if (styled_subtitles)
        styled_subtitles->stop();
    if (image_subtitles)
        image_subtitles->stop();
    if (!subtitle_worker)
        return;
    subtitle_worker->stop();
    subtitle_worker.reset();
}

bool MediaPlayer::band_in_use() const {
    return has_subtitles && !(styled_subtitles && styled_subtitles->active());
}

void MediaPlayer::setup_styled_subtitles() {
    styled_subtitles = std::make_unique<StyledSubtitles>(session_->engine(), video_widget, [this] {
        return subtitle_choice ? subtitle_choice->delay_ms() : 0;
    });
    // An embedded ASS track comes raw from an engine that can hand it over so.
    connect(session_->engine(), &nuvra::MediaEngine::ass_track_started, this,
            &MediaPlayer::start_embedded_ass);
    connect(session_->engine(), &nuvra::MediaEngine::ass_event, styled_subtitles.get(),
            &StyledSubtitles::add_event);
    connect(session_->engine(), &nuvra::MediaEngine::ass_font, styled_subtitles.get(),
            &StyledSubtitles::add_font);
    // An image track (PGS, VobSub) comes undecoded from an engine that hands it over, to be
    // decoded and drawn through the same overlay.
    image_subtitles = std::make_unique<ImageSubtitles>(session_->engine(), styled_subtitles.get());
    connect(session_->engine(), &nuvra::MediaEngine::image_track_started, this,
            &MediaPlayer::start_embedded_image);
}

void MediaPlayer::start_embedded_image(const QString &codec, const QByteArray &codec_data) {
    if (subtitle_choice->active_track() < 0)
        return;
    subtitle_container->hide();
    styled_subtitles->set_shown(!subtitles_manually_hidden);
    image_subtitles->start(codec, codec_data);
}

void MediaPlayer::start_embedded_ass(const QByteArray &header) {
    if (subtitle_choice->active_track() < 0)
        return;
    subtitle_container->hide();
    update_subtitle_display(QString());
    styled_subtitles->set_shown(!subtitles_manually_hidden);
    styled_subtitles->show_track(header);
}

// Hands a position report of the engine to the worker, shifted by the subtitle delay; the worker
// emits the text when it changes.
void MediaPlayer::update_subtitle_position(qint64 position) {
    // Styled subtitles follow the engine's clock by themselves; a change of the delay redraws them.
    if (styled_subtitles && styled_subtitles->active())
        styled_subtitles->refresh();
    if (subtitle_worker)
        subtitle_worker->update_position(position - subtitle_choice->delay_ms());
    update_secondary_position(position);
}

void MediaPlayer::load_subtitle_file(const QString &subtitle_path) {
    if (!SUBTITLE_SUPPORT || refuse_special_file(subtitle_path))
        return;
    try {
        stop_subtitle_worker();
        leave_embedded_subtitles();
        subtitle_choice->set_active(nuvra::SubtitleChoice::file_choice(subtitle_path));
        update_subtitle_display(QString());
        has_subtitles = true;
        subtitles_manually_hidden = false;
        set_check_mark(toggle_subtitles_action, true);

        // An ASS/SSA script is drawn by libass over the video, as its author placed it; the band
        // stays away.
        if (nuvra::is_ass_file(subtitle_path)) {
            subtitle_container->hide();
            styled_subtitles->set_shown(true);
            styled_subtitles->show_file(subtitle_path);
            return;
        }

        auto worker = std::make_unique<SubtitleWorker>(subtitle_path, subtitle_choice->encoding());
        connect(worker.get(), &SubtitleWorker::subtitle_updated, this,
                &MediaPlayer::update_subtitle_display);
        // Loaded while paused, the cue of the moment shows at once.
        connect(worker.get(), &SubtitleWorker::cues_published, this,
                [this] { update_subtitle_position(session_->position()); });
        subtitle_worker = std::move(worker);
        subtitle_worker->start();

        // The band shows at once, as an empty strip until the first cue comes.
        subtitle_container->show();
    } catch (const std::exception &) {
        // A subtitle file is an extra: failing to show one leaves the player as it is.
    }
}

void MediaPlayer::update_subtitle_display(const QString &text) {
    band_text = text;
    // Every cue is rich text made from its markup, never a guess between plain and rich text.
    const nuvra::CueText cue = nuvra::convert_cue(text);
    const QString &rich_text = cue.rich;
    // A cue reads in its own direction, whatever the interface language; it stays centred.
    subtitle_label->setLayoutDirection(cue.plain.isRightToLeft() ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);

    // One or two lines keep the band as it is; a longer cue grows it, and it shrinks back after.
    const int text_width = subtitle_label->contentsRect().width();
    const nuvra::CueBandFit fit =
        text.isEmpty() ? nuvra::CueBandFit{band_label_height, 0}
                       : nuvra::fit_cue_band(rich_text, subtitle_label->font(), text_width,
                                             band_label_height, band_label_padding);
    subtitle_label->setFixedHeight(fit.label_height);
    subtitle_container->setFixedHeight(fit.label_height + band_margin);
    subtitle_label->setTextFormat(Qt::RichText);
    if (text.isEmpty())
        subtitle_label->clear();
    else if (fit.font_pixel_size > 0)
        subtitle_label->setText(nuvra::with_font_pixel_size(rich_text, fit.font_pixel_size));
    else
        subtitle_label->setText(rich_text);
    // Over the picture the band keeps no height; the text is drawn there.
    if (over_picture) {
        over_picture->set_first(text);
        follow_band_place();
    }
}

// The band's width changed (a resize of the window, fullscreen entered or left, the band shown
// again): the cue on show is fitted to the new width at once. A band emptied without a cue (a
// new subtitle source) has nothing to refit.
void MediaPlayer::refit_subtitle_band() {
    if (!band_text.isEmpty() && !subtitle_label->text().isEmpty())
        update_subtitle_display(QString(band_text));
}

QMenu *MediaPlayer::create_subtitle_encoding_menu(QWidget *parent) {
    auto *menu = new QMenu(ui_text("subtitle_encoding"), parent);
    auto *group = new QActionGroup(menu);
    const auto add = [&](const QString &text, const QByteArray &encoding) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(encoding);
        action->setChecked(encoding == subtitle_choice->encoding());
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, encoding] { set_subtitle_encoding(encoding); });
    };
    add(ui_text("encoding_auto"), QByteArray());
    menu->addSeparator();
    for (const char *encoding : subtitle_encodings)
        add(QString::fromLatin1(encoding), QByteArray(encoding));
    // The next media file drops the choice: the check mark goes back to Auto at once.
    connect(subtitle_choice.get(), &nuvra::SubtitleChoice::encoding_changed, group,
            [group](const QByteArray &chosen) {
                for (QAction *action : group->actions())
                    action->setChecked(action->data().toByteArray() == chosen);
            });
    return menu;
}

void MediaPlayer::set_subtitle_encoding(const QByteArray &encoding) {
    // Only a file the band shows now is read again: not an embedded track's, not one of an
    // earlier film.
    const QString file = subtitle_choice->set_encoding(encoding);
    if (!has_subtitles || file.isEmpty())
        return;
    // The file is read again in the chosen encoding; the band keeps the user's show or hide.
    const bool hidden = subtitles_manually_hidden;
    load_subtitle_file(file);
    if (hidden)
        toggle_subtitles_visibility();
}

void MediaPlayer::toggle_subtitles_visibility() {
    if (styled_subtitles->active()) {
        subtitles_manually_hidden = styled_subtitles->shown();
        styled_subtitles->set_shown(!subtitles_manually_hidden);
        set_check_mark(toggle_subtitles_action, !subtitles_manually_hidden);
    } else if (!subtitle_container->isHidden()) {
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
        // Read where it is used: the settings hold the style.
        const nuvra::BandStyle band = subtitle_style();
        const QString style = nuvra::band_style_sheet(
            band, placement.scaled(band.font_size),
            {QStringLiteral("margin: 0px"), QStringLiteral("max-height: 70px"),
             QStringLiteral("min-height: 70px"), QStringLiteral("border-radius: 0px")});
        subtitle_label->setStyleSheet(style);
        apply_subtitle_look();
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error applying subtitle settings: ") +
                          QString::fromLocal8Bit(error.what()));
    }
}

nuvra::BandStyle MediaPlayer::subtitle_style() const {
    return nuvra::BandStyle::from_settings(app_settings->get_all_settings());
}

QString MediaPlayer::hex_to_rgb(const QString &hex_color) {
    return nuvra::hex_to_rgb(hex_color);
}
