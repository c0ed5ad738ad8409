// The keys a menu entry shows, read in the order they are written on the keyboard in right-to-left
// menus as in left-to-right ones.

#include "test_support.h"

#include "widgets/shortcut_menu.h"

#include <QAction>
#include <QStyleOptionMenuItem>
#include <QTextLayout>

namespace {

// The menu's own description of an entry, as the style receives it to draw the entry.
class ReadableMenu : public ShortcutMenu {
public:
    using ShortcutMenu::ShortcutMenu;
    QString drawn_text(const QAction *action) const {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option.text;
    }
};

// Where each character of a text stands from the left, laid out in the given direction as the
// style lays out an entry's keys.
QList<qreal> positions(const QString &text, Qt::LayoutDirection direction) {
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    QList<qreal> xs;
    for (int i = 0; i < text.size(); ++i) {
        // The left edge of the character: its leading edge in a left-to-right run.
        xs << std::min(line.cursorToX(i), line.cursorToX(i + 1));
    }
    return xs;
}

} // namespace

class TestShortcutMenu : public QObject {
    Q_OBJECT

private slots:
    void keys_read_as_written_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Keys ending in a sign are the ones a right-to-left menu turned round.
        QTest::newRow("Arabic, zoom in") << "تكبير"
                                         << "Alt++" << Qt::RightToLeft;
        QTest::newRow("Arabic, zoom out") << "تصغير"
                                          << "Alt+-" << Qt::RightToLeft;
        QTest::newRow("Persian, audio later") << "صدا دیرتر"
                                              << "Ctrl++" << Qt::RightToLeft;
        QTest::newRow("Arabic, next frame") << "الإطار التالي"
                                            << "Shift+." << Qt::RightToLeft;
        QTest::newRow("Arabic, no sign") << "ملء الشاشة"
                                         << "F11" << Qt::RightToLeft;
        QTest::newRow("English, zoom in") << "Zoom In"
                                          << "Alt++" << Qt::LeftToRight;
    }
    void keys_read_as_written() {
        QFETCH(QString, entry);
        QFETCH(QString, keys);
        QFETCH(Qt::LayoutDirection, direction);
        ReadableMenu menu;
        menu.setLayoutDirection(direction);
        QAction *action = menu.addAction(entry);
        action->setShortcut(QKeySequence(keys));
        const QString shown = QKeySequence(keys).toString(QKeySequence::NativeText);

        const QString drawn = menu.drawn_text(action);
        QVERIFY2(drawn.startsWith(entry + '\t'), qPrintable(drawn));
        const QString drawn_keys = drawn.mid(entry.size() + 1);
        QCOMPARE(QString(drawn_keys).remove(QChar(0x200E)), shown);

        // Every written character of the keys stands to the right of the one before it.
        const QList<qreal> xs = positions(drawn_keys, direction);
        QList<qreal> written;
        for (int i = 0; i < drawn_keys.size(); ++i) {
            if (drawn_keys.at(i) != QChar(0x200E))
                written << xs.at(i);
        }
        for (int i = 1; i < written.size(); ++i)
            QVERIFY2(written.at(i) > written.at(i - 1),
                     qPrintable(QString("%1: character %2 of %3 is drawn left of the one before")
                                    .arg(drawn_keys)
                                    .arg(i)
                                    .arg(shown)));
    }

    // An entry without keys is drawn as its text alone.
    void entry_without_keys() {
        ReadableMenu menu;
        menu.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(menu.drawn_text(menu.addAction("قلب أفقي")), QString("قلب أفقي"));
    }
};

NUVRA_TEST_MAIN(TestShortcutMenu)
#include "tst_shortcut_menu.moc"
