#pragma once

#include <QString>

class TranslationManager;

// What the player's dialogs read from the window they belong to: the interface texts in the
// language in force and the theme. The main window provides it; a dialog whose parent does not
// shows the translation keys and keeps the light look. Everything a dialog asks the window to do
// goes out as a signal instead.
class DialogHost {
public:
    virtual const TranslationManager &dialog_translations() const = 0;
    // The language key in force ("English", "Arabic", ...).
    virtual QString dialog_language() const = 0;
    virtual bool dialog_dark_theme() const = 0;

protected:
    ~DialogHost() = default;
};
