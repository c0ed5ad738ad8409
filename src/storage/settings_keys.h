#pragma once

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

// Every key of the settings file, and the defaults that the settings store supplies for an absent
// key. Code that reads or writes a setting names its key through these constants.
namespace settings_keys {

inline constexpr char language[] = "language";
inline constexpr char theme[] = "theme";
inline constexpr char volume[] = "volume";
inline constexpr char auto_subtitles[] = "auto_subtitles";
inline constexpr char auto_fullscreen[] = "auto_fullscreen";
inline constexpr char last_folder[] = "last_folder";
inline constexpr char playback_speed[] = "playback_speed";
inline constexpr char auto_repeat[] = "auto_repeat";
inline constexpr char remember_positions[] = "remember_positions";
inline constexpr char window_geometry[] = "window_geometry";
inline constexpr char window_state[] = "window_state";
inline constexpr char auto_playlist[] = "auto_playlist";
inline constexpr char playlist_visible[] = "playlist_visible"; // obsolete, still in the full set
inline constexpr char auto_play_next[] = "auto_play_next";
inline constexpr char subtitle_font_family[] = "subtitle_font_family";
inline constexpr char subtitle_font_style[] = "subtitle_font_style";
inline constexpr char subtitle_font_size[] = "subtitle_font_size";
inline constexpr char subtitle_font_weight[] = "subtitle_font_weight";
inline constexpr char subtitle_text_color[] = "subtitle_text_color";
inline constexpr char subtitle_bg_color[] = "subtitle_bg_color";
inline constexpr char subtitle_bg_opacity[] = "subtitle_bg_opacity";
inline constexpr char last_media_file[] = "last_media_file";
inline constexpr char remember_last_file[] = "remember_last_file";
inline constexpr char prevent_sleep[] = "prevent_sleep";

// Not part of the full set: a list of media paths, newest first, kept by the recent-files code.
// A list of one entry reads back from the file as a single text, an empty list as no value.
inline constexpr char recent_files[] = "recent_files";

// Not part of the full set: a second start hands its files to the window already running instead
// of opening a window of its own. Off by default.
inline constexpr char open_in_running_window[] = "open_in_running_window";
inline constexpr bool open_in_running_window_default = false;

// Not part of the full set: the seek bar shows a small picture of the film under the pointer. On
// by default.
inline constexpr char seekbar_preview[] = "seekbar_preview";
inline constexpr bool seekbar_preview_default = true;

// Not part of the full set: the sound and picture effects, kept across media and starts. The
// equaliser (off by default): its ten band gains in dB as "g1,...,g10" and its preamp in dB;
// "Level volume" by ReplayGain tags with a limiter; the picture's brightness, contrast,
// saturation and hue, each -100 to 100.
inline constexpr char equalizer_on[] = "equalizer_on";
inline constexpr bool equalizer_on_default = false;
inline constexpr char equalizer_gains[] = "equalizer_gains";
inline constexpr char equalizer_preamp[] = "equalizer_preamp";
inline constexpr double equalizer_preamp_default = 0.0;
inline constexpr char level_volume[] = "level_volume";
inline constexpr bool level_volume_default = false;
inline constexpr char picture_brightness[] = "picture_brightness";
inline constexpr char picture_contrast[] = "picture_contrast";
inline constexpr char picture_saturation[] = "picture_saturation";
inline constexpr char picture_hue[] = "picture_hue";
inline constexpr int picture_adjustment_default = 0;

// Not part of the full set: View > Deinterlace, "auto" (when the stream says it is interlaced),
// "on" or "off".
inline constexpr char deinterlace[] = "deinterlace";
inline constexpr char deinterlace_default[] = "auto";

// Not part of the full set: where text subtitles are drawn and how large. "below" the picture
// (the band, as ever) or "over" its lower part; raised by a share of the picture's height
// (percent, 0 is the bottom margin) and scaled against the band's font size (percent, also the
// scale of ASS/SSA scripts).
inline constexpr char subtitle_placement[] = "subtitle_placement";
inline constexpr char subtitle_placement_default[] = "below";
inline constexpr char subtitle_position[] = "subtitle_position";
inline constexpr int subtitle_position_default = 0;
inline constexpr char subtitle_scale[] = "subtitle_scale";
inline constexpr int subtitle_scale_default = 100;

// Written by earlier versions only; removed at every start.
inline constexpr char playlist_position[] = "playlist_position";
inline constexpr char equalizer_enabled[] = "equalizer_enabled";

inline constexpr std::array<const char *, 3> obsolete = {playlist_visible, playlist_position,
                                                         equalizer_enabled};

// How a stored value is turned back into a typed value.
enum class Kind { Boolean, Integer, Real, Text, ByteArray };

struct Entry {
    const char *key;
    Kind kind;
    QVariant default_value;
};

// The subtitle font a fresh store offers: "Segoe UI" where the machine has it (Windows), else the
// family the system's own interface font resolves to ("DejaVu Sans" on a plain Debian). Without a
// GUI application there is no font database to ask, and the name stays "Segoe UI".
inline QString default_subtitle_font_family() {
    const QString preferred = QStringLiteral("Segoe UI");
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        QFontDatabase::hasFamily(preferred))
        return preferred;
    const QString system =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    return system.isEmpty() ? preferred : system;
}

// The full set of 24 settings with their defaults, in the order get_all_settings returns them.
inline const std::vector<Entry> &full_set() {
    static const std::vector<Entry> table = {
        {language, Kind::Text, QString("English")},
        {theme, Kind::Text, QString("Dark")},
        {volume, Kind::Integer, 50},
        {auto_subtitles, Kind::Boolean, true},
        {auto_fullscreen, Kind::Boolean, false},
        {last_folder, Kind::Text, QString()},
        {playback_speed, Kind::Real, 1.0},
        {auto_repeat, Kind::Boolean, false},
        {remember_positions, Kind::Boolean, true},
        {window_geometry, Kind::ByteArray, QByteArray()},
        {window_state, Kind::ByteArray, QByteArray()},
        {auto_playlist, Kind::Boolean, true},
        {playlist_visible, Kind::Boolean, false},
        {auto_play_next, Kind::Boolean, true},
        {subtitle_font_family, Kind::Text, default_subtitle_font_family()},
        {subtitle_font_style, Kind::Text, QString("Normal")},
        {subtitle_font_size, Kind::Integer, 20},
        {subtitle_font_weight, Kind::Text, QString("Bold")},
        {subtitle_text_color, Kind::Text, QString("#FFFFFF")},
        {subtitle_bg_color, Kind::Text, QString("#000000")},
        {subtitle_bg_opacity, Kind::Integer, 100},
        {last_media_file, Kind::Text, QString()},
        {remember_last_file, Kind::Boolean, false},
        {prevent_sleep, Kind::Boolean, true},
    };
    return table;
}

} // namespace settings_keys
