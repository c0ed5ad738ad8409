// Times the three subtitle readers on generated 50,000-cue files (also a WebVTT file with CR LF
// line ends and a TTML file timed with `dur` on nested elements), the line-end conversion of a
// 20 MB text (beside it, the machine's cost of first touching a fresh buffer of the result's size)
// and the cost of one update_position at the end of such a list, and prints one table.
// Usage: bench_subtitles [RUNS] [--rows]   (RUNS timed runs after the first, cold one; 9 by
// default; --rows prints tab-separated rows for bench_runner instead of the table)

#include "subtitles/srt_reader.h"
#include "subtitles/subtitle_worker.h"
#include "subtitles/text_lines.h"
#include "subtitles/ttml_reader.h"
#include "subtitles/vtt_reader.h"

#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int cue_count = 50000;
constexpr qint64 cue_step_ms = 3000;   // a cue starts every 3 s
constexpr qint64 cue_length_ms = 2400; // and lasts 2.4 s

qint64 cue_start(int index) {
    return qint64(index) * cue_step_ms + 500;
}

QString clock(qint64 ms, char separator) {
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(separator))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString srt_text() {
    QString text;
    for (int i = 0; i < cue_count; ++i) {
        const qint64 start = cue_start(i);
        text += QStringLiteral("%1\n%2 --> %3\nLine %1 of the film, with some words\n"
                               "and a second line <i>in italics</i>\n\n")
                    .arg(i + 1)
                    .arg(clock(start, ','), clock(start + cue_length_ms, ','));
    }
    return text;
}

QString vtt_text() {
    QString text = QStringLiteral("WEBVTT\n\n");
    for (int i = 0; i < cue_count; ++i) {
        const qint64 start = cue_start(i);
        text += QStringLiteral("%1\n%2 --> %3 align:center line:90%\n"
                               "Line %1 of the film, with some words\n"
                               "and a second line <i>in italics</i>\n\n")
                    .arg(i + 1)
                    .arg(clock(start, '.'), clock(start + cue_length_ms, '.'));
    }
    return text;
}

QString ttml_text() {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<tt xmlns=\"http://www.w3.org/ns/ttml\" xml:lang=\"en\">\n"
                                  "<body><div>\n");
    for (int i = 0; i < cue_count; ++i) {
        const qint64 start = cue_start(i);
        text += QStringLiteral("<p begin=\"%2\" end=\"%3\">Line %1 of the film, with some "
                               "words<br/><span>and a second line</span> in italics</p>\n")
                    .arg(i + 1)
                    .arg(clock(start, '.'), clock(start + cue_length_ms, '.'));
    }
    text += QStringLiteral("</div></body></tt>\n");
    return text;
}

// Each cue in a div of its own that sets where it starts; the paragraph inside counts from there
// and gives its length with `dur`, so every cue goes through nested timing.
QString nested_ttml_text() {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<tt xmlns=\"http://www.w3.org/ns/ttml\" xml:lang=\"en\">\n"
                                  "<body begin=\"0.5s\">\n");
    for (int i = 0; i < cue_count; ++i) {
        text += QStringLiteral("<div begin=\"%2ms\"><p dur=\"%3ms\">Line %1 of the film, with "
                               "some words<br/>\n  <span>and a second line</span> in italics</p>"
                               "</div>\n")
                    .arg(i + 1)
                    .arg(cue_start(i) - 500)
                    .arg(cue_length_ms);
    }
    text += QStringLiteral("</body></tt>\n");
    return text;
}

bool write_file(const QString &path, const QString &text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double elapsed_ms(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs `step` once cold and `runs` times more; each run times its own work in milliseconds, or
// gives nothing when its result was wrong, which ends the benchmark.
bool time_runs(int runs, Timing &timing, const std::function<std::optional<double>()> &step) {
    double cold = 0;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        const std::optional<double> ms = step();
        if (!ms)
            return false;
        if (run == 0)
            cold = *ms;
        else
            times.push_back(*ms);
    }
    timing = summarise(cold, times);
    return true;
}

// Converts the line ends of a 20 MB CR LF text.
bool time_line_feeds(int runs, Timing &timing) {
    const QString line = QStringLiteral("A line of subtitle text, forty-odd chars\r\n");
    const QString text = line.repeated(20'000'000 / line.size());
    return time_runs(runs, timing, [&]() -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const QString converted = nuvra::to_line_feeds(text);
        const double ms = elapsed_ms(timer);
        if (converted.size() == text.size() - text.size() / line.size())
            return ms;
        std::fprintf(stderr, "the line-end conversion lost text\n");
        return std::nullopt;
    });
}

// What the machine costs the conversion above before it converts anything: the kernel's first touch
// of a fresh buffer of the result's size (the converted text is a new QString that large). A
// buffer of that size comes straight from mmap, so every run touches new pages.
bool time_first_touch(int runs, Timing &timing) {
    const QString line = QStringLiteral("A line of subtitle text, forty-odd chars\r\n");
    const qsizetype text_size = line.size() * (20'000'000 / line.size());
    const size_t bytes = size_t(text_size - text_size / line.size()) * sizeof(QChar);
    return time_runs(runs, timing, [&]() -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        auto *buffer = static_cast<unsigned char *>(std::malloc(bytes));
        if (!buffer)
            return std::nullopt;
        std::memset(buffer, 'a', bytes);
        const double ms = elapsed_ms(timer);
        const bool touched = buffer[bytes - 1] == 'a';
        std::free(buffer);
        return touched ? std::optional<double>(ms) : std::nullopt;
    });
}

// Runs `parse`; a run that does not give every cue is wrong.
bool time_parse(const std::function<SubtitleCueList()> &parse, int runs, Timing &timing) {
    return time_runs(runs, timing, [&]() -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const SubtitleCueList cues = parse();
        const double ms = elapsed_ms(timer);
        if (cues.size() == cue_count && cues.last().start == cue_start(cue_count - 1))
            return ms;
        std::fprintf(stderr, "a parse gave %lld cues instead of %d\n",
                     static_cast<long long>(cues.size()), cue_count);
        return std::nullopt;
    });
}

// The cost of one update_position at the last cue, in microseconds: each call scans the whole
// list. The calls alternate between the last cue and the gap after it, so every call also emits.
bool time_lookup(const QString &srt_path, int runs, Timing &timing) {
    SubtitleWorker worker(srt_path);
    worker.start();
    QElapsedTimer waited;
    waited.start();
    while (worker.subtitles()->size() != cue_count) {
        if (waited.elapsed() > 30000) {
            std::fprintf(stderr, "the worker did not publish %d cues\n", cue_count);
            return false;
        }
        QThread::msleep(5);
    }
    int emitted = 0;
    QObject::connect(&worker, &SubtitleWorker::subtitle_updated, [&emitted] { ++emitted; });

    const qint64 last = cue_start(cue_count - 1);
    const qint64 positions[] = {last + cue_length_ms / 2, last + cue_length_ms + 100};
    constexpr int calls_per_run = 200;
    double cold = 0;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (run == 0) {
            worker.update_position(positions[0]);
            cold = double(timer.nsecsElapsed()) / 1e3;
            continue;
        }
        for (int call = 0; call < calls_per_run; ++call)
            worker.update_position(positions[(call + 1) % 2]);
        times.push_back(double(timer.nsecsElapsed()) / 1e3 / calls_per_run);
    }
    worker.stop();
    if (emitted != 1 + runs * calls_per_run) {
        std::fprintf(stderr, "update_position emitted %d times instead of %d\n", emitted,
                     1 + runs * calls_per_run);
        return false;
    }
    timing = summarise(cold, times);
    return true;
}

void print_row(const char *what, const Timing &t, const char *unit) {
    std::printf("%-34s %10.2f %10.2f %10.2f %10.2f  %s\n", what, t.cold, t.median, t.min, t.max,
                unit);
}

void print_machine_row(const char *key, const Timing &t, const char *unit) {
    std::printf("row\t%s\t%s\t%.3f\t%.3f\t%.3f\t%.3f\n", key, unit, t.cold, t.median, t.min, t.max);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rows = arguments.removeAll(QStringLiteral("--rows")) > 0;
    const int runs = arguments.isEmpty() ? 9 : std::max(1, arguments.first().toInt());

    QTemporaryDir dir;
    const QString srt_path = dir.filePath(QStringLiteral("film.srt"));
    const QString vtt_path = dir.filePath(QStringLiteral("film.vtt"));
    const QString ttml_path = dir.filePath(QStringLiteral("film.ttml"));
    const QString vtt_crlf_path = dir.filePath(QStringLiteral("film-crlf.vtt"));
    const QString ttml_nested_path = dir.filePath(QStringLiteral("film-nested.ttml"));
    QString vtt_crlf = vtt_text();
    vtt_crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); // linear for one character
    if (!dir.isValid() || !write_file(srt_path, srt_text()) || !write_file(vtt_path, vtt_text()) ||
        !write_file(ttml_path, ttml_text()) || !write_file(vtt_crlf_path, vtt_crlf) ||
        !write_file(ttml_nested_path, nested_ttml_text())) {
        std::fprintf(stderr, "cannot write the generated files\n");
        return 1;
    }

    Timing srt, vtt, ttml, vtt_crlf_parse, ttml_nested, line_feeds, first_touch, lookup;
    if (!time_parse([&] { return nuvra::read_srt_file(srt_path); }, runs, srt) ||
        !time_parse([&] { return nuvra::read_vtt_file(vtt_path); }, runs, vtt) ||
        !time_parse([&] { return nuvra::read_ttml_file(ttml_path); }, runs, ttml) ||
        !time_parse([&] { return nuvra::read_vtt_file(vtt_crlf_path); }, runs, vtt_crlf_parse) ||
        !time_parse([&] { return nuvra::read_ttml_file(ttml_nested_path); }, runs, ttml_nested) ||
        !time_line_feeds(runs, line_feeds) || !time_first_touch(runs, first_touch) ||
        !time_lookup(srt_path, runs, lookup))
        return 1;

    if (rows) {
        print_machine_row("srt_parse", srt, "ms");
        print_machine_row("vtt_parse", vtt, "ms");
        print_machine_row("ttml_parse", ttml, "ms");
        print_machine_row("vtt_crlf_parse", vtt_crlf_parse, "ms");
        print_machine_row("ttml_nested_parse", ttml_nested, "ms");
        print_machine_row("line_feeds_20mb", line_feeds, "ms");
        print_machine_row("first_touch_result", first_touch, "ms");
        print_machine_row("subtitle_lookup", lookup, "us");
        return 0;
    }
    std::printf("%d cues per file, %d timed runs after the cold one\n", cue_count, runs);
    std::printf("%-34s %10s %10s %10s %10s\n", "", "cold", "median", "min", "max");
    print_row("SubRip read_srt_file", srt, "ms");
    print_row("WebVTT read_vtt_file", vtt, "ms");
    print_row("TTML read_ttml_file", ttml, "ms");
    print_row("WebVTT with CR LF read_vtt_file", vtt_crlf_parse, "ms");
    print_row("TTML, dur and nested timing", ttml_nested, "ms");
    print_row("CR LF to LF, 20 MB text", line_feeds, "ms");
    print_row("  first touch of a fresh result", first_touch, "ms");
    print_row("update_position at the last cue", lookup, "us");
    return 0;
}
