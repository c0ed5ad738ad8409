#include "widgets/volume_slider.h"
