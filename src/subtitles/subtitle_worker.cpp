#include "subtitles/subtitle_worker.h"

#include "media/media_utils.h"
#include "platform/app_environment.h"
#include "subtitles/ass_dialogue.h"
#include "subtitles/srt_reader.h"
#include "subtitles/ttml_reader.h"
#include "subtitles/vtt_reader.h"

#include <QStringList>

#include <algorithm>
#include <exception>

SubtitleWorker::SubtitleWorker(const QString &subtitle_file, QObject *parent)
    : QThread(parent), file(subtitle_file) {}

SubtitleWorker::SubtitleWorker(const QString &subtitle_file, const QByteArray &encoding,
                               QObject *parent)
    : QThread(parent), file(subtitle_file), encoding(encoding) {}

SubtitleWorker::~SubtitleWorker() {
    stop();
}

SubtitleCueList SubtitleWorker::load_vtt_file() const {
    return nuvra::read_vtt_file(file, encoding, &is_running);
}

SubtitleCueList SubtitleWorker::load_ttml_file() const {
    return nuvra::read_ttml_file(file, &is_running);
}

SubtitleCueList SubtitleWorker::load_cues() const {
    // The extension is everything from the last dot of the lower-cased path on.
    const QString lower = file.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? lower.mid(dot) : QString();
    if (extension == QLatin1String(".vtt"))
        return load_vtt_file();
    if (extension == QLatin1String(".ttml") || extension == QLatin1String(".xml"))
        return load_ttml_file();
    // An ASS/SSA script shown as text (libass draws the first subtitle's scripts itself).
    if (extension == QLatin1String(".ass") || extension == QLatin1String(".ssa"))
        return nuvra::read_ass_dialogue_file(file, encoding, &is_running);
    return nuvra::read_srt_file(file, encoding, &is_running);
}

bool SubtitleWorker::load_and_publish() {
    if (!SUBTITLE_SUPPORT || file.isEmpty())
        return false;
    // A named pipe or a device would hold this thread, and whoever stops it, for ever.
    if (MediaUtils::is_special_file(file)) {
        nuvra::print_line(QStringLiteral("Error in subtitle worker: ") + file +
                          QStringLiteral(": not a regular file"));
        return false;
    }
    try {
        auto loaded = std::make_shared<Published>();
        loaded->cues = load_cues();
        // stop() came during the parse: what was read is incomplete, and nobody waits for it.
        if (nuvra::parse_abandoned(&is_running))
            return false;
        loaded->spans.reserve(size_t(loaded->cues.size()));
        for (const SubtitleCue &cue : std::as_const(loaded->cues))
            loaded->spans.emplace_back(cue.start, cue.end);
        const std::lock_guard<std::mutex> lock(mutex);
        published = std::move(loaded);
        return true;
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error in subtitle worker: ") +
                          QString::fromUtf8(error.what()));
        return false;
    }
}

void SubtitleWorker::run() {
    const bool loaded = load_and_publish();
    if (loaded)
        emit cues_published();
    // Every way out of the thread releases the mutex last; stop() takes it after the join.
    std::unique_lock<std::mutex> lock(mutex);
    if (loaded)
        stop_requested.wait(lock, [this] { return !is_running.load(); });
}

void SubtitleWorker::update_position(qint64 position_ms) {
    std::shared_ptr<const Published> current;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        current = published;
    }
    if (!current || current->cues.isEmpty())
        return;

    // Every cue on show, in the order of its start (cues that start together in file order): two
    // speakers overlapping in time are both shown, the one who spoke first on top.
    std::vector<size_t> on_show;
    const auto &spans = current->spans;
    for (size_t i = 0, count = spans.size(); i < count; ++i) {
        if (spans[i].first <= position_ms && position_ms <= spans[i].second)
            on_show.push_back(i);
    }
    // Where one cue ends and the next begins, the moment is the ending cue's alone.
    const auto starts_as_another_ends = [&](size_t i) {
        return spans[i].first == position_ms &&
               std::any_of(on_show.begin(), on_show.end(), [&](size_t other) {
                   return other != i && spans[other].second == position_ms &&
                          spans[other].first < position_ms;
               });
    };
    on_show.erase(std::remove_if(on_show.begin(), on_show.end(), starts_as_another_ends),
                  on_show.end());
    std::stable_sort(on_show.begin(), on_show.end(),
                     [&spans](size_t a, size_t b) { return spans[a].first < spans[b].first; });
    QStringList texts;
    for (const size_t i : on_show)
        texts.append(current->cues[qsizetype(i)].text);
    const QString text = texts.join(QLatin1Char('\n'));
    if (text != last_text) {
        last_text = text;
        emit subtitle_updated(text);
    }
}

void SubtitleWorker::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        is_running.store(false);
        stop_requested.notify_all();
    }
    wait();
    // Qt joins its threads inside its own library, out of ThreadSanitizer's sight: taking the
    // mutex that the thread released last shows the join to it (and costs nothing otherwise).
    const std::lock_guard<std::mutex> joined(mutex);
}

std::shared_ptr<const SubtitleCueList> SubtitleWorker::subtitles() const {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!published)
        return std::make_shared<const SubtitleCueList>();
    return std::shared_ptr<const SubtitleCueList>(published, &published->cues);
}

bool SubtitleWorker::has_loaded() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return published != nullptr;
}
