#pragma once

#include "dialogs/modern_dialog.h"
#include "media/sound_effects.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// Audio > Equalizer: ten band sliders and a preamp, a preset list, an on switch and a reset.
// Every change is applied at once: the dialog tells its window through `changed`.
class EqualizerDialog : public ModernDialog {
    Q_OBJECT

public:
    explicit EqualizerDialog(QWidget *parent, const nuvra::Equalizer &equalizer);

    nuvra::Equalizer equalizer() const { return equalizer_; }
    void set_equalizer(const nuvra::Equalizer &equalizer);
    // Picks the preset at `index` of the preset list (flat first).
    void choose_preset(int index);
    // Back to flat, with no preamp.
    void reset();

    QCheckBox *enabled_box() const { return enabled_; }
    QComboBox *preset_box() const { return presets_; }
    QSlider *band_slider(int band) const { return bands_.value(band); }
    QSlider *preamp_slider() const { return preamp_; }

signals:
    void changed(const nuvra::Equalizer &equalizer);

private:
    void show_values();
    void slider_moved();

    nuvra::Equalizer equalizer_;
    bool showing_ = false;
    QCheckBox *enabled_ = nullptr;
    QComboBox *presets_ = nullptr;
    QSlider *preamp_ = nullptr;
    QLabel *preamp_value_ = nullptr;
    QList<QSlider *> bands_;
    QList<QLabel *> band_values_;
};
