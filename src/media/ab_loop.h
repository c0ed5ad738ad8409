#pragma once

#include <QtGlobal>

// The A-B loop: a first press of its key sets point A, a second sets point B and the loop runs
// from then on, a third clears it. It belongs to the media it was set on.
namespace nuvra {

class AbLoop {
public:
    enum class Step {
        Ignored, // B would make an empty loop: nothing changed
        ASet,    // A is set, B not yet
        Running, // A and B are set: the loop runs
        Cleared  // no loop any more
    };

    // A loop shorter than this is refused.
    static constexpr qint64 minimum_length_ms = 200;

    // The key pressed at `position_ms`. A B before A swaps the two.
    Step press(qint64 position_ms);
    void clear();

    bool has_a() const { return a_ms_ >= 0; }
    bool is_running() const { return b_ms_ >= 0; }
    qint64 a() const { return a_ms_; }
    qint64 b() const { return b_ms_; } // -1 until set

    // Where playback must go when it has reached `position_ms`: A once B is reached (or passed,
    // as after a seek beyond B), -1 when it plays on.
    qint64 jump_target(qint64 position_ms) const;

private:
    qint64 a_ms_ = -1;
    qint64 b_ms_ = -1;
};

} // namespace nuvra
