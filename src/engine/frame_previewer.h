#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

// The small pictures the seek bar shows under the pointer: the key frame at or before a time of
// the open film, decoded off the GUI thread by a decoder of its own (never the one that plays),
// with a small cache of the pictures made. Local video files only: a stream, an audio-only file
// or a build without a decoder gives no pictures.
namespace nuvra {

// The pictures made so far, each for the range of times known to show it: from its key frame to
// the latest time asked for that found the same key frame. The least recently used goes first.
class PreviewCache {
public:
    explicit PreviewCache(int capacity = 32) : capacity_(capacity) {}

    // The picture for `time_ms`, null when no picture is known to cover it.
    QImage find(qint64 time_ms);
    // `key_ms` is the time of the frame the picture shows, `time_ms` the time asked for.
    void insert(qint64 time_ms, qint64 key_ms, const QImage &image);
    void clear() { entries_.clear(); }
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        qint64 key_ms;
        qint64 from_ms;
        qint64 to_ms;
        QImage image;
    };
    QList<Entry> entries_; // most recently used first
    int capacity_;
};

// Decodes one picture at a time for the previewer's worker thread; each platform has its own
// (none where no decoder is built in).
class PreviewDecoder {
public:
    virtual ~PreviewDecoder();
    // Opens a local file; false when it has no video or cannot be read. `cancelled` is polled
    // while waiting and ends the wait early.
    virtual bool open(const QUrl &url, int width, const std::function<bool()> &cancelled) = 0;
    // The key frame at or before `time_ms`, `width` pixels wide keeping its aspect; sets
    // `key_ms` to its time. A null image when it failed or was cancelled.
    virtual QImage decode(qint64 time_ms, qint64 *key_ms,
                          const std::function<bool()> &cancelled) = 0;
    virtual void close() = 0;
};

// This platform's decoder, nullptr when it has none.
std::unique_ptr<PreviewDecoder> create_preview_decoder();

class FramePreviewer : public QObject {
    Q_OBJECT

public:
    explicit FramePreviewer(QObject *parent = nullptr);
    ~FramePreviewer() override;

    // Whether this build makes pictures at all.
    static bool is_supported();

    // The film to make pictures of; a URL that is not a local file (or an empty one) gives none.
    // Drops the cache and every pending request.
    void set_source(const QUrl &url);
    QUrl source() const { return source_; }
    // Width of the pictures in pixels (the height keeps the film's aspect); applies to the next
    // source.
    void set_picture_width(int width);
    int picture_width() const { return width_; }
    // Pictures taller than this (an upright film's) are scaled down to it on the worker; 0 for
    // no limit. Applies to the next source.
    void set_picture_max_height(int height);
    int picture_max_height() const { return max_height_; }

    // Asks for the picture at `time_ms`; it comes through preview_ready, at once when cached.
    // A new request supersedes those still pending. False when the source gives no pictures
    // (nothing will come).
    bool request(qint64 time_ms);
    // Opens the source ahead of the pictures (the pointer nears the bar), so that the first one
    // comes sooner; nothing is delivered. Does nothing while a picture is on its way.
    void prepare();
    // Forgets the pending requests: their pictures are not delivered.
    void cancel();
    // False once the source turned out to have no picture (audio only, unreadable).
    bool has_pictures() const;

    // How long the decoder keeps the source open after the last picture asked for; then it
    // closes it, with its threads and buffers, and the next request that the cache cannot answer
    // opens it again.
    static constexpr int default_release_after_ms = 10000;
    void set_release_after(int milliseconds);
    // Whether the decoder holds the source open now.
    bool is_decoder_open() const;

signals:
    // The picture for the latest request; `time_ms` is the time asked for.
    void preview_ready(qint64 time_ms, const QImage &image);
    // The latest request gives no picture (the source has no video or could not be decoded).
    void preview_failed(qint64 time_ms);

private:
    struct Worker;
    void delivered(quint64 serial, quint64 generation, qint64 time_ms, qint64 key_ms,
                   const QImage &image, bool source_failed);

    QUrl source_;
    int width_ = 192;
    int max_height_ = 0;
    bool no_pictures_ = false;
    quint64 serial_ = 0;     // the source's number, increased by each set_source
    quint64 generation_ = 0; // the latest request's number
    PreviewCache cache_;
    std::unique_ptr<Worker> worker_;
};

} // namespace nuvra
