// The pure conversions between GStreamer's values and the player's: markup, codec names, tag
// values and raw frames, each from values made here rather than from a pipeline.
#include "engine/gstreamer_convert.h"

#include <QtTest>

#include <gst/gst.h>
#include <gst/video/video.h>

using namespace nuvra;

// Checks the conversion functions in nuvra::gst against values built by hand, so no pipeline runs
// and a wrong result points at the conversion itself. Most tests come in pairs: a _data method
// fills a table of inputs and expected results, and the method of the same name runs once per row,
// builds the GLib or GStreamer object the row describes, converts it and compares. Tag values and
// raw frames are checked in single methods instead. The tests share no objects, only the GStreamer
// set-up done once before the first of them. Reference-counted objects are released by the test
// that made them.
Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)
Q_DECLARE_METATYPE(nuvra::gst::ErrorOrigin)

class TestGStreamerConvert : public QObject {
    Q_OBJECT

private slots:
    // GStreamer must be initialised before caps, tag lists or samples are made. The null arguments
    // mean there is no command line for it to read.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void markup_keeps_the_simple_tags_data();
    void markup_keeps_the_simple_tags();
    void codec_names_data();
    void codec_names();
    void tag_values();
    void frames_keep_strides_colours_and_times();
    void error_classes_data();
    void error_classes();
    void frames_fit_their_box_data();
    void frames_fit_their_box();
    void untold_colours_follow_the_size_data();
    void untold_colours_follow_the_size();
};

void TestGStreamerConvert::markup_keeps_the_simple_tags_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("simple");
    QTest::newRow("bold and italic") << "<b>one</b> <i>two</i>"
                                     << "<b>one</b> <i>two</i>";
    // Two rules in one row: the tag name is lowered to b, and its attribute is dropped while the
    // tag itself stays.
    QTest::newRow("upper case, attributes") << "<B foo='1'>x</B>"
                                            << "<b>x</b>";
    QTest::newRow("span goes, text stays") << "<span foreground=\"red\">red</span> text"
                                           << "red text";
    // The result is still markup, so references must come through undecoded. Turning &lt;c&gt;
    // into a real <c> here would make text look like a tag to whoever reads the result next.
    QTest::newRow("references stay for the band") << "a &amp; b &lt;c&gt;"
                                                  << "a &amp; b &lt;c&gt;";
    // The bare < has no > after it, so nothing is stripped, and it is not escaped to &lt; either.
    QTest::newRow("an unclosed tag is text") << "1 < 2"
                                             << "1 < 2";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGStreamerConvert::markup_keeps_the_simple_tags() {
    QFETCH(QString, markup);
    QFETCH(QString, simple);
    QCOMPARE(gst::simple_markup(markup), simple);
}

void TestGStreamerConvert::codec_names_data() {
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("subtitle_codec_tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("opus") << "audio/x-opus"
                          << ""
                          << "opus";
    // audio/mpeg alone does not settle the codec; the mpegversion field does. Version 4 must give
    // aac, and version 1 in the next row mp3.
    QTest::newRow("mpeg-4 audio") << "audio/mpeg, mpegversion=(int)4"
                                  << ""
                                  << "aac";
    QTest::newRow("mpeg-1 audio") << "audio/mpeg, mpegversion=(int)1"
                                  << ""
                                  << "mp3";
    QTest::newRow("pgs") << "subpicture/x-pgs"
                         << ""
                         << "pgs";
    // This row and the two after it have the same caps, so only the subtitle codec tag can tell
    // them apart. Without a tag the name falls back to plain text.
    QTest::newRow("decoded text, SubRip in the tag") << "text/x-raw, format=(string)utf8"
                                                     << "SubRip subtitle format"
                                                     << "subrip";
    QTest::newRow("decoded text, mov_text in the tag") << "text/x-raw, format=(string)utf8"
                                                       << "3GPP Timed Text"
                                                       << "mov_text";
    QTest::newRow("decoded text, no tag") << "text/x-raw, format=(string)utf8"
                                          << ""
                                          << "text";
    QTest::newRow("unknown type: its name without x-") << "video/x-h265"
                                                       << ""
                                                       << "h265";
}

void TestGStreamerConvert::codec_names() {
    QFETCH(QString, caps);
    QFETCH(QString, subtitle_codec_tag);
    QFETCH(QString, name);
    GstCaps *parsed = gst_caps_from_string(caps.toUtf8().constData());
    QVERIFY(parsed);
    // A row with no codec tag passes an empty list, not a null one, so codec_name is tested on a
    // list that lacks the tag.
    GstTagList *tags = gst_tag_list_new_empty();
    if (!subtitle_codec_tag.isEmpty())
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_SUBTITLE_CODEC,
                         subtitle_codec_tag.toUtf8().constData(), nullptr);
    QCOMPARE(gst::codec_name(parsed, tags), name);
    gst_tag_list_unref(tags);
    gst_caps_unref(parsed);
}

void TestGStreamerConvert::tag_values() {
    // The track number tag is an unsigned integer and the values travel as variadic arguments, so
    // 7u must have that very type. The null pointer ends the list.
    GstTagList *tags =
        gst_tag_list_new(GST_TAG_TITLE, "  Title  ", GST_TAG_TRACK_NUMBER, 7u, nullptr);
    QCOMPARE(gst::tag_string(tags, GST_TAG_TITLE), QStringLiteral("Title"));
    // A tag that is absent and a list that is null both give an empty string, so callers need no
    // check of their own.
    QCOMPARE(gst::tag_string(tags, GST_TAG_ARTIST), QString());
    QCOMPARE(gst::tag_string(nullptr, GST_TAG_TITLE), QString());
    // The value still belongs to the tag list, so it has to be converted before the list is
    // released.
    QCOMPARE(gst::to_variant(gst_tag_list_get_value_index(tags, GST_TAG_TRACK_NUMBER, 0)),
             QVariant(7u));
    gst_tag_list_unref(tags);

    GValue date = G_VALUE_INIT;
    g_value_init(&date, G_TYPE_DATE);
    GDate *day = g_date_new_dmy(9, G_DATE_MARCH, 2021);
    // The GValue takes over the date, so g_value_unset below frees it and the test must not free
    // it again.
    g_value_take_boxed(&date, day);
    QCOMPARE(gst::to_variant(&date), QVariant(QStringLiteral("2021-03-09")));
    g_value_unset(&date);
}

void TestGStreamerConvert::frames_keep_strides_colours_and_times() {
    // A 6x4 I420 frame with GStreamer's padded strides (8 bytes for the luma rows): every row of
    // every plane must land in Qt's frame, whatever its own stride.
    GstVideoInfo info;
    // Setting the format also fills in default colorimetry, so the matrix and range must be set
    // after this call or they would be overwritten.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 6, 4);
    info.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_BT709;
    info.colorimetry.range = GST_VIDEO_COLOR_RANGE_0_255;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstVideoFrame frame;
    QVERIFY(gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE));
    // Each row gets its own value: 10 to 13 in the luma plane, 20 and 21 in the second, 30 and 31
    // in the third. A plane swapped or a row read at the wrong stride therefore shows up as a
    // wrong number.
    for (int plane = 0; plane < 3; ++plane) {
        auto *data = static_cast<guint8 *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        // This macro takes a component, not a plane. In I420 each component has its own plane in
        // the same order, so the plane index serves for both.
        const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
        for (int row = 0; row < rows; ++row)
            std::memset(data + row * stride, 10 * (plane + 1) + row, size_t(stride));
    }
    gst_video_frame_unmap(&frame);
    // GStreamer counts in nanoseconds and QVideoFrame in microseconds: 2 s becomes 2000000, and
    // the 40 ms duration puts the end at 2040000.
    GST_BUFFER_PTS(buffer) = 2 * GST_SECOND;
    GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
    GstCaps *caps = gst_video_info_to_caps(&info);
    // The sample takes its own references to the buffer and the caps, so all three are released
    // separately below.
    GstSample *sample = gst_sample_new(buffer, caps, nullptr, nullptr);

    QVideoFrame converted = gst::to_video_frame(sample);
    QVERIFY(converted.isValid());
    QCOMPARE(converted.size(), QSize(6, 4));
    QCOMPARE(converted.pixelFormat(), QVideoFrameFormat::Format_YUV420P);
    QCOMPARE(converted.surfaceFormat().colorSpace(), QVideoFrameFormat::ColorSpace_BT709);
    QCOMPARE(converted.surfaceFormat().colorRange(), QVideoFrameFormat::ColorRange_Full);
    QCOMPARE(converted.startTime(), qint64(2000000));
    QCOMPARE(converted.endTime(), qint64(2040000));
    QVERIFY(converted.map(QVideoFrame::ReadOnly));
    for (int plane = 0; plane < 3; ++plane) {
        // I420 halves the chroma height, so the 4 luma rows go with 2 rows in each chroma plane.
        const int rows = plane == 0 ? 4 : 2;
        // The offset uses Qt's own bytes per line, which may differ from GStreamer's stride. The
        // first byte is enough, as the whole row was filled with one value.
        for (int row = 0; row < rows; ++row)
            QCOMPARE(int(converted.bits(plane)[row * converted.bytesPerLine(plane)]),
                     10 * (plane + 1) + row);
    }
    converted.unmap();

    gst_sample_unref(sample);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);

    // A format Qt has no frame for is no frame at all.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_v210, 6, 4);
    // The buffer is left unfilled, as only the refusal of the format is tested.
    buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    caps = gst_video_info_to_caps(&info);
    sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    QVERIFY(!gst::to_video_frame(sample).isValid());
    gst_sample_unref(sample);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
}

// GStreamer 1.22's own reports, as its elements post them (souphttpsrc's debug text carries the
// last HTTP status; a refused connection is a bare flow error of the source).
void TestGStreamerConvert::error_classes_data() {
    using Error = MediaEngine::Error;
    using Origin = gst::ErrorOrigin;
    QTest::addColumn<quint32>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("debug");
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<bool>("data_came");
    QTest::addColumn<Error>("kind");
    QTest::addColumn<QString>("text");
    const quint32 resource = GST_RESOURCE_ERROR, stream = GST_STREAM_ERROR, core = GST_CORE_ERROR;
    // The source position also holds a number in parentheses, 1683. The rows built on this prefix
    // expect 404 and 302, so that first number must not be taken for the status.
    const QString soup = "../ext/soup/gstsouphttpsrc.c(1683): gst_soup_http_src_parse_status (): "
                         "/GstPlayBin3:playbin3-0/GstSoupHTTPSrc:souphttpsrc0:\n";
    QTest::newRow("404") << resource << int(GST_RESOURCE_ERROR_NOT_FOUND)
                         << soup + "Not Found (404), URL: http://h/x, Redirect to: (NULL)"
                         << Origin::StreamSource << false << Error::ServerError << "message (404)";
    QTest::newRow("redirect loop")
        << resource << int(GST_RESOURCE_ERROR_READ)
        << soup + "Found (302), URL: http://h/loop, Redirect to: http://h/loop"
        << Origin::StreamSource << false << Error::TooManyRedirects << "message (302)";
    // No HTTP status and no data yet, from the stream's source: the server was never reached. The
    // last row has the same domain and code but another origin, and is a Format error.
    QTest::newRow("refused") << stream << int(GST_STREAM_ERROR_FAILED)
                             << "streaming stopped, reason error (-5)" << Origin::StreamSource
                             << false << Error::ServerUnreachable << "message";
    QTest::newRow("closed mid-stream")
        << resource << int(GST_RESOURCE_ERROR_SEEK) << "" << Origin::StreamSource << true
        << Error::ConnectionBroken << "message";
    // The origin decides here: data had come, yet a resource error from the sound output is not a
    // broken connection.
    QTest::newRow("pulseaudio gone")
        << resource << int(GST_RESOURCE_ERROR_FAILED) << "" << Origin::SoundOutput << true
        << Error::SoundOutputLost << "message";
    QTest::newRow("typefind") << stream << int(GST_STREAM_ERROR_TYPE_NOT_FOUND) << ""
                              << Origin::Other << false << Error::UnknownFormat << "message";
    QTest::newRow("missing plugin") << core << int(GST_CORE_ERROR_MISSING_PLUGIN) << ""
                                    << Origin::Other << false << Error::UnknownFormat << "message";
    QTest::newRow("demuxer") << stream << int(GST_STREAM_ERROR_DEMUX) << "" << Origin::Other
                             << false << Error::Damaged << "message";
    QTest::newRow("local file unreadable")
        << resource << int(GST_RESOURCE_ERROR_OPEN_READ) << "" << Origin::Other << false
        << Error::Resource << "message";
    // A status of a local element's debug text is no server's answer.
    QTest::newRow("parenthesised number elsewhere")
        << stream << int(GST_STREAM_ERROR_FAILED) << "qtdemux.c(404): x" << Origin::Other << false
        << Error::Format << "message";
}

void TestGStreamerConvert::error_classes() {
    QFETCH(quint32, domain);
    QFETCH(int, code);
    QFETCH(QString, debug);
    QFETCH(gst::ErrorOrigin, origin);
    QFETCH(bool, data_came);
    QFETCH(MediaEngine::Error, kind);
    QFETCH(QString, text);
    // Every row shares this message, so the expected text is either message alone or message with
    // the status added, as in message (404).
    GError *error = g_error_new_literal(GQuark(domain), code, "message");
    const QByteArray debug_text = debug.replace("\\n", "\n").toUtf8();
    QCOMPARE(gst::error_kind(error, debug_text.constData(), origin, data_came), kind);
    // error_text is given no origin, so for the row with qtdemux.c(404) it must tell from the
    // debug text alone that the number is no status.
    QCOMPARE(gst::error_text(error, debug_text.constData()), text);
    g_error_free(error);
}

QTEST_GUILESS_MAIN(TestGStreamerConvert)
#include "tst_gstreamer_convert.moc"

// What a stream says of its colours is kept; what it leaves out is taken as the peers take it
// (mpv: BT.709 from 1280 pixels across or past 576 lines), on both sides of that line. Only
// BT.601 at limited range is left to Qt 6.4's shaders.
void TestGStreamerConvert::untold_colours_follow_the_size_data() {
    QTest::addColumn<QString>("caps");
    QTest::addColumn<int>("matrix");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("qt_right");
    const int bt601 = GST_VIDEO_COLOR_MATRIX_BT601, bt709 = GST_VIDEO_COLOR_MATRIX_BT709;
    const int limited = GST_VIDEO_COLOR_RANGE_16_235, full = GST_VIDEO_COLOR_RANGE_0_255;
    // The numeric colorimetry strings start with range, then matrix, and 0 means untold. So
    // 2:0:0:0 tells limited range without a matrix, and 1:4:0:0 tells full range with BT.601.
    const QString raw = QStringLiteral("video/x-raw, format=I420, framerate=25/1, ");
    QTest::newRow("1280x544, untold: HD by its width")
        << raw + "width=1280, height=544, colorimetry=2:0:0:0" << bt709 << limited << false;
    // Both sides are at their largest for SD: one more pixel across, or one more line, would make
    // it BT.709.
    QTest::newRow("1279x576, untold: SD")
        << raw + "width=1279, height=576, colorimetry=2:0:0:0" << bt601 << limited << true;
    QTest::newRow("720x577, untold: HD by its height")
        << raw + "width=720, height=577, colorimetry=2:0:0:0" << bt709 << limited << false;
    QTest::newRow("no range either")
        << raw + "width=720, height=576, colorimetry=0:0:0:0" << bt601 << limited << true;
    QTest::newRow("BT.601 told, at 1080p, stays")
        << raw + "width=1920, height=1080, colorimetry=bt601" << bt601 << limited << true;
    QTest::newRow("BT.709 told, at SD, stays")
        << raw + "width=640, height=360, colorimetry=bt709" << bt709 << limited << false;
    // At 1280x720 an untold matrix would become BT.709, so BT.601 here shows that the told one
    // wins. The full range alone makes qt_right false.
    QTest::newRow("full range told stays")
        << raw + "width=1280, height=720, colorimetry=1:4:0:0" << bt601 << full << false;
}

void TestGStreamerConvert::untold_colours_follow_the_size() {
    QFETCH(QString, caps);
    QFETCH(int, matrix);
    QFETCH(int, range);
    QFETCH(bool, qt_right);
    GstCaps *parsed = gst_caps_from_string(caps.toUtf8().constData());
    QVERIFY(parsed);
    GstVideoInfo info;
    QVERIFY(gst_video_info_from_caps(&info, parsed));
    // Fills the gaps in info in place and reads the caps too, so they are released only after this
    // call.
    nuvra::gst::complete_colorimetry(info, parsed);
    gst_caps_unref(parsed);
    QCOMPARE(int(info.colorimetry.matrix), matrix);
    QCOMPARE(int(info.colorimetry.range), range);
    QCOMPARE(nuvra::gst::qt_converts_colours_right(info), qt_right);
}

// Frames scaled for the window keep their display shape inside whatever box they are given; a
// box of that shape already (to a pixel of rounding) is taken as it is.
void TestGStreamerConvert::frames_fit_their_box_data() {
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("size");
    // The pixel shape widens 720 to 720 * 64 / 45 = 1024, so the picture is shown as 1024x576,
    // which is 16:9.
    const QString pal =
        QStringLiteral("video/x-raw, format=I420, width=720, height=576, pixel-aspect-ratio=64/45");
    // At 392 lines the exact width is 392 * 16 / 9 = 696.9, so 697 is within the rounding and the
    // box is returned unchanged.
    QTest::newRow("PAL into its own shape, rounded") << pal << QSize(697, 392) << QSize(697, 392);
    // Width is the limit here, 1280 * 9 / 16 = 720, and likewise in the next row, 400 * 9 / 16 =
    // 225.
    QTest::newRow("PAL into a square") << pal << QSize(1280, 1280) << QSize(1280, 720);
    QTest::newRow("PAL into a tall box") << pal << QSize(400, 900) << QSize(400, 225);
    // Height is the limit for this 4:3 picture: 600 * 4 / 3 = 800. Caps without a pixel aspect
    // ratio count as square pixels.
    QTest::newRow("square pixels into a wide box")
        << QStringLiteral("video/x-raw, format=I420, width=640, height=480") << QSize(1600, 600)
        << QSize(800, 600);
}

void TestGStreamerConvert::frames_fit_their_box() {
    QFETCH(QString, caps);
    QFETCH(QSize, box);
    QFETCH(QSize, size);
    GstCaps *parsed = gst_caps_from_string(caps.toUtf8().constData());
    GstVideoInfo info;
    // The check for null comes first, so caps that failed to parse are never read. The filled info
    // keeps no hold on the caps, which can go before the size is worked out.
    QVERIFY(parsed && gst_video_info_from_caps(&info, parsed));
    gst_caps_unref(parsed);
    QCOMPARE(nuvra::gst::fitted_size(info, box), size);
}
