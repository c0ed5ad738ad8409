// The Video menu (and its copy in the context menu): aspect ratio, crop to fill, zoom, turn and
// mirror of the film playing, and the picture adjustments.

#include "player/media_player.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

// Appends to whatever `menu` already holds. The check marks are read from picture_choices once,
// while filling, so they show the state of that moment.
void MediaPlayer::fill_video_menu(QMenu *menu) {
    // `operation` is a member function of MediaPlayer, run on this player at a click. `keys` is
    // null for the entries that have no action of their own to take keys from. The new entry is
    // returned so that the caller can make it checkable.
    const auto add = [this, menu](const char *key, auto operation, const QAction *keys) {
        QAction *action = menu->addAction(ui_text(QLatin1String(key)));
        connect(action, &QAction::triggered, this, operation);
        show_keys(action, keys);
        return action;
    };
    QMenu *aspects = menu->addMenu(ui_text("aspect_ratio"));
    // Owned by the submenu and deleted with it. A QActionGroup is exclusive by default, so one
    // aspect at a time is checked.
    auto *group = new QActionGroup(aspects);
    const auto &list = nuvra::PictureChoices::aspects();
    for (int i = 0; i < int(list.size()); ++i) {
        // The index is the place in aspects(), the same number set_aspect_ratio takes. Entry 0 is
        // the automatic one and has a translated label; the others show the label of the table.
        const QString label =
            i == 0 ? ui_text("aspect_auto") : QString::fromLatin1(list[size_t(i)].label);
        QAction *action = aspects->addAction(label);
        action->setCheckable(true);
        action->setChecked(picture_choices.aspect_index() == i);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { set_aspect_ratio(i); });
        if (i == 0)
            show_keys(action, aspect_action);
    }
    QAction *crop = add("crop_to_fill", &MediaPlayer::toggle_crop, crop_action);
    crop->setCheckable(true);
    // setChecked does not emit triggered, so setting the mark here does not run toggle_crop.
    crop->setChecked(picture_choices.cropped());
    menu->addSeparator();
    add("zoom_in", &MediaPlayer::zoom_in, zoom_in_action);
    add("zoom_out", &MediaPlayer::zoom_out, zoom_out_action);
    add("zoom_reset", &MediaPlayer::reset_zoom, zoom_reset_action);
    menu->addSeparator();
    add("rotate_left", &MediaPlayer::rotate_left, nullptr);
    add("rotate_right", &MediaPlayer::rotate_right, nullptr);
    QAction *flip = add("flip_horizontal", &MediaPlayer::toggle_flip, nullptr);
    flip->setCheckable(true);
    flip->setChecked(picture_choices.flipped());
    menu->addSeparator();
    add("picture_adjustments", &MediaPlayer::open_picture_dialog, picture_action);
}

void MediaPlayer::set_aspect_ratio(int index) {
    picture_choices.set_aspect(index);
    apply_video_overrides();
    // Read back after the change, so that the message names the aspect now held and not the index
    // asked for.
    const int chosen = picture_choices.aspect_index();
    const QString label =
        chosen == 0 ? ui_text("aspect_auto")
                    : QString::fromLatin1(nuvra::PictureChoices::aspects()[size_t(chosen)].label);
    show_temporary_message(ui_text("aspect_message").arg(label));
}

void MediaPlayer::next_aspect_ratio() {
    // Wraps after the last entry: with 5 aspects, index 4 gives 5 % 5 = 0, the automatic one.
    set_aspect_ratio((picture_choices.aspect_index() + 1) %
                     int(nuvra::PictureChoices::aspects().size()));
}

void MediaPlayer::toggle_crop() {
    picture_choices.set_cropped(!picture_choices.cropped());
    apply_video_overrides();
    // Tested after the switch, so the message names the new state.
    show_temporary_message(ui_text(picture_choices.cropped() ? "crop_to_fill" : "fit_to_window"));
}

void MediaPlayer::zoom_in() {
    picture_choices.zoom_in();
    apply_video_overrides();
    show_temporary_message(ui_text("zoom_message").arg(picture_choices.zoom_percent()));
}

void MediaPlayer::zoom_out() {
    picture_choices.zoom_out();
    apply_video_overrides();
    show_temporary_message(ui_text("zoom_message").arg(picture_choices.zoom_percent()));
}

void MediaPlayer::reset_zoom() {
    picture_choices.reset_zoom();
    apply_video_overrides();
    show_temporary_message(ui_text("zoom_message").arg(picture_choices.zoom_percent()));
}

void MediaPlayer::rotate_left() {
    // The argument gives the direction: false turns left, true turns right.
    picture_choices.rotate(false);
    apply_video_overrides();
    show_temporary_message(ui_text("rotation_message").arg(picture_choices.rotation()));
}

void MediaPlayer::rotate_right() {
    picture_choices.rotate(true);
    apply_video_overrides();
    show_temporary_message(ui_text("rotation_message").arg(picture_choices.rotation()));
}

void MediaPlayer::toggle_flip() {
    picture_choices.toggle_flip();
    apply_video_overrides();
    show_temporary_message(
        ui_text(picture_choices.flipped() ? "flip_on_message" : "flip_off_message"));
}

// Returns early when each choice is neutral, which spares the surface an update. A choice added to
// picture_choices needs a test here too, or it would survive a reset when it alone was changed.
// Shows no message, unlike the operations above.
void MediaPlayer::reset_picture_choices() {
    if (picture_choices.overrides().aspect == 0 && !picture_choices.cropped() &&
        picture_choices.zoom_percent() == 100 && picture_choices.rotation() == 0 &&
        !picture_choices.flipped())
        return;
    picture_choices.reset();
    apply_video_overrides();
}

// Called after each change to picture_choices; without it the new value would be stored but not
// handed to the surface.
void MediaPlayer::apply_video_overrides() {
    // The video surface draws the picture where the geometry puts it with these.
    video_widget->set_overrides(picture_choices.overrides());
}
