// Every text of every language file draws with real glyphs in the interface font, after the
// font fallback the system offers: a character that no installed font covers draws as an empty
// box (glyph 0), which makes the whole interface unreadable in that language.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "platform/app_environment.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

namespace {

// True when `text`, laid out in `font` with fallback, uses glyph 0 (the empty box) anywhere.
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

// Every font the interface may draw with: the application font first, then each installed
// family, which is where the fallback looks for characters the first one lacks. (For a script
// that no installed font covers at all, the layout draws boxes that are not glyph 0, so the
// layout alone cannot tell.)
const QList<QRawFont> &fallback_fonts() {
    static const QList<QRawFont> fonts = [] {
        QList<QRawFont> list{QRawFont::fromFont(QApplication::font())};
        for (const QString &family : QFontDatabase::families())
            list << QRawFont::fromFont(QFont(family));
        return list;
    }();
    return fonts;
}

bool has_glyph(char32_t character) {
    for (const QRawFont &font : fallback_fonts()) {
        if (font.isValid() && font.supportsCharacter(character))
            return true;
    }
    return false;
}

QStringList texts_of(const QString &file) {
    QFile json(QDir(nuvra::app_base_path()).filePath("languages/" + file));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    const QJsonObject object = QJsonDocument::fromJson(json.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        texts << it.value().toString();
    return texts;
}

} // namespace

class TestGlyphCoverage : public QObject {
    Q_OBJECT

private slots:
    void every_character_has_a_glyph_data() {
        QTest::addColumn<QStringList>("texts");
        for (const auto &row : TranslationManager::supported_languages())
            QTest::newRow(row.key) << texts_of(QString::fromLatin1(row.file));
        // The language list shows every native name whatever the interface language.
        QStringList names;
        for (const auto &row : TranslationManager::supported_languages())
            names << QString::fromUtf8(row.native_name);
        QTest::newRow("language names") << names;
    }
    void every_character_has_a_glyph() {
        QFETCH(QStringList, texts);
        QVERIFY(texts.size() >= 14);

        QSet<char32_t> characters;
        for (const QString &text : texts) {
            for (char32_t c : text.toUcs4()) {
                if (!QChar::isSpace(c))
                    characters.insert(c);
            }
        }
        // Character by character, to name what is missing ...
        QStringList missing;
        for (char32_t c : characters) {
            if (!has_glyph(c))
                missing << QString::fromUcs4(&c, 1);
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 characters have no glyph: %3")
                                .arg(missing.size())
                                .arg(characters.size())
                                .arg(missing.mid(0, 40).join(' '))));
        // ... and each whole text in the interface font, plain and bold, since shaping
        // (Devanagari conjuncts, Arabic joining) asks the fonts for forms the single characters
        // never need.
        QFont bold = QApplication::font();
        bold.setBold(true);
        for (const QFont &font : {QApplication::font(), bold}) {
            for (const QString &text : texts)
                QVERIFY2(!draws_missing_glyph(text, font), qPrintable(text));
        }
    }
};

NUVRA_TEST_MAIN(TestGlyphCoverage)
#include "tst_glyph_coverage.moc"
