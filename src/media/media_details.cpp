/*
 * Turns what is known of the current media into the caption-and-value lines of the information
 * box. The file's record comes first and can end the list early with an error; the engine's stream
 * figures and then the tags follow. Figures that are zero or negative and texts that are empty are
 * mostly left out, so the number of lines varies with the media. Captions and units are looked up
 * through the `text` callback, which must accept each key used here.
 */
#include "media/media_details.h"

#include "media/time_format.h"

#include <cmath>

namespace nuvra {

namespace {

// "29.97", "25", "23.976": at most three decimals, no trailing zeros.
QString decimal(double value) {
    // Rounding comes first, then 'g' drops the trailing zeros: 30000/1001 = 29.97003 gives 29970 /
    // 1000, shown as "29.97".
    return QString::number(std::round(value * 1000) / 1000, 'g', 12);
}

// Whole kilobits a second, at least 1 for a rate that is not nothing.
QString kilobits(qint64 bits_per_second) {
    // 400 bits a second would round to 0 and is shown as 1.
    return QString::number(std::max<qint64>(1, std::llround(bits_per_second / 1000.0)));
}

} // namespace

QStringList media_detail_lines(const MediaDetails &details,
                               const std::function<QString(const char *key)> &text,
                               bool right_to_left) {
    QStringList lines;
    // U+2066 LEFT-TO-RIGHT ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE.
    const auto value_text = [right_to_left](const QString &value) {
        // Only the value is isolated; the caption stays outside and follows the direction of the
        // interface.
        return right_to_left ? QChar(0x2066) + value + QChar(0x2069) : value;
    };
    const auto line = [&](const char *caption_key, const QString &value) {
        return text(caption_key) + QLatin1Char(' ') + value_text(value);
    };
    // Skips an empty value, whereas calling `line` directly keeps the caption even with nothing
    // after it.
    const auto add = [&](const char *caption_key, const QString &value) {
        if (!value.isEmpty())
            lines << line(caption_key, value);
    };
    const QMap<QString, QString> &file = details.file;
    add("media_info_name", file.value("name"));
    // A record with an error has no path, size or extension, so the list stops here.
    if (file.contains("error")) {
        lines << line("media_info_unreadable", file.value("error"));
        return lines;
    }
    add("media_info_path", file.value("path"));
    add("media_info_size", file.value("size"));
    // An empty extension keeps its line, as the record has it.
    lines << line("media_info_extension", file.value("extension"));
    add("media_info_duration",
        details.duration_ms > 0 ? format_time(details.duration_ms) : text("media_info_unknown"));
    // An average over the whole file: bytes times 8 bits times 1000 ms, over the duration.
    // 5,000,000 bytes in 200,000 ms give 200,000 bits a second, shown as 200. Multiplying before
    // the integer division keeps the precision, and the check on the duration prevents a division
    // by zero.
    if (details.duration_ms > 0 && details.size_bytes > 0)
        add("media_info_bit_rate",
            text("unit_kbps").arg(kilobits(details.size_bytes * 8000 / details.duration_ms)));

    const EngineStreamInfo &streams = details.streams;
    add("media_info_video_codec", streams.video_codec);
    if (streams.width > 0 && streams.height > 0)
        add("media_info_resolution",
            QStringLiteral("%1 \u00D7 %2").arg(streams.width).arg(streams.height));
    if (streams.frame_rate > 0)
        add("media_info_frame_rate", text("unit_fps").arg(decimal(streams.frame_rate)));
    if (streams.video_bit_rate > 0)
        add("media_info_video_bit_rate", text("unit_kbps").arg(kilobits(streams.video_bit_rate)));
    add("media_info_audio_codec", streams.audio_codec);
    if (streams.sample_rate > 0)
        add("media_info_sample_rate", text("unit_hz").arg(streams.sample_rate));
    if (streams.channels > 0)
        add("media_info_channels", QString::number(streams.channels));
    if (streams.audio_bit_rate > 0)
        add("media_info_audio_bit_rate", text("unit_kbps").arg(kilobits(streams.audio_bit_rate)));

    // Gives the first of `names` whose tag is not blank, so the order of the names is their
    // preference: "album-artist" is used only when "artist" is missing or blank.
    const auto tag = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            const QString value = details.tags.value(QLatin1String(name)).toString().trimmed();
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    add("media_info_title_tag", tag({"title"}));
    add("media_info_artist", tag({"artist", "album-artist"}));
    add("media_info_album", tag({"album"}));
    add("media_info_genre", tag({"genre"}));
    add("media_info_date", tag({"date", "datetime"}));
    return lines;
}

} // namespace nuvra
