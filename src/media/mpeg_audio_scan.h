#pragma once

#include <QByteArray>
#include <QString>

namespace nuvra {

// Where MPEG audio (MP1, MP2, MP3) starts in bytes that may begin with something else (noise, the
// rest of another download): the first place where `frames` whole frames follow each other, each
// header saying the same version, layer and sample rate. -1 when there is none.
qint64 find_mpeg_audio_start(const QByteArray &bytes, int frames = 4);

// The same in the first `limit` bytes of a file; -1 when it cannot be read or holds none there.
qint64 find_mpeg_audio_start_in_file(const QString &path, qint64 limit = 4 * 1024 * 1024);

} // namespace nuvra
