/*
 * Serves a local file to an appsrc on demand, hiding the bytes before `start`. After the one-time
 * setup, the source's callbacks read from and move one shared file position, under a mutex.
 */
#include "engine/gstreamer_file_feed.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <gst/app/gstappsrc.h>

namespace nuvra::gst {

namespace {

struct Feed {
    QMutex mutex;
    QFile file;
    qint64 start = 0;
};

constexpr qint64 chunk_bytes = 64 * 1024;

void need_data(GstAppSrc *source, guint length, gpointer data) {
    auto *feed = static_cast<Feed *>(data);
    QByteArray bytes;
    {
        QMutexLocker lock(&feed->mutex);
        // A length of 0 reads up to a full chunk of 65536 bytes, and larger requests are cut to
        // that.
        bytes = feed->file.read(qMin<qint64>(length > 0 ? length : chunk_bytes, chunk_bytes));
    }
    if (bytes.isEmpty()) {
        gst_app_src_end_of_stream(source);
        return;
    }
    // The buffer wraps these bytes without copying, so they live on the heap until its release
    // callback deletes them.
    auto *held = new QByteArray(std::move(bytes));
    GstBuffer *buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, held->data(), gsize(held->size()), 0, gsize(held->size()), held,
        [](gpointer kept) { delete static_cast<QByteArray *>(kept); });
    gst_app_src_push_buffer(source, buffer);
}

gboolean seek_data(GstAppSrc *, guint64 offset, gpointer data) {
    auto *feed = static_cast<Feed *>(data);
    QMutexLocker lock(&feed->mutex);
    // With a start of 100, offset 50 lands on byte 150 of the file.
    return feed->file.seek(feed->start + qint64(offset));
}

} // namespace

void feed_from_file(GstElement *appsrc, const QString &path, qint64 start) {
    auto *feed = new Feed;
    feed->start = start;
    feed->file.setFileName(path);
    if (!feed->file.open(QIODevice::ReadOnly) || !feed->file.seek(start)) {
        delete feed;
        return;
    }
    g_object_set(appsrc, "stream-type", GST_APP_STREAM_TYPE_RANDOM_ACCESS, "size",
                 gint64(feed->file.size() - start), "format", GST_FORMAT_BYTES, nullptr);
    GstAppSrcCallbacks callbacks = {};
    callbacks.need_data = &need_data;
    callbacks.seek_data = &seek_data;
    // The appsrc owns the feed from here and deletes it when it drops the callbacks.
    gst_app_src_set_callbacks(GST_APP_SRC(appsrc), &callbacks, feed,
                              [](gpointer data) { delete static_cast<Feed *>(data); });
}

} // namespace nuvra::gst
