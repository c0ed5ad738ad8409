// Every dialog fits its content: each tab of each dialog, in each of the fourteen languages and
// both themes, opened at its default size the way the user opens it. No widget a layout places is
// smaller than it asks to be (its size hint; for wrapped text, the height its width needs), and no
// two widgets of one layout overlap, and every text draws with real glyphs.

#include "test_support.h"

#include "fake_engine.h"

#include "dialogs/playlist_dialog.h"
#include "i18n/translation_manager.h"
#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QGlyphRun>
#include <QLayout>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>

#include <functional>

namespace {

QString describe(const QWidget *widget) {
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += '#' + widget->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

// The widgets `layout` places itself, through its nested layouts but not into its widgets.
QList<QWidget *> placed_widgets(QLayout *layout) {
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widgets << widget;
        else if (QLayout *inner = item->layout())
            widgets << placed_widgets(inner);
    }
    return widgets;
}

// True when `text` in `font`, with the fallback the system offers, draws an empty box (glyph 0)
// anywhere: an italic or bold face without the script's letters.
bool draws_missing_glyph(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0))
            return true;
    }
    return false;
}

// What is wrong with the shown part of `root`: widgets smaller than they ask, overlaps, and
// texts drawn as boxes.
QStringList layout_faults(QWidget *root) {
    QStringList faults;
    QList<QLayout *> layouts = root->findChildren<QLayout *>();
    if (root->layout())
        layouts.prepend(root->layout());
    for (QLayout *layout : layouts) {
        QList<QWidget *> shown;
        for (QWidget *widget : placed_widgets(layout)) {
            if (widget->isVisibleTo(root) && widget->isVisible())
                shown << widget;
        }
        for (QWidget *widget : shown) {
            QString text;
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                text = label->text();
            else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                text = button->text();
            if (!text.isEmpty() && draws_missing_glyph(text, widget->font()))
                faults << describe(widget) + " draws empty boxes";
            const QSize size = widget->size();
            // Lists and text boxes scroll what does not fit; they need only their minimum.
            QSize wanted = qobject_cast<QAbstractScrollArea *>(widget) ? widget->minimumSizeHint()
                                                                       : widget->sizeHint();
            wanted = wanted.boundedTo(widget->maximumSize());
            if (widget->hasHeightForWidth()) {
                wanted.setWidth(std::min(wanted.width(), widget->minimumSizeHint().width()));
                wanted.setHeight(widget->heightForWidth(size.width()));
            }
            if (size.width() < wanted.width() || size.height() < wanted.height())
                faults << QStringLiteral("%1 is %2x%3, needs %4x%5")
                              .arg(describe(widget))
                              .arg(size.width())
                              .arg(size.height())
                              .arg(wanted.width())
                              .arg(wanted.height());
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    faults << describe(shown[i]) + " overlaps " + describe(shown[j]);
            }
        }
    }
    return faults;
}

// Every tab in turn (only the shown one is laid out), or the dialog as it is.
QStringList dialog_faults(QWidget &dialog) {
    QStringList faults;
    const QList<QTabWidget *> tab_widgets = dialog.findChildren<QTabWidget *>();
    QTabWidget *tabs = tab_widgets.value(0);
    for (int i = 0; i < (tabs ? tabs->count() : 1); ++i) {
        if (tabs)
            tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString where = tabs ? " [" + tabs->tabText(i) + "]" : QString();
        for (const QString &fault : layout_faults(&dialog))
            faults << where + " " + fault;
    }
    return faults;
}

// Runs `open` and, once its modal window is up, hands it to `inspect` and closes it.
void with_modal(const std::function<void()> &open, const std::function<void(QWidget &)> &inspect) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            poll.stop();
            QCoreApplication::processEvents();
            inspect(*modal);
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->done(0);
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    poll.start();
    open();
}

} // namespace

class TestDialogLayout : public QObject {
    Q_OBJECT

private slots:
    void every_dialog_fits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        for (const auto &row : TranslationManager::supported_languages()) {
            for (const char *theme : {"Dark", "Light"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(row.key, theme)))
                    << QString::fromLatin1(row.key) << QString::fromLatin1(theme);
        }
    }
    void every_dialog_fits() {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        nuvra::test::home().wipe();
        AppSettings().save_setting("language", language);
        AppSettings().save_setting("theme", theme);
        MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
        QCOMPARE(window.language, language);
        QCOMPARE(window.is_dark_theme, theme == "Dark");
        window.show();
        QCoreApplication::processEvents();

        QStringList faults;
        const auto check = [&](const QString &name, const std::function<void()> &open) {
            bool opened = false;
            with_modal(open, [&](QWidget &dialog) {
                opened = true;
                for (const QString &fault : dialog_faults(dialog))
                    faults << name + fault;
            });
            QVERIFY2(opened, qPrintable(name));
        };
        check("settings", [&] { window.open_settings(); });
        check("subtitles", [&] { window.open_subtitle_dialog(); });
        check("open URL", [&] { window.open_url(); });
        check("about", [&] { window.show_about(); });
        check("no media", [&] { window.show_media_info(); });
        window.session().open(nuvra::test::data_file("clip.webm"));
        check("media information", [&] { window.show_media_info(); });
        check("jump to time", [&] { window.jump_to_specific_time(); });

        window.show_playlist_dialog();
        QDialog *playlist =
            qobject_cast<QDialog *>(reinterpret_cast<QWidget *>(window.playlist_dialog));
        QVERIFY(playlist && playlist->isVisible());
        for (const QString &fault : dialog_faults(*playlist))
            faults << "playlist" + fault;
        playlist->close();

        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

NUVRA_TEST_MAIN(TestDialogLayout)
#include "tst_dialog_layout.moc"
