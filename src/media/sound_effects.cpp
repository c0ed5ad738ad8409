/*
 * Holds the equaliser's gains and the picture adjustments as plain values: compares them, limits
 * them to their ranges, and turns gains into settings text and back. Gains read from text are
 * clamped band by band, while a preset is recognised only by an exact match of its gains. Nothing
 * here applies a value to sound or picture.
 */
#include "media/sound_effects.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

namespace {

double clamp_gain(double gain) {
    return std::clamp(gain, equalizer_min_db, equalizer_max_db);
}

} // namespace

bool Equalizer::operator==(const Equalizer &other) const {
    return enabled == other.enabled && preamp_db == other.preamp_db && gains_db == other.gains_db;
}

bool Equalizer::is_flat() const {
    // A disabled equaliser is flat whatever its gains; an enabled one needs the preamp and every
    // band at exactly 0 dB.
    return !enabled || (preamp_db == 0.0 && std::all_of(gains_db.begin(), gains_db.end(),
                                                        [](double gain) { return gain == 0.0; }));
}

QString Equalizer::gains_text() const {
    QStringList parts;
    // QString::number writes a dot as decimal point in any locale, so the comma is free to
    // separate. Four significant digits remain: 3.14159 is stored as 3.142.
    for (const double gain : gains_db)
        parts.append(QString::number(gain, 'g', 4));
    return parts.join(QLatin1Char(','));
}

std::array<double, equalizer_band_count> Equalizer::gains_from_text(const QString &text) {
    std::array<double, equalizer_band_count> gains{};
    const QStringList parts = text.split(QLatin1Char(','));
    // Empty parts count too, so a trailing comma after ten numbers makes eleven parts and gives
    // flat gains.
    if (parts.size() != equalizer_band_count)
        return gains;
    for (int i = 0; i < equalizer_band_count; ++i) {
        bool ok = false;
        const double gain = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(gain))
            return {};
        gains[size_t(i)] = clamp_gain(gain);
    }
    return gains;
}

const std::vector<EqualizerPreset> &equalizer_presets() {
    // 29 Hz to 15 kHz, in dB.
    static const std::vector<EqualizerPreset> presets = {
        {"eq_preset_flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"eq_preset_classical", {0, 0, 0, 0, 0, 0, -4, -4, -4, -6}},
        {"eq_preset_club", {0, 0, 5, 3, 3, 3, 2, 0, 0, 0}},
        {"eq_preset_dance", {6, 4, 1, 0, 0, -3, -4, -4, 0, 0}},
        {"eq_preset_bass", {6, 6, 6, 4, 1, -2, -4, -6, -6, -6}},
        {"eq_preset_treble", {-6, -6, -6, -2, 1, 5, 8, 8, 8, 9}},
        {"eq_preset_headphones", {3, 7, 3, -2, -1, 1, 3, 6, 8, 9}},
        {"eq_preset_live", {-3, 0, 2, 3, 3, 3, 2, 1, 1, 1}},
        {"eq_preset_pop", {-1, 3, 4, 5, 3, 0, -1, -1, -1, -1}},
        {"eq_preset_rock", {5, 3, -3, -5, -2, 2, 5, 6, 6, 6}},
        {"eq_preset_soft", {3, 1, 0, -1, 0, 2, 5, 6, 7, 8}},
        {"eq_preset_vocal", {-2, -3, -3, 1, 4, 4, 3, 1, 0, -2}},
    };
    return presets;
}

int equalizer_preset_index(const std::array<double, equalizer_band_count> &gains_db) {
    const std::vector<EqualizerPreset> &presets = equalizer_presets();
    for (size_t i = 0; i < presets.size(); ++i) {
        // Exact comparison of doubles works for the presets: their whole numbers survive the
        // settings text unchanged.
        if (presets[i].gains_db == gains_db)
            return int(i);
    }
    return -1;
}

QString equalizer_band_label(int band) {
    const int hz = equalizer_band_hz.at(size_t(band));
    if (hz < 1000)
        return QString::number(hz) + QLatin1String(" Hz");
    const double khz = hz / 1000.0;
    // Two significant digits: 3770 Hz becomes 3.77, shown as "3.8 kHz".
    return QString::number(khz, 'g', 2) + QLatin1String(" kHz");
}

bool PictureAdjustments::operator==(const PictureAdjustments &other) const {
    return brightness == other.brightness && contrast == other.contrast &&
           saturation == other.saturation && hue == other.hue;
}

PictureAdjustments PictureAdjustments::clamped() const {
    const auto clamp = [](int value) { return std::clamp(value, -100, 100); };
    return {clamp(brightness), clamp(contrast), clamp(saturation), clamp(hue)};
}

} // namespace nuvra
