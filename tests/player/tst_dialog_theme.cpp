// The theme reaches every dialog: dialog and message-box buttons carry no stock icons, and Qt's
// own file dialog reads on both looks.

#include "test_support.h"

#include "dialogs/settings_dialog.h"
#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace {

// The style of a desktop that puts icons on dialog buttons (the green tick and red cross that
// clashed with the looks), whatever the test platform's own choice.
class IconButtonStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

double luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The most common colour of `image`: its background.
QRgb background_of(const QImage &image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    return background;
}

// The WCAG contrast between the most common colour of `image` (its background) and the colour
// that stands out most from it (its text).
double text_contrast(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xff000000);
    const double back = luminance(background_of(image));
    double best = 1;
    for (const QRgb colour : colours) {
        const double l = luminance(colour);
        best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
    }
    return best;
}

std::unique_ptr<MediaPlayer> window_in(const QString &theme) {
    nuvra::test::home().wipe();
    AppSettings().save_setting("theme", theme);
    auto window = std::make_unique<MediaPlayer>();
    window->show();
    return window;
}

} // namespace

class TestDialogTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(new IconButtonStyle); }

    void themes_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "Dark";
        QTest::newRow("light") << "Light";
    }

    // The settings dialog, a question box of the window, one of a dialog, and the file dialog.
    void buttons_show_words_only_data() { themes_data(); }
    void buttons_show_words_only() {
        QFETCH(QString, theme);
        const auto window = window_in(theme);
        SettingsDialog &settings = *window->create_settings_dialog();
        settings.show();
        QMessageBox question(QMessageBox::Question, "?", "?", QMessageBox::Yes | QMessageBox::No,
                             window.get());
        QMessageBox from_dialog(QMessageBox::Warning, "!", "!",
                                QMessageBox::Ok | QMessageBox::Cancel, &settings);
        QFileDialog files(window.get());
        files.setOption(QFileDialog::DontUseNativeDialog);
        QStringList with_icons;
        int buttons = 0;
        for (QWidget *dialog :
             std::initializer_list<QWidget *>{&settings, &question, &from_dialog, &files}) {
            dialog->show();
            QCoreApplication::processEvents();
            for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
                for (QAbstractButton *button : box->buttons()) {
                    ++buttons;
                    if (!button->icon().isNull())
                        with_icons << button->text();
                }
            }
        }
        QVERIFY(buttons >= 8);
        QVERIFY2(with_icons.isEmpty(), qPrintable(with_icons.join(", ")));
    }

    // Each label of the file dialog against the dialog's background, as drawn: at least the 4.5
    // to 1 that WCAG asks of text. On the dark look the labels were light grey on Qt's light grey.
    void file_dialog_reads_data() { themes_data(); }
    void file_dialog_reads() {
        QFETCH(QString, theme);
        const auto window = window_in(theme);
        QFileDialog files(window.get());
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        QCoreApplication::processEvents();
        const QImage picture = files.grab().toImage();
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto *label = files.findChild<QLabel *>(name);
            QVERIFY2(label && label->isVisible(), name);
            const QRect place(label->mapTo(&files, QPoint(0, 0)), label->size());
            const double contrast = text_contrast(picture.copy(place));
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
        }
    }

    // The subtitle colours' chooser opens over the settings dialog in its look: dark on the dark
    // theme (it was Qt's light grey on both).
    void colour_chooser_wears_the_look_data() { themes_data(); }
    void colour_chooser_wears_the_look() {
        QFETCH(QString, theme);
        const auto window = window_in(theme);
        SettingsDialog &settings = *window->create_settings_dialog();
        settings.show();
        double shade = -1;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QColorDialog *>(QApplication::activeModalWidget()));
            auto *chooser = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            // Its left margin, beside the colour grids and the white of the chosen colour.
            const QImage picture = chooser->grab().toImage();
            shade = luminance(background_of(picture.copy(3, 20, 4, picture.height() - 40)));
            chooser->reject();
        });
        settings.subtitle_text_color_btn->click();
        QVERIFY(shade >= 0);
        if (theme == "Dark")
            QVERIFY2(shade < 0.1, qPrintable(QString::number(shade)));
        else
            QVERIFY2(shade > 0.7, qPrintable(QString::number(shade)));
    }
};

NUVRA_TEST_MAIN(TestDialogTheme)
#include "tst_dialog_theme.moc"
