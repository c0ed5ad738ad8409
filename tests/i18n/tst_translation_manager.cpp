// Loading the language files and looking texts up, against folders the tests lay out.

#include "test_support.h"

#include "i18n/translation_manager.h"

#include <QDir>
#include <QFile>

namespace {

// A base folder whose "languages" folder holds the given files (name -> content).
class LanguageFolder {
public:
    // Lays the files out on disk straight away, so the folder is complete before a test constructs
    // its manager. Passing false for with_folder leaves the base folder without a "languages"
    // folder inside it.
    explicit LanguageFolder(const QMap<QString, QByteArray> &files, bool with_folder = true) {
        if (with_folder)
            QDir(dir.path()).mkpath("languages");
        // The folder has to exist by this point: opening a QFile for writing creates the file but
        // not the directories above it.
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile file(QDir(dir.path()).filePath("languages/" + it.key()));
            if (file.open(QIODevice::WriteOnly))
                file.write(it.value());
        }
    }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const {
        return QDir(dir.path()).filePath("languages/" + name);
    }

private:
    // Deletes the folder and its contents when the LanguageFolder is destroyed, so each test keeps
    // it as a local next to the manager that reads from it.
    QTemporaryDir dir;
};

// Serves as the fallback text. Its three keys separate the lookup cases: open_file is translated
// elsewhere, only_english is absent from the French text, and empty_elsewhere is present there but
// empty.
const QByteArray english = "{\"open_file\": \"Open File\", \"only_english\": \"English only\", "
                           "\"empty_elsewhere\": \"Not empty\"}";
const QByteArray french = "{\"open_file\": \"Ouvrir\", \"empty_elsewhere\": \"\"}";
const QByteArray arabic = "{\"open_file\": \"فتح ملف\"}";

} // namespace

// Builds a real TranslationManager on a temporary folder in each test and checks what it prints
// while loading and what it answers afterwards. The StdoutCapture is declared before the manager
// because loading happens in the constructor, and its messages would otherwise be missed.
class TestTranslationManager : public QObject {
    Q_OBJECT

private slots:
    void lookup_falls_back_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("active language") << "French"
                                         << "open_file"
                                         << "Ouvrir";
        QTest::newRow("missing in active: English") << "French"
                                                    << "only_english"
                                                    << "English only";
        // A present but empty text is a translation, not a gap: the result is "" and not the
        // English "Not empty".
        QTest::newRow("empty text is kept") << "French"
                                            << "empty_elsewhere"
                                            << "";
        // No de.json is written for this test, so German has no texts of its own and the lookup
        // goes to the English ones.
        QTest::newRow("language not loaded: English") << "German"
                                                      << "open_file"
                                                      << "Open File";
        QTest::newRow("unknown key: the key") << "French"
                                              << "no_such_key"
                                              << "no_such_key";
    }
    void lookup_falls_back() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        LanguageFolder folder({{"en.json", english}, {"fr.json", french}});
        nuvra::test::StdoutCapture capture;
        TranslationManager manager(folder.path());
        QCOMPARE(manager.get_string(language, key), text);
    }

    void only_arabic_present() {
        LanguageFolder folder({{"ar.json", arabic}});
        nuvra::test::StdoutCapture capture;
        TranslationManager manager(folder.path());
        const QStringList lines = capture.lines();
        // One line for each language file that is missing, with ar.json the only one present.
        // Adding a language to the manager or removing one changes this number.
        QCOMPARE(lines.size(), 13);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith("Warning: Language file not found: "), qPrintable(line));
        // English is looked for first, so its warning leads the output.
        QVERIFY(lines.first().endsWith("/languages/en.json"));
        // Only a language whose file was loaded is offered, as a pair of its English name and its
        // own name.
        QCOMPARE(manager.get_available_languages(),
                 (QList<QPair<QString, QString>>{{"Arabic", "العربية"}}));
        QCOMPARE(manager.get_string("Arabic", "open_file"), QString("فتح ملف"));
        // No English to fall back on: the key itself.
        QCOMPARE(manager.get_string("Arabic", "exit"), QString("exit"));
        QCOMPARE(manager.get_language_name("Arabic"), QString("العربية"));
        // An unknown language has no name of its own to give, so the name asked for comes back
        // unchanged.
        QCOMPARE(manager.get_language_name("Klingon"), QString("Klingon"));
    }

    void broken_file_stops_loading_data() {
        QTest::addColumn<QByteArray>("italian");
        QTest::newRow("malformed JSON") << QByteArray("{\"open_file\": ");
        // The JSON after the three mark bytes is well formed, so the mark alone is what makes this
        // file count as broken.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"open_file\": \"Apri\"}");
        // A lone 0xE9 byte followed by a quote is not a valid UTF-8 sequence.
        QTest::newRow("not UTF-8") << QByteArray("{\"open_file\": \"Apr\xE9\"}");
        // This parses as JSON, but an array at the top has no keys to look up.
        QTest::newRow("not an object") << QByteArray("[\"Apri\"]");
    }
    // Depends on the manager's loading order: English and Arabic come before Italian, German after
    // it. German therefore answers "Open File" from English and not "Öffnen", although its own
    // file is intact.
    void broken_file_stops_loading() {
        QFETCH(QByteArray, italian);
        LanguageFolder folder({{"en.json", english},
                               {"ar.json", arabic},
                               {"it.json", italian},
                               {"de.json", "{\"open_file\": \"Öffnen\"}"}});
        nuvra::test::StdoutCapture capture;
        TranslationManager manager(folder.path());
        const QStringList lines = capture.lines();
        // The error is the only output. The absent files of other languages give no warnings,
        // because loading ends before reaching them.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("Error loading language files: "),
                 qPrintable(lines.first()));
        // Languages loaded before the broken file stay; later rows are not attempted.
        QCOMPARE(manager.get_available_languages().size(), 2);
        QCOMPARE(manager.get_string("German", "open_file"), QString("Open File"));
    }

    void no_languages_folder() {
        LanguageFolder folder({}, false);
        nuvra::test::StdoutCapture capture;
        TranslationManager manager(folder.path());
        QCOMPARE(capture.lines(), QStringList({"Error loading language files: Languages folder "
                                               "not found"}));
        QVERIFY(manager.get_available_languages().isEmpty());
        // Not even English was loaded, so the lookup ends at its last step and returns the key.
        QCOMPARE(manager.get_string("English", "file_menu"), QString("file_menu"));
    }

    void non_string_values_fall_back() {
        // A number or a null under a key is treated as no text at all, unlike the empty string, so
        // both lookups end at the English entry.
        LanguageFolder folder(
            {{"en.json", english}, {"fr.json", "{\"open_file\": 7, \"only_english\": null}"}});
        nuvra::test::StdoutCapture capture;
        TranslationManager manager(folder.path());
        QCOMPARE(manager.get_string("French", "open_file"), QString("Open File"));
        QCOMPARE(manager.get_string("French", "only_english"), QString("English only"));
    }
};

NUVRA_TEST_MAIN(TestTranslationManager)
#include "tst_translation_manager.moc"
