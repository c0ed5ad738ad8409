// The arithmetic of a drag seek on the video and the texts of its on-screen message.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "media/seek_gesture.h"

class TestSeekGesture : public QObject {
    Q_OBJECT

private slots:
    void drag_targets_data() {
        QTest::addColumn<double>("dx");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("target"); // -1: a click, no seek

        QTest::newRow("still") << 0.0 << qint64(5000) << qint64(60000) << qint64(-1);
        QTest::newRow("exactly 50 right is a click")
            << 50.0 << qint64(5000) << qint64(60000) << qint64(-1);
        QTest::newRow("exactly 50 left is a click")
            << -50.0 << qint64(5000) << qint64(60000) << qint64(-1);
        // The distance is not rounded before the comparison: 50.25 is beyond 50, and 5000 + 10000
        // gives 15000.
        QTest::newRow("a fraction beyond 50 seeks")
            << 50.25 << qint64(5000) << qint64(60000) << qint64(15000);
        QTest::newRow("51 left") << -51.0 << qint64(30000) << qint64(60000) << qint64(20000);
        // Six times the limit still moves one step: 55000 + 10000 is 65000, cut to 60000.
        QTest::newRow("forward near the end stops at the duration")
            << 300.0 << qint64(55000) << qint64(60000) << qint64(60000);
        QTest::newRow("backward near the start stops at 0")
            << -300.0 << qint64(4000) << qint64(60000) << qint64(0);
        // A duration of 0 is an upper bound like any other, so 0 + 10000 is cut to 0.
        QTest::newRow("forward without a duration lands on 0")
            << 80.0 << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("backward from 0") << -80.0 << qint64(0) << qint64(60000) << qint64(0);
    }
    void drag_targets() {
        QFETCH(double, dx);
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(qint64, target);
        const std::optional<qint64> result =
            nuvra::drag_seek_target(dx, 50, position, duration, 10000);
        // A target of 0 is a real seek, so only a negative one stands for an empty result.
        QCOMPARE(result.has_value(), target >= 0);
        if (result)
            QCOMPARE(*result, target);
    }

    // The words come from the language files; English and Arabic keep the texts they had
    // before, German shows that every language has its own.
    void message_texts_data() {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("forward") << true << "English"
                                 << QString::fromUtf8("\u27A1\uFE0F \u23E9 Forward 10s");
        QTest::newRow("backward") << false << "English"
                                  << QString::fromUtf8("\u2B05\uFE0F \u23EA Backward 10s");
        QTest::newRow("forward, Arabic")
            << true << "Arabic"
            << QString::fromUtf8("\u27A1\uFE0F \u23E9 \u062A\u0642\u062F\u0645 10 "
                                 "\u062B\u0627\u0646\u064A\u0629");
        QTest::newRow("backward, Arabic")
            << false << "Arabic"
            << QString::fromUtf8("\u2B05\uFE0F \u23EA \u062A\u0631\u0627\u062C\u0639 10 "
                                 "\u062B\u0627\u0646\u064A\u0629");
        QTest::newRow("backward, German")
            << false << "German" << QString::fromUtf8("\u2B05\uFE0F \u23EA Zur\u00FCck 10 s");
    }
    void message_texts() {
        QFETCH(bool, forward);
        QFETCH(QString, language);
        QFETCH(QString, text);
        const TranslationManager texts;
        const QString words =
            texts.get_string(language, forward ? "seek_forward_message" : "seek_backward_message");
        QCOMPARE(nuvra::seek_message_text(forward, 10, words), text);
    }
};

NUVRA_TEST_MAIN(TestSeekGesture)
#include "tst_seek_gesture.moc"
