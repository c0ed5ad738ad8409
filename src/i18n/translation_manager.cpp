/*
 * Loads the interface texts of the supported languages from JSON files and looks them up by
 * language and key. The constructor reads the "languages" folder once, following the order of the
 * built-in table, and each file passes through the strict parser before its texts are kept.
 * Lookups then use only what was loaded, falling back to English and finally to the key itself.
 * Loading problems are printed and not thrown to the caller, so a manager without a single
 * language still answers.
 */
#include "i18n/translation_manager.h"

#include "platform/app_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <stdexcept>

namespace {

// Carries a loading failure from the helpers up to load_languages_from_files(), which catches this
// type only.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &description) {
    throw LoadError(description.toStdString());
}

// Reads one language file; see TranslationManager::parse_language_file.
QHash<QString, QString> read_language_file(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path + ": " + file.errorString());
    QHash<QString, QString> table;
    QString error;
    if (!TranslationManager::parse_language_file(file.readAll(), &table, &error))
        fail(path + ": " + error);
    return table;
}

} // namespace

bool TranslationManager::parse_language_file(const QByteArray &bytes,
                                             QHash<QString, QString> *table, QString *error) {
    // Checked on the raw bytes because the decoder would silently drop a leading mark.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *error = QStringLiteral("unexpected UTF-8 byte-order mark");
        return false;
    }
    // Stateless makes a sequence cut off at the end of the input an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs on assignment to QString, so hasError() means something only after this
    // line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("the file is not valid UTF-8");
        return false;
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString() + " at offset " + QString::number(parse_error.offset);
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the top-level value is not an object");
        return false;
    }

    // Reached only once the input is accepted: on failure the caller's table keeps its old
    // content.
    table->clear();
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values such as numbers or nested objects are skipped, so their keys count as missing in
        // get_string().
        if (it.value().isString())
            table->insert(it.key(), it.value().toString());
    }
    return true;
}

const std::vector<TranslationManager::LanguageFile> &TranslationManager::supported_languages() {
    // The key "English" must stay, since get_string() falls back to it by that name.
    static const std::vector<LanguageFile> table = {
        {"English", "en.json", "English"},  {"Arabic", "ar.json", "العربية"},
        {"Italian", "it.json", "Italiano"}, {"German", "de.json", "Deutsch"},
        {"Chinese", "zh.json", "中文"},     {"Persian", "fa.json", "فارسی"},
        {"French", "fr.json", "Français"},  {"Spanish", "es.json", "Español"},
        {"Russian", "ru.json", "Русский"},  {"Japanese", "ja.json", "日本語"},
        {"Korean", "ko.json", "한국어"},    {"Portuguese", "pt.json", "Português"},
        {"Turkish", "tr.json", "Türkçe"},   {"Hindi", "hi.json", "हिन्दी"},
    };
    return table;
}

TranslationManager::TranslationManager(const QString &base_path)
    : base_path_(base_path.isEmpty() ? nuvra::app_base_path() : base_path) {
    load_languages_from_files();
}

void TranslationManager::load_languages_from_files() {
    try {
        const QDir folder(QDir(base_path_).filePath("languages"));
        if (!folder.exists())
            fail("Languages folder not found");
        for (const LanguageFile &row : supported_languages()) {
            const QString path = folder.filePath(QString::fromLatin1(row.file));
            // A missing file costs only its own language, while one that cannot be read or parsed
            // throws and ends the loop: if de.json is malformed, English, Arabic and Italian stay
            // loaded and Chinese onwards are not tried.
            if (!QFileInfo::exists(path)) {
                nuvra::print_line("Warning: Language file not found: " + path);
                continue;
            }
            const QString key = QString::fromUtf8(row.key);
            languages.emplace_back(key, read_language_file(path));
            language_names.insert(key, QString::fromUtf8(row.native_name));
        }
        if (languages.empty())
            fail("No language files could be loaded");
    } catch (const LoadError &error) {
        nuvra::print_line("Error loading language files: " + QString::fromStdString(error.what()));
    }
}

QString TranslationManager::get_string(const QString &language, const QString &key) const {
    const auto find = [this](const QString &name) -> const Table * {
        for (const auto &entry : languages) {
            if (entry.first == name)
                return &entry.second;
        }
        return nullptr;
    };
    // An unknown language gives a null table and moves on to English, as does a key the chosen
    // language lacks.
    for (const QString &name : {language, QStringLiteral("English")}) {
        if (const Table *table = find(name)) {
            const auto it = table->constFind(key);
            if (it != table->constEnd())
                return *it;
        }
    }
    return key;
}

QString TranslationManager::get_language_name(const QString &language_key) const {
    return language_names.value(language_key, language_key);
}

QList<QPair<QString, QString>> TranslationManager::get_available_languages() const {
    QList<QPair<QString, QString>> result;
    for (const auto &entry : languages)
        result.append({entry.first, language_names.value(entry.first)});
    return result;
}
