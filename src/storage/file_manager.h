#pragma once

#include <QString>

// Names the per-user data folder, "NuvraMediaPlayer" in the home folder's "Documents", and the two
// files in it. Every query makes sure the folder exists first.
//
// When the folder cannot be created (for example a file of that name is in the way) the player
// carries on without it: the settings store keeps its values in memory for the session and
// writes of the other data files fail. One line on standard output says so, once per run of
// failures (a later query that finds the folder usable re-arms the notice), and SaveProblems is
// told, so that the window tells the user once.
class FileManager {
public:
    FileManager() = delete;

    // The data folder, created with any missing parent folders when it does not exist.
    static QString get_app_data_path();
    // "settings.ini" in the data folder.
    static QString get_settings_path();
    // "playback_positions.json" in the data folder.
    static QString get_positions_path();
};
