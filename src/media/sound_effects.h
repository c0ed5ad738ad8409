#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace nuvra {

// The ten bands of the equaliser, an octave apart, as GStreamer's 10-band equaliser places them.
inline constexpr int equalizer_band_count = 10;
inline constexpr std::array<int, equalizer_band_count> equalizer_band_hz = {
    29, 59, 119, 237, 474, 947, 1889, 3770, 7523, 15011};
inline constexpr double equalizer_min_db = -24.0;
inline constexpr double equalizer_max_db = 12.0;

// The equaliser the sound goes through: a gain for each band and a preamp, all in dB.
struct Equalizer {
    bool enabled = false;
    double preamp_db = 0.0;
    std::array<double, equalizer_band_count> gains_db{};

    bool operator==(const Equalizer &other) const;
    bool operator!=(const Equalizer &other) const { return !(*this == other); }
    // Whether it changes the sound at all.
    bool is_flat() const;

    // The gains as stored in the settings: ten numbers separated by commas. Text that does not
    // hold ten numbers gives flat gains; each is kept inside the equaliser's range.
    QString gains_text() const;
    static std::array<double, equalizer_band_count> gains_from_text(const QString &text);
};

// A named set of gains; `key` is the interface text's key of its name.
struct EqualizerPreset {
    const char *key;
    std::array<double, equalizer_band_count> gains_db;
};

// Flat first, then the usual named ones.
const std::vector<EqualizerPreset> &equalizer_presets();
// The preset whose gains these are; -1 for none (the user's own).
int equalizer_preset_index(const std::array<double, equalizer_band_count> &gains_db);
// "29 Hz", "1.9 kHz", "15 kHz".
QString equalizer_band_label(int band);

// Brightness, contrast, saturation and hue of the picture, each from -100 to 100, 0 leaving it
// as it is.
struct PictureAdjustments {
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;

    bool operator==(const PictureAdjustments &other) const;
    bool operator!=(const PictureAdjustments &other) const { return !(*this == other); }
    bool is_neutral() const { return *this == PictureAdjustments(); }
    // Each value brought inside -100 to 100.
    PictureAdjustments clamped() const;
};

// The highest volume in per cent; above 100 the sound is amplified (a boost).
inline constexpr int max_volume_percent = 150;

} // namespace nuvra
