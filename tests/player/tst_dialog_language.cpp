// Qt's own texts follow the interface language: the standard buttons of message boxes and
// dialogs, and Qt's file dialog, from Qt's translations where the system has them and from the
// language files where it has none (Hindi).

#include "test_support.h"

#include "dialogs/settings_dialog.h"
#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs `open` and hands the first modal window that comes up to `inspect`, which closes it.
void with_modal(const std::function<void()> &open, const std::function<void(QWidget &)> &inspect) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll.stop();
            inspect(*modal);
        }
    });
    poll.start();
    open();
}

QString child_text(QWidget &parent, const char *name) {
    if (auto *label = parent.findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

class TestDialogLanguage : public QObject {
    Q_OBJECT

private slots:
    // German and Japanese come from Qt's catalogues (qt6-translations-l10n), Hindi from the
    // language file; English after German shows that a window's language replaces the last one's.
    void qt_texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("yes_no");
        QTest::addColumn<QStringList>("ok_cancel");
        QTest::addColumn<QStringList>("file_labels"); // look in, file name, files of type
        QTest::addColumn<QString>("open");
        QTest::newRow("German") << "German" << QStringList{"&Ja", "&Nein"}
                                << QStringList{"OK", "Abbrechen"}
                                << QStringList{"Suchen in:", "Datei&name:", "Dateien des Typs:"}
                                << "&Öffnen";
        QTest::newRow("English") << "English" << QStringList{"&Yes", "&No"}
                                 << QStringList{"OK", "Cancel"}
                                 << QStringList{"Look in:", "File &name:", "Files of type:"}
                                 << "&Open";
        QTest::newRow("Japanese") << "Japanese" << QStringList{"はい(&Y)", "いいえ(&N)"}
                                  << QStringList{"OK", "キャンセル"}
                                  << QStringList{"アドレス:", "ファイル名(&N):", "ファイルの種類:"}
                                  << "開く(&O)";
        QTest::newRow("Hindi") << "Hindi" << QStringList{"हाँ", "नहीं"}
                               << QStringList{"ठीक है", "रद्द करें"}
                               << QStringList{"यहाँ देखें:", "फ़ाइल का नाम:", "फ़ाइल का प्रकार:"} << "खोलें";
    }
    void qt_texts() {
        QFETCH(QString, language);
        QFETCH(QStringList, yes_no);
        QFETCH(QStringList, ok_cancel);
        QFETCH(QStringList, file_labels);
        QFETCH(QString, open);
        nuvra::test::home().wipe();
        AppSettings().save_setting("language", language);
        MediaPlayer window;
        QCOMPARE(window.language, language);
        window.show();

        // The settings dialog's own buttons, and the question its reset button asks.
        SettingsDialog &settings = *window.create_settings_dialog();
        auto *buttons = settings.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE((QStringList{buttons->button(QDialogButtonBox::Ok)->text(),
                              buttons->button(QDialogButtonBox::Cancel)->text()}),
                 ok_cancel);
        QStringList asked;
        with_modal([&] { settings.reset_settings(); },
                   [&](QWidget &modal) {
                       auto *box = qobject_cast<QMessageBox *>(&modal);
                       QVERIFY(box);
                       asked << box->button(QMessageBox::Yes)->text()
                             << box->button(QMessageBox::No)->text();
                       box->button(QMessageBox::No)->click();
                   });
        QCOMPARE(asked, yes_no);
        settings.reject();

        // Qt's own file dialog, as File > Open File opens it.
        QStringList labels;
        QString accept;
        with_modal([&] { window.open_file(); },
                   [&](QWidget &modal) {
                       auto *dialog = qobject_cast<QFileDialog *>(&modal);
                       QVERIFY(dialog);
                       labels << child_text(*dialog, "lookInLabel")
                              << child_text(*dialog, "fileNameLabel")
                              << child_text(*dialog, "fileTypeLabel");
                       if (auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox"))
                           accept = box->buttons().value(0)->text();
                       dialog->reject();
                   });
        QCOMPARE(labels, file_labels);
        QCOMPARE(accept, open);
    }
};

NUVRA_TEST_MAIN(TestDialogLanguage)
#include "tst_dialog_language.moc"
