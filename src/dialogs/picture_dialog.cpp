/*
 * Shows four picture controls as sliders and keeps them in step with adjustments_. A slider moved
 * by the user or a reset updates adjustments_, redraws through show_values() and emits changed();
 * set_adjustments() redraws without emitting.
 */
#include "dialogs/picture_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

PictureDialog::PictureDialog(QWidget *parent, const nuvra::PictureAdjustments &adjustments)
    : ModernDialog(parent), adjustments_(adjustments) {
    setWindowTitle(text("picture_adjustments_title"));
    setObjectName(QStringLiteral("picture_dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // The enum Control indexes this list, the slider and label arrays and the grid rows alike, so
    // all of them must keep the order Brightness, Contrast, Saturation, Hue.
    const char *const names[] = {"brightness", "contrast", "saturation", "hue"};
    for (int control = Brightness; control <= Hue; ++control) {
        auto *name = new QLabel(text(QLatin1String(names[control])), this);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(-100, 100);
        slider->setPageStep(10);
        slider->setMinimumWidth(220);
        slider->setAccessibleName(name->text());
        name->setBuddy(slider);
        values_[control] = new QLabel(this);
        values_[control]->setMinimumWidth(36);
        values_[control]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, control, 0);
        grid->addWidget(slider, control, 1);
        grid->addWidget(values_[control], control, 2);
        sliders_[control] = slider;
        connect(slider, &QSlider::valueChanged, this, &PictureDialog::slider_moved);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *reset_button =
        buttons->addButton(text("picture_reset"), QDialogButtonBox::ResetRole);
    connect(reset_button, &QPushButton::clicked, this, &PictureDialog::reset);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    show_values();
}

void PictureDialog::set_adjustments(const nuvra::PictureAdjustments &adjustments) {
    // Values from outside are clamped first, so that the numbers shown agree with what the sliders
    // can hold.
    adjustments_ = adjustments.clamped();
    show_values();
}

void PictureDialog::reset() {
    adjustments_ = nuvra::PictureAdjustments();
    show_values();
    emit changed(adjustments_);
}

void PictureDialog::show_values() {
    // setValue() fires slider_moved() for each slider that changes. Unguarded, the first one would
    // read the three not yet set and overwrite adjustments_ with a mixture.
    showing_ = true;
    const int values[] = {adjustments_.brightness, adjustments_.contrast, adjustments_.saturation,
                          adjustments_.hue};
    for (int control = Brightness; control <= Hue; ++control) {
        sliders_[control]->setValue(values[control]);
        values_[control]->setText(QString::number(values[control]));
    }
    showing_ = false;
}

void PictureDialog::slider_moved() {
    if (showing_)
        return;
    // Filled by position, so the order must be that of the members of PictureAdjustments.
    adjustments_ = {sliders_[Brightness]->value(), sliders_[Contrast]->value(),
                    sliders_[Saturation]->value(), sliders_[Hue]->value()};
    show_values();
    emit changed(adjustments_);
}
