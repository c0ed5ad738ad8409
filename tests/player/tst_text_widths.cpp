// Every text of the dialogs and the menu bar fits the width its widget is given, in each of the
// fourteen languages: the dialogs have fixed sizes, so a long caption is cut rather than widening
// them, and menus that do not fit the menu bar hide behind its overflow arrow.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// The window in `language`, as the user gets it after choosing that language and restarting.
std::unique_ptr<MediaPlayer> window_in(const QString &language) {
    nuvra::test::home().wipe();
    AppSettings().save_setting("language", language);
    auto window = std::make_unique<MediaPlayer>();
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Runs `open` and, once its modal dialog is up, hands the dialog to `inspect` and closes it.
void with_modal_dialog(const std::function<void()> &open,
                       const std::function<void(QDialog &)> &inspect) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            inspect(*dialog);
            dialog->reject();
        }
    });
    poll.start();
    open();
}

// "widget text (needs N px, has M px)" for each text that is narrower than it needs, among the
// widgets of `root` that are visible now.
QStringList cut_texts(QWidget *root) {
    QStringList cut;
    const auto report = [&](const QString &text, int needs, int has) {
        if (!text.isEmpty() && needs > has)
            cut << QStringLiteral("\"%1\" (needs %2 px, has %3 px)").arg(text).arg(needs).arg(has);
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            report(button->text(), button->sizeHint().width(), button->width());
        else if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap())
            report(label->text(), label->sizeHint().width(), label->width());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            // The dialog sheet puts the title 12 px in, with 8 px of padding on either side.
            report(group->title(), group->fontMetrics().horizontalAdvance(group->title()) + 28,
                   group->width());
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            report(tabs->tabText(tabs->count() - 1), tabs->sizeHint().width(), tabs->width());
    }
    return cut;
}

} // namespace

class TestTextWidths : public QObject {
    Q_OBJECT

private slots:
    void every_language_data() {
        QTest::addColumn<QString>("language");
        for (const auto &row : TranslationManager::supported_languages())
            QTest::newRow(row.key) << QString::fromLatin1(row.key);
    }

    // The fixed-size dialogs, each opened the way the user opens it: settings (every tab),
    // subtitle file, jump to a time (only with a file loaded) and the playlist.
    void dialog_texts_fit_data() { every_language_data(); }
    void dialog_texts_fit() {
        QFETCH(QString, language);
        const auto window = window_in(language);
        QCOMPARE(window->language, language);

        QStringList cut;
        const auto check_modal = [&](const QString &name, const std::function<void()> &open) {
            bool opened = false;
            with_modal_dialog(open, [&](QDialog &dialog) {
                opened = true;
                // Each tab in turn: only the shown one is laid out and visible.
                auto *tabs = dialog.findChild<QTabWidget *>();
                for (int i = 0; i < (tabs ? tabs->count() : 1); ++i) {
                    if (tabs)
                        tabs->setCurrentIndex(i);
                    QCoreApplication::processEvents();
                    for (const QString &text : cut_texts(&dialog))
                        cut << name + ": " + text;
                }
            });
            QVERIFY2(opened, qPrintable(name));
        };
        check_modal("settings", [&] { window->open_settings(); });
        check_modal("subtitles", [&] { window->open_subtitle_dialog(); });
        window->session().open(nuvra::test::data_file("clip.webm"));
        check_modal("jump to time", [&] { window->jump_to_specific_time(); });

        window->show_playlist_dialog();
        QDialog *playlist = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                playlist = dialog;
        }
        QVERIFY(playlist);
        QCoreApplication::processEvents();
        for (const QString &text : cut_texts(playlist))
            cut << "playlist: " + text;
        playlist->close();

        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The seven menus stand side by side in the window's starting width, none behind the
    // overflow arrow.
    void menu_bar_fits_data() { every_language_data(); }
    void menu_bar_fits() {
        QFETCH(QString, language);
        const auto window = window_in(language);
        QMenuBar *bar = window->menuBar();
        const QList<QAction *> menus = bar->actions();
        QCOMPARE(menus.size(), 7);
        for (QAction *menu : menus) {
            const QRect place = bar->actionGeometry(menu);
            QVERIFY2(!place.isEmpty() && bar->rect().contains(place), qPrintable(menu->text()));
        }
    }
};

NUVRA_TEST_MAIN(TestTextWidths)
#include "tst_text_widths.moc"
