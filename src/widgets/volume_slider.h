#pragma once

#include "widgets/jump_slider.h"

// The volume bar: jumps to a click and follows a drag.
class VolumeSlider : public JumpSlider {
    Q_OBJECT

public:
    using JumpSlider::JumpSlider;
};
