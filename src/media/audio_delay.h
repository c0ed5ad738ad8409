#pragma once

#include <QtGlobal>

// The delay of the sound against the picture that the user sets with the audio delay keys, in
// steps of 100 ms. Positive: the sound comes later.
namespace nuvra {

class AudioDelay {
public:
    static constexpr qint64 step_ms = 100;
    // Lip sync is off by a fraction of a second, a badly muxed file by a few seconds; beyond that
    // the engine would have to hold back many seconds of picture or sound.
    static constexpr qint64 max_ms = 10000;

    qint64 ms() const { return ms_; }
    // The delay one step later / earlier, kept within the bounds; the delay itself is unchanged
    // until the engine has taken the new one (set).
    qint64 later() const { return bounded(ms_ + step_ms); }
    qint64 earlier() const { return bounded(ms_ - step_ms); }
    void set(qint64 ms) { ms_ = bounded(ms); }

    static qint64 bounded(qint64 ms);

private:
    qint64 ms_ = 0;
};

} // namespace nuvra
