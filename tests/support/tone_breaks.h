#pragma once

#include <QList>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace nuvra::test {

// Where a recorded sine tone (16-bit mono) breaks: a silence inside it, or a jump where samples
// were lost or added. A pure tone follows x[n] = 2 cos(w) x[n-1] - x[n-2]; any sample further
// than a few percent of the amplitude from that is a break. The silence before and after the tone
// is left out.
struct ToneBreaks {
    qsizetype first = -1; // the tone's first and last loud sample
    qsizetype last = -1;
    QList<qsizetype> jumps;        // samples where the tone breaks (one for each break)
    qsizetype longest_silence = 0; // samples in a row below 2 % of the amplitude
    double sounding_ms(int rate) const { return first < 0 ? 0 : 1000.0 * (last - first) / rate; }
};

inline ToneBreaks tone_breaks(const std::vector<qint16> &samples, double frequency, int rate) {
    ToneBreaks result;
    int amplitude = 0;
    for (qint16 sample : samples)
        amplitude = std::max(amplitude, std::abs(int(sample)));
    if (amplitude == 0)
        return result;
    const qsizetype count = qsizetype(samples.size());
    for (qsizetype i = 0; i < count && result.first < 0; ++i)
        if (std::abs(samples[size_t(i)]) > amplitude / 2)
            result.first = i;
    for (qsizetype i = count - 1; i >= 0 && result.last < 0; --i)
        if (std::abs(samples[size_t(i)]) > amplitude / 2)
            result.last = i;
    const double c = 2 * std::cos(2 * M_PI * frequency / rate);
    qsizetype silence = 0;
    for (qsizetype i = result.first; i <= result.last; ++i) {
        const double x = samples[size_t(i)];
        silence = std::abs(x) < amplitude * 0.02 ? silence + 1 : 0;
        result.longest_silence = std::max(result.longest_silence, silence);
        if (i < result.first + 2)
            continue;
        const double predicted = c * samples[size_t(i - 1)] - samples[size_t(i - 2)];
        // A break disturbs the two samples after it too.
        if (std::abs(x - predicted) > amplitude * 0.05 &&
            (result.jumps.isEmpty() || i - result.jumps.constLast() > 2))
            result.jumps.append(i);
    }
    return result;
}

} // namespace nuvra::test
