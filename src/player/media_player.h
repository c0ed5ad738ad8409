#pragma once

#include "dialogs/dialog_host.h"
#include "engine/media_engine.h"
#include "media/ab_loop.h"
#include "media/audio_delay.h"
#include "media/chapter_list.h"
#include "media/picture_choices.h"
#include "media/playback_session.h"
#include "media/track_info.h"
#include "subtitles/subtitle_placement.h"
#include "subtitles/subtitle_sources.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/track_cues.h"
#include "widgets/video_view.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class AppSettings;
namespace nuvra {
class CoverArt;
class HandOverServer;
class SubtitleChoice;
} // namespace nuvra
class ClickableSlider;
class PlaybackPositionManager;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class TranslationManager;
class VolumeSlider;

// The player's one main window. It owns the engine, the stores, every widget and every timer; the
// operations are spread over one source file per feature area, named in each block below.
class MediaPlayer : public QMainWindow, public DialogHost {
    Q_OBJECT

public:
    // `base_path` is where the data files are looked up; empty means the executable's folder.
    explicit MediaPlayer(const QString &file_to_open = QString(),
                         const QString &base_path = QString());
    // Every path given on the command line, in order (files, folders, playlist files).
    explicit MediaPlayer(const QStringList &files_to_open, const QString &base_path = QString());
    // Playing with `engine` rather than the platform's (a test's engine).
    explicit MediaPlayer(std::unique_ptr<nuvra::MediaEngine> engine,
                         const QStringList &files_to_open = QStringList(),
                         const QString &base_path = QString());
    ~MediaPlayer() override;

    // ---- Life cycle: construction, start-up actions, close (media_player.cpp) ----
    static QString get_app_base_path();
    void auto_enter_fullscreen();
    // What the dialogs read from the window: its texts and its theme.
    const TranslationManager &dialog_translations() const override;
    QString dialog_language() const override;
    bool dialog_dark_theme() const override;

    // ---- Media engine and playback control (playback.cpp) ----
    void setup_media_player();
    void open_file();
    void open_external_file(const QString &file_path);
    void update_play_button();
    // What plays, in what order and from where (media/playback_session.h). Its engine is the
    // platform's default or the one NUVRA_ENGINE names; its video goes to video_widget's sink.
    nuvra::PlaybackSession &session() const { return *session_; }

    // ---- Timeline and volume (timeline.cpp) ----
    void seek_position(int position);
    void position_changed(qint64 position);
    void duration_changed(qint64 duration);
    void update_progress();
    static QString format_time(qint64 milliseconds);
    void volume_up();
    void volume_down();
    void seek_forward();
    void seek_backward();

    // ---- Playback modes and jump to time (modes.cpp) ----
    void update_repeat_button();
    void update_menu_repeat_action();
    void change_playback_speed(const QString &speed_text);
    void update_audio_menu_state();
    void jump_to_specific_time();

    // ---- Keyboard shortcuts (shortcuts.cpp) ----
    void setup_shortcuts();
    // The window's own action bound to `keys` (its first key sequence), or none.
    QAction *shortcut(const QKeySequence &keys) const;
    // The Ctrl+H action until the menu bar puts the View menu's subtitles item here.
    QAction *toggle_subtitles_action = nullptr;

    // ---- Recent files and last media (recent_files.cpp) ----
    void save_last_media();
    void load_last_media();
    void add_to_recent_files(const QString &file_path);
    void update_recent_files_menu();
    void clear_recent_files();
    void update_recent_files_menu_theme();
    // fields
    QMenu *recent_files_menu = nullptr; // the File menu's submenu, replaced at every menu build

    // ---- Applying settings (settings.cpp) ----
    void load_settings();
    void open_settings();
    // A settings dialog whose requests reach this window, owned by the window.
    class SettingsDialog *create_settings_dialog();
    // The apply step after the settings dialog's OK, from the values it has just stored.
    void apply_accepted_settings(const class SettingsMap &accepted);
    // After a confirmed language change or reset: the restart a second later, and the restart
    // itself (closes the settings dialogs and the window, starts the program again, quits).
    void schedule_restart();
    void restart_application();
    // fields
    // The most recently opened settings dialog, owned by the window; replaced at each opening.
    class SettingsDialog *settings_dialog = nullptr;
    // Set by a confirmed reset: the close step then stores nothing, so that the restarted
    // program starts from the defaults.
    bool skip_saving_on_close = false;

    // ---- Subtitle band (subtitles.cpp) ----
    void auto_detect_subtitles(const QString &file_path);
    void stop_subtitle_worker();
    void update_subtitle_position(qint64 position);
    void load_subtitle_file(const QString &subtitle_path);
    void update_subtitle_display(const QString &text);
    void refit_subtitle_band();
    void toggle_subtitles_visibility();
    void apply_subtitle_settings();
    // The text subtitles' look as the settings hold it now.
    nuvra::BandStyle subtitle_style() const;
    static QString hex_to_rgb(const QString &hex_color);
    // The "Subtitle encoding" submenu of the View menu and the context menu: Auto or a named
    // encoding; a choice re-reads the current subtitle file and holds until the next media file.
    QMenu *create_subtitle_encoding_menu(QWidget *parent);
    void set_subtitle_encoding(const QByteArray &encoding);
    // fields
    // The live worker of the loaded subtitle file, at most one (subtitles/subtitle_worker.h).
    std::unique_ptr<class SubtitleWorker> subtitle_worker;

    // ---- Audio and subtitle tracks, subtitle delay (tracks.cpp) ----
    void setup_tracks();
    // Reads what the new file offers beside and inside it and applies its remembered choice and
    // delay; false when it has no remembered subtitle choice.
    bool restore_track_choice(const QString &file_path);
    void start_automatic_embedded_track();
    void tracks_changed();
    void choose_audio_track(int index);
    // The user's choice: "off", "file:<path>" or "track:<index>"; remembered for the file.
    void choose_subtitle(const QString &choice);
    void apply_subtitle_choice(const QString &choice);
    void leave_embedded_subtitles();
    void engine_subtitle_changed(const nuvra::EngineCue &cue);
    // Shows the band for an embedded text track and hides it for an image track.
    void show_band_for_embedded_track();
    void subtitles_earlier();
    void subtitles_later();
    void reset_subtitle_delay();
    void change_subtitle_delay(qint64 delay_ms);
    QMenu *add_audio_track_menu(QMenu *parent);
    QMenu *add_subtitle_track_menu(QMenu *parent);
    void fill_audio_track_menu(QMenu *menu);
    void fill_subtitle_track_menu(QMenu *menu);
    // The entries of the subtitle track submenu after "Off": the files beside the media (and one
    // picked from elsewhere), then the embedded tracks; an entry without a choice is a separator.
    struct SubtitleMenuEntry {
        QString text;
        QString choice;
    };
    QList<SubtitleMenuEntry> subtitle_menu_entries() const;
    // fields
    std::unique_ptr<class TrackChoiceStore> track_choices;
    // What shows for the current file, what was chosen, its encoding and its delay
    // (subtitles/subtitle_choice.h).
    std::unique_ptr<nuvra::SubtitleChoice> subtitle_choice;
    QMenu *audio_track_menu = nullptr;    // the Audio menu's submenu
    QMenu *subtitle_track_menu = nullptr; // the View menu's submenu

    // ---- Where text subtitles are and how large, the secondary subtitle
    // (subtitle_placement.cpp) ----
    void setup_subtitle_placement();
    const nuvra::SubtitlePlacement &subtitle_placement() const;
    // Ctrl+R, Shift+R, G, F and Ctrl+Shift+R: up, down, larger, smaller, back to the defaults.
    void move_subtitles_up();
    void move_subtitles_down();
    void larger_subtitles();
    void smaller_subtitles();
    void reset_subtitle_placement();
    // The settings dialog's "Subtitles:" below or over the picture.
    void set_subtitle_place(nuvra::SubtitlePlacement::Place place);
    // The band's look for the text drawn over the picture, from the subtitle style settings.
    void apply_subtitle_look();
    class TextOverPicture *text_over_picture() const;
    // View > "Secondary subtitle": "off" or a choice as for the first; remembered for the file.
    void choose_secondary_subtitle(const QString &choice);
    QMenu *add_secondary_subtitle_menu(QMenu *parent);
    void fill_secondary_subtitle_menu(QMenu *menu);

    // ---- View > Deinterlace: Auto, On, Off, kept in the settings (deinterlace.cpp)
    QMenu *add_deinterlace_menu(QMenu *parent);
    // "auto", "on" or "off"; anything else is Auto.
    void choose_deinterlace(const QString &mode);

    // ---- Chapters: the Chapters submenu, Page Down / Page Up, marks on the seek bar
    // (chapters.cpp)
    void setup_chapters();
    void chapters_changed();
    void next_chapter();
    void previous_chapter();
    void seek_to_chapter(int index);
    // "Title — 00:00", or "Chapter N — 00:00" for an untitled one.
    QString chapter_text(int index) const;
    QMenu *add_chapters_menu(QMenu *parent);
    void fill_chapters_menu(QMenu *menu);
    // fields
    nuvra::ChapterList chapters;    // of the media in the engine (media/chapter_list.h)
    QMenu *chapters_menu = nullptr; // the Playback menu's submenu

    // ---- Audio delay: Ctrl++ / Ctrl+- move the sound against the picture (audio_delay.cpp) ----
    void audio_later();
    void audio_earlier();
    void change_audio_delay(qint64 delay_ms);
    // The new file's remembered delay, handed to the engine; none without one.
    void restore_audio_delay(const QString &file_path);
    // fields
    nuvra::AudioDelay audio_delay; // media/audio_delay.h

    // ---- Frame step while paused: "." and "," (frame_step.cpp) ----
    void next_frame();
    void previous_frame();
    void step_frame(bool forward);

    // ---- Subtitle dialog (subtitle_dialog.cpp) ----
    void open_subtitle_dialog();
    // A subtitle dialog showing the current subtitle file, whose choice this window loads.
    std::unique_ptr<class SubtitleDialog> create_subtitle_dialog();

    // ---- Media information (media_info.cpp) ----
    void show_media_info();

    // ---- Folder playlist (playlist.cpp) ----
    void update_playlist_display();
    void show_playlist_dialog();
    void sort_playlist(const QString &sort_type);
    void shuffle_playlist();
    void clear_playlist();
    void save_playlist_to_file();
    void open_folder();
    void open_folder_path(const QString &folder);
    void close_playlist_dialog();
    // A playlist dialog whose requests reach this window, owned by the window.
    class PlaylistDialog *create_playlist_dialog();
    class PlaylistDialog *playlist_dialog = nullptr; // created once, owned by the window

    // ---- Several files, folders, playlist files, hand-over from a second start (open_paths.cpp)
    // ---- Opens what the command line, a drop or a second start gave: one path as before (a folder
    // as "Open Folder", a playlist file as its entries), several as a playlist in that order.
    void open_paths(const QStringList &paths);
    void open_external_paths(const QStringList &paths);
    void open_playlist_file(const QString &path);
    // A subtitle file given alone: it plays with the media file of its name beside it.
    void open_subtitle_file(const QString &path);
    // `paths` becomes the playlist and its first entry plays, with `subtitle_path` when given.
    void play_list(const QStringList &paths, const QString &subtitle_path = QString());
    void receive_handed_over_paths(const QStringList &paths);
    // Listens for second starts while the setting asks for it and no other window serves.
    void update_hand_over_server();
    // A second start: true when the running window took `paths` (the setting is on and a
    // window answered), so this process has nothing more to do.
    static bool hand_over_to_running_window(const QStringList &paths);
    // fields
    QStringList files_to_open;
    nuvra::HandOverServer *hand_over_server = nullptr; // owned by the window

    // ---- Layout and button images (layout.cpp) ----
    void load_button_images();
    void setup_ui();

    // ---- Gestures on the video surface (gestures.cpp) ----
    void video_single_click(QMouseEvent *event);
    void video_double_click(QMouseEvent *event);
    void video_mouse_move(QMouseEvent *event);
    // False when the release could not be handled: the video widget must not see it either.
    bool video_mouse_release(QMouseEvent *event);
    void execute_single_click();
    void show_seek_message(const QString &direction);
    void show_temporary_message(const QString &message);
    void hide_seek_message();
    // fields
    QLabel *temp_seek_label = nullptr; // the on-screen message now shown, owned by video_widget

    // ---- Fullscreen and self-hiding controls and cursor (fullscreen.cpp) ----
    void toggle_fullscreen();
    void enter_fullscreen();
    void exit_fullscreen();
    void show_controls();
    void hide_controls();
    void toggle_controls();
    void show_controls_temporarily();
    void controls_enter_event(QEvent *event);
    void controls_leave_event(QEvent *event);
    void check_mouse_position();
    void start_mouse_hide_timer();
    void stop_mouse_hide_timer();
    void hide_mouse_cursor();
    void show_mouse_cursor();
    void reset_mouse_timer();
    void reset_mouse_state();
    // fields
    // Where the movement poll reads the pointer's screen position; unset means QCursor::pos.
    QPoint (*global_pointer_pos)() = nullptr;

    // ---- Menu bar, context menu and tooltips (menus.cpp) ----
    void setup_menu_bar();
    void update_ui_language();
    void update_tooltips();
    void setup_context_menu();
    void show_context_menu(const QPoint &position);
    void update_subtitles_check_mark();
    // Shows the keys of `window_action` on the menu item `item`.
    static void show_keys(QAction *item, const QAction *window_action);
    // fields: the menus of the menu bar, replaced at every build, owned by the menu bar
    QMenu *file_menu = nullptr;
    QMenu *playback_menu = nullptr;
    QMenu *audio_menu = nullptr;
    QMenu *tools_menu = nullptr;
    QMenu *view_menu = nullptr;
    QMenu *video_menu = nullptr;
    QMenu *help_menu = nullptr;

    // ---- Themes (themes.cpp) ----
    void apply_theme(const QString &theme);
    void apply_dark_theme();
    void apply_light_theme();
    void update_dialogs_theme();

    // ---- About box (about.cpp) ----
    void show_about();
    // The About box, built and styled after the theme in force, not yet shown.
    std::unique_ptr<class QMessageBox> create_about_box();

    // ---- Cover and tags of the media playing (cover.cpp) ----
    void setup_cover();
    // The engine's tags changed: the window title, the cover and the media controls follow.
    void follow_tags();
    // Shows the cover view over the video area while an audio media plays, hides it otherwise.
    void update_cover_view();
    void update_window_title();
    void update_cover_theme();
    // Title, artist and album of the current media, from its tags or its file name.
    nuvra::TrackInfo now_playing() const;
    // A file:// URL of the current media's cover; empty without one.
    QUrl cover_art_url() const;
    class CoverView *cover_view() const {
        return cover_view_widget;
    }

    // ---- Sound and picture effects (effects.cpp) ----
    void setup_effects();
    void open_equalizer_dialog();
    void set_equalizer(const nuvra::Equalizer &equalizer);
    const nuvra::Equalizer &equalizer() const { return equalizer_settings; }
    void toggle_level_volume();
    bool level_volume() const { return level_volume_on; }
    void open_picture_dialog();
    void set_picture_adjustments(const nuvra::PictureAdjustments &adjustments);
    const nuvra::PictureAdjustments &picture() const { return picture_adjustments; }
    // Above 100 %, the on-screen message says the sound is amplified.
    void show_volume_boost(int value);
    class EqualizerDialog *equalizer_window() const {
        return equalizer_dialog;
    }
    class PictureDialog *picture_window() const {
        return picture_dialog;
    }

    // ---- Video menu: aspect, crop, zoom, turn, mirror of the film playing (video_menu.cpp) ----
    // The Video menu's entries, in the menu bar and the context menu.
    void fill_video_menu(QMenu *menu);
    // An entry of PictureChoices::aspects(), 0 for the file's own.
    void set_aspect_ratio(int index);
    void next_aspect_ratio();
    void toggle_crop();
    void zoom_in();
    void zoom_out();
    void reset_zoom();
    void rotate_left();
    void rotate_right();
    void toggle_flip();
    // A new file starts from its own picture.
    void reset_picture_choices();
    void apply_video_overrides();
    const nuvra::PictureChoices &video_choices() const { return picture_choices; }

    // ---- Desktop media controls (mpris.cpp) ----
    // fields
    class MprisService *mpris_service = nullptr; // owned by the window

    // ---- Network streams (streams.cpp) ----
    void setup_streams();
    // File > Open URL: the dialog, then the stream typed.
    void open_url();
    // Plays the http, https or HLS stream `address` names; false when it names none.
    bool open_url_address(const QString &address);
    // How long a stream may send nothing before it ends in the error box.
    void set_stream_stall_timeout(int milliseconds);
    void show_buffering(int percent);
    void end_buffering_text();
    void follow_stream_status(nuvra::MediaEngine::Status status);
    void stream_stalled();
    void check_stream_progress();

    // ---- Seek-bar preview (preview.cpp) ----
    void setup_seekbar_preview();
    void apply_seekbar_preview_setting();
    void update_seekbar_preview_theme();
    class SeekBarPreview *seek_bar_preview() const;

    // ---- A-B loop (loop.cpp) ----
    void setup_ab_loop();
    // L: sets A, then B (the loop runs), then clears the loop.
    void press_ab_loop();
    void clear_ab_loop();
    void follow_ab_loop(qint64 position);
    void update_ab_loop_marks();
    const nuvra::AbLoop &ab_loop_state() const;
    class SeekBarMarks *ab_loop_marks() const;

    // ---- Frame screenshot (screenshot.cpp) ----
    void setup_screenshot();
    bool can_take_screenshot() const;
    // Ctrl+Shift+S: the current frame as a PNG in the Pictures folder.
    void take_screenshot();
    void update_screenshot_actions();

    // ---- State (types and starting values set by the constructor) ----
    QString base_path;
    std::unique_ptr<AppSettings> app_settings;
    std::unique_ptr<PlaybackPositionManager> position_manager;
    std::unique_ptr<TranslationManager> translation_manager;

    QString file_to_open;
    bool controls_visible = true;
    bool controls_hidden = false;
    bool has_subtitles = false;
    QString language = QStringLiteral("English");
    bool is_mouse_in_controls = false;
    bool is_dark_theme = true;
    bool cursor_visible = true;
    bool is_double_click = false;
    std::optional<QPoint> last_mouse_pos;
    int mouse_inactivity_time = 3000;
    int mouse_move_count = 0;
    int mouse_check_interval = 3;
    bool subtitles_manually_hidden = false;
    std::optional<QPointF> drag_start_pos;
    bool is_dragging = false;
    int drag_threshold = 50;
    int seek_amount = 10000;

    // Timers
    QTimer *mouse_timer = nullptr;
    QTimer *mouse_hide_timer = nullptr;
    QTimer *mouse_move_timer = nullptr;
    QTimer *single_click_timer = nullptr;
    QTimer *update_timer = nullptr;

    // Button images (layout.cpp)
    QIcon play_icon, pause_icon, stop_icon, previous_icon, next_icon, repeat_icon,
        repeat_active_icon, volume_icon, volume_mute_icon, settings_icon, fullscreen_icon,
        fullscreen_exit_icon;

    // Widgets, owned through their Qt parents (layout.cpp)
    QSplitter *main_splitter = nullptr;
    QWidget *video_container = nullptr;
    VideoView *video_widget = nullptr;
    QWidget *subtitle_container = nullptr;
    QLabel *subtitle_label = nullptr;
    QWidget *controls_container = nullptr;
    QLabel *time_label = nullptr;
    ClickableSlider *progress_slider = nullptr;
    QLabel *duration_label = nullptr;
    QPushButton *prev_btn = nullptr;
    QPushButton *play_btn = nullptr;
    QPushButton *next_btn = nullptr;
    QPushButton *stop_btn = nullptr;
    QPushButton *repeat_btn = nullptr;
    QPushButton *volume_btn = nullptr;
    VolumeSlider *volume_slider = nullptr;
    QLabel *volume_label = nullptr;
    QComboBox *speed_combo = nullptr;
    QPushButton *settings_btn = nullptr;
    QPushButton *fullscreen_btn = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;               // media_player.cpp
    void dragEnterEvent(QDragEnterEvent *event) override;       // playback.cpp
    void dropEvent(QDropEvent *event) override;                 // playback.cpp
    void resizeEvent(QResizeEvent *event) override;             // layout.cpp
    void enterEvent(QEnterEvent *event) override;               // fullscreen.cpp
    void leaveEvent(QEvent *event) override;                    // fullscreen.cpp
    bool eventFilter(QObject *watched, QEvent *event) override; // layout.cpp

private:
    // The window's shortcut actions, owned by the window ("C" has no field of its own;
    // shortcuts.cpp).
    QAction *play_action = nullptr;
    QAction *mute_action = nullptr;
    QAction *repeat_action = nullptr;
    QAction *volume_up_action = nullptr;
    QAction *volume_down_action = nullptr;
    QAction *seek_forward_action = nullptr;
    QAction *seek_backward_action = nullptr;
    QAction *next_action = nullptr;
    QAction *prev_action = nullptr;
    QAction *setting_action = nullptr;
    QAction *stop_shortcut_action = nullptr;
    QAction *open_action = nullptr;
    QAction *subtitle_action = nullptr;
    QAction *esc_action = nullptr;
    QAction *fullscreen_toggle_action = nullptr;
    QAction *quit_action = nullptr;
    QAction *close_action = nullptr;
    QAction *play_pause_action = nullptr;
    QAction *volume_up_ctrl_action = nullptr;
    QAction *volume_down_ctrl_action = nullptr;
    QAction *playlist_shortcut_action = nullptr;
    QAction *media_info_action = nullptr;
    QAction *jump_to_time_action = nullptr;
    QAction *subtitles_earlier_action = nullptr;
    QAction *subtitles_later_action = nullptr;
    QAction *subtitle_delay_reset_action = nullptr;
    QAction *audio_later_action = nullptr;   // Ctrl++, and Ctrl+= where + needs Shift
    QAction *audio_earlier_action = nullptr; // Ctrl+-
    QAction *next_chapter_action = nullptr;
    QAction *previous_chapter_action = nullptr;
    QAction *next_frame_action = nullptr;
    QAction *previous_frame_action = nullptr;
    QAction *equalizer_action = nullptr;          // Ctrl+E
    QAction *picture_action = nullptr;            // Ctrl+Shift+E
    QAction *aspect_action = nullptr;             // A: the next aspect ratio
    QAction *crop_action = nullptr;               // Shift+A
    QAction *zoom_in_action = nullptr;            // Alt++ (and Alt+=)
    QAction *zoom_out_action = nullptr;           // Alt+-
    QAction *zoom_reset_action = nullptr;         // Alt+Backspace
    QAction *subtitles_shortcut_action = nullptr; // Ctrl+H, kept by the window
    std::unique_ptr<nuvra::PlaybackSession> session_;
    // The session's reports (playback.cpp).
    void media_opened(const QString &path);
    void media_started(const QString &path, nuvra::PlaybackSession::Origin origin);
    void follow_playing(bool playing);
    void follow_volume(int percent);
    void follow_mute(bool muted);
    void follow_repeat();
    void follow_rate(double rate);
    // The cue the subtitle band shows, as received; refitted when the band's width changes.
    QString band_text;
    // ASS/SSA subtitles drawn over the video (subtitles.cpp, widgets/styled_subtitles.h).
    std::unique_ptr<class StyledSubtitles> styled_subtitles;
    void setup_styled_subtitles();
    // Image subtitle tracks drawn through the same overlay (widgets/image_subtitles.h).
    std::unique_ptr<class ImageSubtitles> image_subtitles;
    void start_embedded_image(const QString &codec, const QByteArray &codec_data);
    // The engine hands the chosen embedded track over as an ASS script: drawn over the video.
    void start_embedded_ass(const QByteArray &header);
    // Whether the subtitles on show are text for the band (not ASS drawn over the video).
    bool band_in_use() const;
    // Where text subtitles are and how large, the secondary subtitle (subtitle_placement.cpp).
    nuvra::SubtitlePlacement placement;
    std::unique_ptr<class TextOverPicture> over_picture;
    // Follows the band's showing and hiding; let go before the members it reaches are.
    QObject *band_watcher = nullptr;
    std::unique_ptr<class SubtitleWorker> secondary_worker; // a secondary subtitle file
    // A secondary embedded track: its index, -1 for none, and its cues as the engine gave them.
    int secondary_track = -1;
    nuvra::TrackCues secondary_cues;
    QAction *subtitles_up_action = nullptr;             // Ctrl+R
    QAction *subtitles_down_action = nullptr;           // Shift+R
    QAction *subtitles_larger_action = nullptr;         // G
    QAction *subtitles_smaller_action = nullptr;        // F
    QAction *subtitle_placement_reset_action = nullptr; // Ctrl+Shift+R
    void change_subtitle_placement(bool (nuvra::SubtitlePlacement::*change)());
    void apply_subtitle_placement();
    // Over the picture, the band keeps no height and its text is drawn over the picture.
    void follow_band_place();
    void apply_secondary_subtitle();
    void update_secondary_position(qint64 position);
    // The restart asked for by the settings dialog; created at the first request (settings.cpp).
    QTimer *restart_timer = nullptr;
    // Boxes that only tell something, one at a time and never over an error box (notices.cpp).
    class NoticeBoxes *notice_boxes = nullptr;
    void setup_notices();
    void show_notice(int icon, const QString &title, const QString &text);
    // Notices wait until the file just started plays or has shown its error.
    void hold_notices_for_first_file();
    // Opens an error box now, taking down the notice that shows until it is closed.
    // `details` (the engine's own words) behind the box's details button; none when empty.
    void show_error_box(const QString &title, const QString &text,
                        const QString &details = QString());

    void schedule_startup_actions();
    // Shows the fixed-form "could not play" box of the two ways of starting a file.
    void show_play_failure(const QString &description);
    void show_failure_box(nuvra::MediaEngine::Error error, const QString &engine_text);
    // Named pipes, devices and sockets are never opened: reading one can block for ever. True
    // when `path` is one, after telling the user (open_paths.cpp).
    bool refuse_special_file(const QString &path);
    void warn_special_files(const QStringList &paths);
    // A boolean setting as the store holds it now (its default when it holds none): read where
    // it is used (settings.cpp).
    bool setting_on(const char *key) const;
    // The interface text of `key` in the window's language.
    QString ui_text(const QString &key) const;

    // Network streams (streams.cpp)
    QTimer *stream_stall_timer = nullptr;
    int stream_stall_timeout_ms = 20000;
    int buffering_percent = -1; // shown in the time label area; -1 while not buffering
    qint64 stream_position = 0; // where the playing stream stood since `stream_position_since`
    QElapsedTimer stream_position_since;
    QAction *open_url_action = nullptr; // Ctrl+U
    // Seek-bar preview (preview.cpp)
    class SeekBarPreview *seekbar_preview = nullptr; // owned by the window
    // A-B loop (loop.cpp)
    std::unique_ptr<nuvra::AbLoop> ab_loop;
    class SeekBarMarks *loop_marks = nullptr; // owned by the seek bar
    QAction *ab_loop_action = nullptr;        // L
    // Cover and tags (cover.cpp)
    nuvra::CoverArt *cover_art = nullptr;         // owned by the window
    class CoverView *cover_view_widget = nullptr; // owned by video_widget
    // What the cover was last looked up from: the media and its embedded picture.
    QString cover_media;
    QVariant cover_embedded;
    // Sound and picture effects (effects.cpp)
    nuvra::Equalizer equalizer_settings;
    bool level_volume_on = false;
    nuvra::PictureAdjustments picture_adjustments;
    class EqualizerDialog *equalizer_dialog = nullptr; // owned by the window
    class PictureDialog *picture_dialog = nullptr;     // owned by the window
    QPointer<QAction> level_volume_action;             // the Audio menu's item
    // Video menu (video_menu.cpp)
    nuvra::PictureChoices picture_choices;
    // Frame screenshot (screenshot.cpp)
    QAction *screenshot_action = nullptr;     // Ctrl+Shift+S
    QPointer<QAction> screenshot_menu_action; // the Tools menu's item, rebuilt with the menus
};
