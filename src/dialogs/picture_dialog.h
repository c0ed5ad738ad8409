#pragma once

#include "dialogs/modern_dialog.h"
#include "media/sound_effects.h"

class QLabel;
class QSlider;

// Video > Picture adjustments: brightness, contrast, saturation and hue, each -100 to 100, with
// a reset. Every change is applied at once: the dialog tells its window through `changed`.
class PictureDialog : public ModernDialog {
    Q_OBJECT

public:
    enum Control { Brightness, Contrast, Saturation, Hue };

    explicit PictureDialog(QWidget *parent, const nuvra::PictureAdjustments &adjustments);

    nuvra::PictureAdjustments adjustments() const { return adjustments_; }
    void set_adjustments(const nuvra::PictureAdjustments &adjustments);
    void reset();
    QSlider *slider(Control control) const { return sliders_[control]; }

signals:
    void changed(const nuvra::PictureAdjustments &adjustments);

private:
    void show_values();
    void slider_moved();

    nuvra::PictureAdjustments adjustments_;
    bool showing_ = false;
    QSlider *sliders_[4] = {};
    QLabel *values_[4] = {};
};
