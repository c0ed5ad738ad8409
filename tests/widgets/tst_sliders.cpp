// The seek bar and the volume bar: jumping to a click, following a drag, the time tip, the
// chapter marks.

#include "test_support.h"

#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QSignalSpy>
#include <QToolTip>

// Both bars share JumpSlider, which turns a pointer position into a value. The tests use a width
// of 200 px so the expected values can be worked out by hand, send mouse events straight to the
// widgets, and read public state such as is_dragging and last_tooltip_time.
class TestSliders : public QObject {
    Q_OBJECT

private slots:
    // The value is the minimum plus the share x / 200 of the range, cut to an integer and kept
    // within the range.
    void value_under_the_pointer_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("value");
        // The sliders are 200 px wide.
        QTest::newRow("left end") << 0 << 60000 << 0.0 << 0;
        QTest::newRow("right end") << 0 << 60000 << 200.0 << 60000;
        QTest::newRow("middle") << 0 << 100 << 100.0 << 50;
        // 1.99 / 200 * 100 = 0.995, which is cut to 0.
        QTest::newRow("truncated, not rounded") << 0 << 100 << 1.99 << 0;
        QTest::newRow("past the right end") << 0 << 100 << 350.0 << 100;
        QTest::newRow("past the left end") << 0 << 100 << -40.0 << 0;
        // The share applies to the span and not to the maximum: 10 + 0.5 * 10 = 15.
        QTest::newRow("offset range") << 10 << 20 << 100.0 << 15;
    }
    void value_under_the_pointer() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(double, x);
        QFETCH(int, value);
        ClickableSlider seek;
        VolumeSlider volume;
        // The casts give both pointers one type, which the braced list needs.
        for (JumpSlider *slider :
             {static_cast<JumpSlider *>(&seek), static_cast<JumpSlider *>(&volume)}) {
            slider->resize(200, 20);
            slider->setRange(minimum, maximum);
            QCOMPARE(slider->value_at(x), value);
        }
    }

    void click_jumps_and_drag_follows() {
        VolumeSlider slider(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.resize(200, 20);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QSignalSpy moved(&slider, &QSlider::sliderMoved);
        QSignalSpy changed(&slider, &QSlider::valueChanged);

        // 150 / 200 * 100 = 75. The press alone must set the value, emit both signals and begin
        // the drag.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 10));
        QVERIFY(slider.is_dragging);
        QCOMPARE(slider.value(), 75);
        QCOMPARE(moved.first().first().toInt(), 75);
        QVERIFY(!changed.isEmpty());

        // A drag is a move with no button as its cause and the left one held. At x = 260 the
        // pointer is past the bar, so the value stops at 100.
        QMouseEvent drag(QEvent::MouseMove, QPointF(260, 10), slider.mapToGlobal(QPointF(260, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &drag);
        QCOMPARE(slider.value(), 100);
        QCOMPARE(moved.last().first().toInt(), 100);

        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(260, 10));
        QVERIFY(!slider.is_dragging);

        // A right click does not jump.
        QTest::mousePress(&slider, Qt::RightButton, {}, QPoint(10, 10));
        // A jump to x = 10 would have given 5.
        QCOMPARE(slider.value(), 100);
        QVERIFY(!slider.is_dragging);
    }

    void time_tip_follows_the_pointer() {
        ClickableSlider slider;
        slider.setRange(0, 200000);
        slider.resize(200, 20);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // Moves the pointer with no button held, so the slider sees a hover and not a drag.
        const auto hover = [&](double x) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), slider.mapToGlobal(QPointF(x, 10)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&slider, &move);
        };

        // No duration source, or a duration of 0: no tip.
        hover(100);
        QVERIFY(!QToolTip::isVisible());
        qint64 duration = 0;
        // Captures by reference, so changing duration below changes what the slider is told
        // without setting a new source.
        slider.duration_source = [&] { return duration; };
        hover(100);
        QVERIFY(!QToolTip::isVisible());

        duration = 200000;
        hover(100);
        QTRY_VERIFY(QToolTip::isVisible());
        // 100 / 200 * 200000 = 100000 ms, which is 1 minute 40 seconds.
        QCOMPARE(QToolTip::text(), QString("01:40"));
        QCOMPARE(slider.last_tooltip_value, 100000);

        // The same value again shows no new tip.
        const qint64 shown_at = slider.last_tooltip_time;
        // Lets the clock move on, so a second tip would get a different time stamp and be noticed.
        QTest::qWait(5);
        hover(100.0004); // still 100000 ms under the pointer
        QCOMPARE(slider.last_tooltip_time, shown_at);
        // The tip belongs to the whole application and would otherwise still be visible to a later
        // test.
        QToolTip::hideText();
    }

    // Chapter starts show as thin lines in the mark colour across the groove; the time tip names
    // the chapter under the pointer.
    void marks_and_named_tip() {
        ClickableSlider slider;
        // A plain groove and a handle of no width keep the middle row free of anything that could
        // cover a mark.
        slider.setStyleSheet("QSlider::groove:horizontal { height: 10px; background: #202020; }"
                             "QSlider::handle:horizontal { width: 0px; }");
        slider.setRange(0, 100000);
        slider.setValue(0);
        slider.resize(200, 15);
        const QColor mark("#ff0000");
        slider.set_mark_colour(mark);
        // Renders the slider and lists the x positions in its middle row that have exactly the
        // mark colour.
        const auto marked_columns = [&] {
            const QImage image = slider.grab().toImage();
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x) {
                if (QColor(image.pixel(x, image.height() / 2)) == mark)
                    columns.append(x);
            }
            return columns;
        };
        QVERIFY(marked_columns().isEmpty());

        // None at the start, one in the middle, the last kept inside the bar.
        slider.set_marks({0, 50000, 100000});
        // Each line is 2 px wide. 50000 falls at x = 100 and fills 100 and 101; 100000 would start
        // at 200, outside the bar, and is moved back to 198 and 199.
        QCOMPARE(marked_columns(), (QList<int>{100, 101, 198, 199}));
        slider.set_marks({});
        QVERIFY(marked_columns().isEmpty());

        QCOMPARE(slider.tip_text(61000), QString("01:01"));
        // An empty detail means no chapter: 61000 gets the dash and the name, while 59000 keeps
        // the bare time.
        slider.tip_detail = [](qint64 value) {
            return value >= 60000 ? QString("Opening") : QString();
        };
        QCOMPARE(slider.tip_text(61000), QString("01:01 \u2014 Opening"));
        QCOMPARE(slider.tip_text(59000), QString("00:59"));
    }

    void first_hover_on_value_one_shows_no_tip() {
        ClickableSlider slider;
        slider.setRange(0, 200);
        slider.resize(200, 20);
        slider.duration_source = [] { return qint64(200); };
        QMouseEvent move(QEvent::MouseMove, QPointF(1.5, 10), QPointF(1.5, 10), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // 1.5 / 200 * 200 is cut to 1. A duration is set, so its absence cannot explain the
        // missing tip; a time stamp still at 0 shows that none was recorded.
        QApplication::sendEvent(&slider, &move);
        QCOMPARE(slider.last_tooltip_time, qint64(0));
    }
};

NUVRA_TEST_MAIN(TestSliders)
#include "tst_sliders.moc"
