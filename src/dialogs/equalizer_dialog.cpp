/*
 * Keeps one nuvra::Equalizer value and a row of vertical sliders in step with each other. User
 * input on a slider, the preset list, the switch or the reset button changes equalizer_ first,
 * then show_values() copies it to the widgets, then changed() carries it to the listener.
 * set_equalizer() takes the same path without the signal, since its caller already has the value.
 * Because show_values() itself moves sliders, showing_ tells slider_moved() which moves come from
 * the code and which from the user.
 */
#include "dialogs/equalizer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int preamp_range_db = 12;

// Rounds to whole decibels with an explicit sign: 3.0 gives "+3 dB", -6.0 gives "-6 dB". Zero
// would come out as "+0 dB", so its plus is taken away; "+10 dB" does not contain "+0 " and stays
// whole.
QString decibels(double value) {
    return QString::asprintf("%+.0f dB", value).replace(QLatin1String("+0 "), QLatin1String("0 "));
}

QSlider *vertical_slider(int minimum, int maximum, QWidget *parent) {
    auto *slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(6);
    slider->setPageStep(3);
    slider->setMinimumHeight(140);
    return slider;
}

} // namespace

EqualizerDialog::EqualizerDialog(QWidget *parent, const nuvra::Equalizer &equalizer)
    : ModernDialog(parent), equalizer_(equalizer) {
    setWindowTitle(text("equalizer_title"));
    setObjectName(QStringLiteral("equalizer_dialog"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    enabled_ = new QCheckBox(text("eq_enable"), this);
    top->addWidget(enabled_);
    top->addStretch();
    top->addWidget(new QLabel(text("eq_preset"), this));
    presets_ = new QComboBox(this);
    for (const nuvra::EqualizerPreset &preset : nuvra::equalizer_presets())
        presets_->addItem(text(QLatin1String(preset.key)));
    // The custom entry must stay last and the presets in the order of equalizer_presets():
    // show_values() and choose_preset() both use the list index as the preset index.
    presets_->addItem(text("eq_preset_custom"));
    top->addWidget(presets_);
    layout->addLayout(top);

    // The preamp, then the bands from the lowest to the highest, each with its value over it and
    // its frequency under it. Frequencies read left to right in every language.
    auto *grid = new QGridLayout;
    const int preamp_column = 0;
    preamp_value_ = new QLabel(this);
    preamp_ = vertical_slider(-preamp_range_db, preamp_range_db, this);
    preamp_->setAccessibleName(text("eq_preamp"));
    grid->addWidget(preamp_value_, 0, preamp_column, Qt::AlignHCenter);
    grid->addWidget(preamp_, 1, preamp_column, Qt::AlignHCenter);
    grid->addWidget(new QLabel(text("eq_preamp"), this), 2, preamp_column, Qt::AlignHCenter);
    // Column 1 holds no widget; it is the gap that sets the preamp apart, which is why band 0
    // starts in column 2.
    grid->setColumnMinimumWidth(1, 12);
    for (int band = 0; band < nuvra::equalizer_band_count; ++band) {
        auto *value = new QLabel(this);
        auto *slider =
            vertical_slider(int(nuvra::equalizer_min_db), int(nuvra::equalizer_max_db), this);
        const QString label = nuvra::equalizer_band_label(band);
        slider->setAccessibleName(label);
        grid->addWidget(value, 0, band + 2, Qt::AlignHCenter);
        grid->addWidget(slider, 1, band + 2, Qt::AlignHCenter);
        grid->addWidget(new QLabel(label, this), 2, band + 2, Qt::AlignHCenter);
        bands_.append(slider);
        band_values_.append(value);
        connect(slider, &QSlider::valueChanged, this, &EqualizerDialog::slider_moved);
    }
    auto *bands = new QWidget(this);
    bands->setLayout(grid);
    bands->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(bands);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *reset_button = buttons->addButton(text("eq_reset"), QDialogButtonBox::ResetRole);
    connect(reset_button, &QPushButton::clicked, this, &EqualizerDialog::reset);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(preamp_, &QSlider::valueChanged, this, &EqualizerDialog::slider_moved);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        equalizer_.enabled = on;
        show_values();
        emit changed(equalizer_);
    });
    // activated comes from the user's choice only, so the setCurrentIndex() in show_values() does
    // not lead back into choose_preset().
    connect(presets_, &QComboBox::activated, this, &EqualizerDialog::choose_preset);
    show_values();
}

void EqualizerDialog::set_equalizer(const nuvra::Equalizer &equalizer) {
    equalizer_ = equalizer;
    show_values();
}

void EqualizerDialog::show_values() {
    // Each setValue() below may fire slider_moved(). Without this flag the first slider to move
    // would make it read the others, still at their old positions, back into equalizer_.
    showing_ = true;
    // The switch has its own handler, which does not look at showing_; blocking its signals keeps
    // a programmatic change from emitting changed().
    const QSignalBlocker block(enabled_);
    enabled_->setChecked(equalizer_.enabled);
    preamp_->setValue(int(std::lround(equalizer_.preamp_db)));
    preamp_value_->setText(decibels(equalizer_.preamp_db));
    for (int band = 0; band < nuvra::equalizer_band_count; ++band) {
        bands_[band]->setValue(int(std::lround(equalizer_.gains_db[size_t(band)])));
        band_values_[band]->setText(decibels(equalizer_.gains_db[size_t(band)]));
    }
    const int preset = nuvra::equalizer_preset_index(equalizer_.gains_db);
    // No matching preset gives a negative index, which selects the last entry, the custom one.
    presets_->setCurrentIndex(preset >= 0 ? preset : presets_->count() - 1);
    showing_ = false;
}

// Reads every slider rather than only the one that moved, so a single slot serves the preamp and
// all bands. The values taken are the whole decibels the sliders hold.
void EqualizerDialog::slider_moved() {
    if (showing_)
        return;
    equalizer_.preamp_db = preamp_->value();
    for (int band = 0; band < nuvra::equalizer_band_count; ++band)
        equalizer_.gains_db[size_t(band)] = bands_[band]->value();
    // Moving a slider means the user wants to hear it.
    equalizer_.enabled = true;
    show_values();
    emit changed(equalizer_);
}

// Copies only the gains, so the preamp stays where the user put it, and switches the equalizer on.
// The custom entry lies one past the last preset and changes nothing; show_values() then selects
// whatever entry fits the current gains.
void EqualizerDialog::choose_preset(int index) {
    const std::vector<nuvra::EqualizerPreset> &presets = nuvra::equalizer_presets();
    if (index < 0 || index >= int(presets.size())) {
        show_values(); // the user's own gains stay
        return;
    }
    equalizer_.gains_db = presets[size_t(index)].gains_db;
    equalizer_.enabled = true;
    show_values();
    emit changed(equalizer_);
}

// Leaves the enabled switch as it is; only gains and preamp go back to zero.
void EqualizerDialog::reset() {
    equalizer_.gains_db = {};
    equalizer_.preamp_db = 0.0;
    show_values();
    emit changed(equalizer_);
}
