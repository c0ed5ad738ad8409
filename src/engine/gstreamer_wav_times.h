#pragma once

#include <gst/gst.h>

namespace nuvra::gst {

// The samples an ADPCM block holds ("dvi" is IMA, "microsoft" MS ADPCM); 0 for other layouts or
// a block too small for its channels' headers.
int adpcm_samples_per_block(const char *layout, int block_align, int channels);

// GStreamer 1.22's WAV reader takes a mono IMA or MS ADPCM block for half the samples it holds:
// it gives such a file half its duration, stamps its blocks twice as early (the decoder's output
// then overlaps and half of it is cut) and seeks to twice the place asked for. Set on the
// reader's source pad (a "wavparse" element as it is added), this puts its times right on the
// way out (buffers, segments, duration, position and seeking answers) and the seeks on the way
// in. Media its reader times right are left alone.
void correct_wav_times(GstElement *wavparse);

} // namespace nuvra::gst
