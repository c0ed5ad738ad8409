#include "i18n/qt_translations.h"

#include "i18n/translation_manager.h"
#include "platform/app_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace nuvra {

namespace {

// Qt's source texts, without their mnemonic "&", and the keys of our words for them.
const std::pair<const char *, const char *> qt_words[] = {
    {"OK", "qt_ok"},
    {"Cancel", "qt_cancel"},
    {"Yes", "qt_yes"},
    {"No", "qt_no"},
    {"Close", "qt_close"},
    {"Open", "qt_open"},
    {"Save", "qt_save"},
    {"Choose", "qt_choose"},
    {"Look in:", "qt_look_in"},
    {"File name:", "qt_file_name"},
    {"Files of type:", "qt_files_of_type"},
    {"Directory:", "qt_directory"},
    {"Back", "qt_back"},
    {"Forward", "qt_forward"},
    {"Parent Directory", "qt_parent_directory"},
    {"Create New Folder", "qt_new_folder"},
    {"List View", "qt_list_view"},
    {"Detail View", "qt_detail_view"},
    {"Name", "qt_column_name"},
    {"Size", "qt_column_size"},
    {"Type", "qt_column_type"},
    {"Date Modified", "qt_column_date_modified"},
};

// The Qt classes whose texts the words stand for: the buttons (named by the platform theme, the
// GNOME one with mnemonics of its own), the message box and the widget file dialog with its list.
const char *const qt_contexts[] = {"QPlatformTheme",    "QGnomeTheme", "QDialogButtonBox",
                                   "QMessageBox",       "QFileDialog", "QFileSystemModel",
                                   "QFileDialogPrivate"};

// Answers Qt's button and file-dialog texts from our language file. Installed before Qt's
// catalogue, so that the catalogue, asked first, wins wherever it has the text.
class LanguageFileTranslator : public QTranslator {
public:
    LanguageFileTranslator(const TranslationManager &texts, const QString &language) {
        for (const auto &[source, key] : qt_words)
            words_.insert(QString::fromLatin1(source),
                          texts.get_string(language, QString::fromLatin1(key)));
    }

    bool isEmpty() const override { return words_.isEmpty(); }

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !source)
            return {};
        bool known = false;
        for (const char *name : qt_contexts)
            known = known || qstrcmp(context, name) == 0;
        if (!known)
            return {};
        return words_.value(QString::fromUtf8(source).remove(QLatin1Char('&')));
    }

private:
    QHash<QString, QString> words_;
};

struct Installed {
    std::unique_ptr<QTranslator> catalogue;
    std::unique_ptr<QTranslator> words;
};

Installed &installed() {
    static Installed translators;
    return translators;
}

// The code of the language's file ("de" of "de.json"), empty for an unknown language.
QString language_code(const QString &language) {
    for (const auto &row : TranslationManager::supported_languages()) {
        if (language == QLatin1String(row.key))
            return QString::fromLatin1(row.file).section(QLatin1Char('.'), 0, 0);
    }
    return {};
}

} // namespace

QStringList qt_translation_folders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(app_base_path()).filePath(QStringLiteral("translations"))};
}

bool install_qt_translations(const TranslationManager &texts, const QString &language) {
    Installed &current = installed();
    // Deleting a translator takes it out of the application.
    current.catalogue.reset();
    current.words.reset();
    const QString code = language_code(language);
    if (code.isEmpty() || code == QLatin1String("en"))
        return false;

    current.words = std::make_unique<LanguageFileTranslator>(texts, language);
    QCoreApplication::installTranslator(current.words.get());

    // "zh" finds qtbase_zh_CN, "pt" qtbase_pt_BR: the locale's own forms are tried in turn.
    auto catalogue = std::make_unique<QTranslator>();
    for (const QString &folder : qt_translation_folders()) {
        if (catalogue->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(catalogue.get());
            current.catalogue = std::move(catalogue);
            return true;
        }
    }
    return false;
}

} // namespace nuvra
