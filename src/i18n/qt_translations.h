#pragma once

#include <QString>

class TranslationManager;

namespace nuvra {

// Qt's own texts (the standard buttons of message boxes and dialogs, the file dialog) in the
// interface language: Qt's catalogue for that language (qtbase_<lang>.qm) where the system has
// one, and the words of our language files for what it lacks (Hindi has no catalogue at all).
// English needs neither. A later call replaces what an earlier one installed, process-wide.
// Returns whether Qt's catalogue was found.
bool install_qt_translations(const TranslationManager &texts, const QString &language);

// The folders searched for Qt's catalogues: Qt's own translations folder, then "translations"
// beside the executable (where a Windows deployment puts them).
QStringList qt_translation_folders();

} // namespace nuvra
