// The dialog for choosing a subtitle file by hand.

#include "player/media_player.h"

#include "dialogs/subtitle_dialog.h"
#include "subtitles/subtitle_choice.h"

// The temporary pointer keeps the dialog alive until exec returns, then deletes it.
void MediaPlayer::open_subtitle_dialog() {
    create_subtitle_dialog()->exec();
}

std::unique_ptr<SubtitleDialog> MediaPlayer::create_subtitle_dialog() {
    auto dialog = std::make_unique<SubtitleDialog>(this);
    dialog->show_subtitle_file(subtitle_choice->loaded_file());
    // The lambda holds a plain pointer because ownership moves to the caller; the connection ends
    // with the dialog.
    SubtitleDialog *shown = dialog.get();
    connect(shown, &SubtitleDialog::subtitle_file_chosen, this, [this, shown](const QString &path) {
        load_subtitle_file(path);
        // Asks for the loaded file again, since load_subtitle_file can refuse the path.
        shown->show_subtitle_file(subtitle_choice->loaded_file());
    });
    return dialog;
}
