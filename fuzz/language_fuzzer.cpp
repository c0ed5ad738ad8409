// The language-file reader on arbitrary bytes: byte-order mark and UTF-8 checks, then Qt's JSON
// reader and the string-members rule.

#include "i18n/translation_manager.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QHash<QString, QString> table;
    QString error;
    const bool ok = TranslationManager::parse_language_file(bytes, &table, &error);
    // Exactly one of the two outcomes: a table, or a reason and nothing in the table.
    if (ok == !error.isEmpty() || (!ok && !table.isEmpty()))
        std::abort();
    return 0;
}
