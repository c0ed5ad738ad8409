#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// The interface texts of every language, looked up by translation key. The tables are read once,
// from the "languages" folder beside the executable, and never change afterwards.
class TranslationManager {
public:
    // Loads the language files of `base_path` (the executable's folder when empty).
    explicit TranslationManager(const QString &base_path = QString());

    // The text of `key` in `language`, else in English, else `key` itself. An empty text counts
    // as present.
    QString get_string(const QString &language, const QString &key) const;
    // The native name of a loaded language, or `language_key` unchanged.
    QString get_language_name(const QString &language_key) const;
    // (language key, native name) of each loaded language, in loading order.
    QList<QPair<QString, QString>> get_available_languages() const;

    // Reads the bytes of one language file: UTF-8 without a byte-order mark holding one JSON
    // object. Members whose value is not a string are left out, so their keys fall back like
    // missing ones. On failure returns false and says why in `error`.
    static bool parse_language_file(const QByteArray &bytes, QHash<QString, QString> *table,
                                    QString *error);

    struct LanguageFile {
        const char *key;
        const char *file;
        const char *native_name;
    };
    // The supported languages, in the order of loading and of every list of languages.
    static const std::vector<LanguageFile> &supported_languages();

private:
    void load_languages_from_files();

    using Table = QHash<QString, QString>;
    QString base_path_;
    std::vector<QPair<QString, Table>> languages; // in loading order
    QHash<QString, QString> language_names;
};
