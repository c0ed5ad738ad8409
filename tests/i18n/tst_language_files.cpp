// The fourteen language files shipped beside the executable: complete, well-formed, translated.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "platform/app_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Every translation key the interface looks up.
const QStringList translation_keys = {"app_title",
                                      "previous",
                                      "play",
                                      "pause",
                                      "next",
                                      "stop",
                                      "auto_repeat",
                                      "mute",
                                      "unmute",
                                      "volume_control",
                                      "settings",
                                      "fullscreen",
                                      "file_menu",
                                      "playback_menu",
                                      "audio_menu",
                                      "tools_menu",
                                      "view_menu",
                                      "help_menu",
                                      "open_file",
                                      "open_folder",
                                      "recent_files",
                                      "open_subtitle",
                                      "save_playlist",
                                      "exit",
                                      "jump_to_time",
                                      "previous_track",
                                      "next_track",
                                      "increase_volume",
                                      "decrease_volume",
                                      "toggle_mute",
                                      "toggle_subtitles",
                                      "show_playlist",
                                      "about",
                                      "no_recent_files",
                                      "clear_recent_files",
                                      "could_not_play",
                                      "playback_error",
                                      "error_server_unreachable",
                                      "error_server_status",
                                      "error_too_many_redirects",
                                      "error_connection_broken",
                                      "error_format_unknown",
                                      "error_file_damaged",
                                      "error_sound_output_lost",
                                      "time_dialog_title",
                                      "enter_time",
                                      "invalid_time",
                                      "time_out_of_range",
                                      "no_media_playing",
                                      "playlist_title",
                                      "clear",
                                      "files_in_playlist",
                                      "no_playlist",
                                      "playlist_saved",
                                      "subtitle_management",
                                      "open_subtitle_file",
                                      "current_subtitle",
                                      "choose_subtitle_file",
                                      "settings_title",
                                      "appearance_tab",
                                      "playback_tab",
                                      "subtitles_tab",
                                      "subtitle_place",
                                      "subtitles_below_picture",
                                      "subtitles_over_picture",
                                      "secondary_subtitle",
                                      "subtitle_placement_menu",
                                      "move_subtitles_up",
                                      "move_subtitles_down",
                                      "larger_subtitles",
                                      "smaller_subtitles",
                                      "reset_subtitle_placement",
                                      "subtitle_position_message",
                                      "subtitle_size_message",
                                      "subtitle_placement_reset",
                                      "reset_tab",
                                      "language",
                                      "theme",
                                      "video_settings",
                                      "auto_fullscreen",
                                      "power_settings",
                                      "prevent_sleep",
                                      "prevent_sleep_info",
                                      "subtitles",
                                      "auto_subtitles",
                                      "remember_last_file_setting",
                                      "remember_last_file",
                                      "remember_last_file_info",
                                      "repeat_settings",
                                      "auto_repeat_setting",
                                      "playback_positions",
                                      "remember_positions",
                                      "playlist_settings",
                                      "auto_playlist",
                                      "auto_play_next",
                                      "subtitle_font_settings",
                                      "font_family",
                                      "font_weight",
                                      "font_size",
                                      "text_color",
                                      "choose_color",
                                      "subtitle_bg_settings",
                                      "background_color",
                                      "background_opacity",
                                      "preview",
                                      "subtitle_preview_text",
                                      "reset_application",
                                      "reset_info",
                                      "reset_button",
                                      "confirm_reset",
                                      "reset_message",
                                      "data_not_saved",
                                      "reset_success",
                                      "reset_error",
                                      "confirm_language_change",
                                      "language_change_message",
                                      "language_change_success",
                                      "about_title",
                                      "open_in_running_window",
                                      "playlist_entries_skipped",
                                      "could_not_open_playlist",
                                      "subtitle_encoding",
                                      "encoding_auto",
                                      "audio_track",
                                      "subtitle_track",
                                      "subtitles_off",
                                      "track_number",
                                      "forced_subtitles",
                                      "subtitle_delay",
                                      "files_not_found",
                                      "deinterlace",
                                      "deinterlace_auto",
                                      "deinterlace_on",
                                      "deinterlace_off",
                                      "repeat_on",
                                      "repeat_off",
                                      "repeat_enabled",
                                      "repeat_disabled",
                                      "info_title",
                                      "success_title",
                                      "error_title",
                                      "choose_media_file",
                                      "save_playlist_title",
                                      "select_folder_title",
                                      "all_media_files_filter",
                                      "audio_files_filter",
                                      "video_files_filter",
                                      "playlists_filter",
                                      "all_files_filter",
                                      "playlist_files_filter",
                                      "text_files_filter",
                                      "subtitle_files_filter",
                                      "video_menu",
                                      "aspect_ratio",
                                      "aspect_auto",
                                      "crop_to_fill",
                                      "fit_to_window",
                                      "zoom_in",
                                      "zoom_out",
                                      "zoom_reset",
                                      "rotate_left",
                                      "rotate_right",
                                      "flip_horizontal",
                                      "picture_adjustments",
                                      "picture_adjustments_title",
                                      "brightness",
                                      "contrast",
                                      "saturation",
                                      "hue",
                                      "picture_reset",
                                      "aspect_message",
                                      "zoom_message",
                                      "rotation_message",
                                      "flip_on_message",
                                      "flip_off_message",
                                      "equalizer",
                                      "equalizer_title",
                                      "eq_enable",
                                      "eq_preset",
                                      "eq_preamp",
                                      "eq_reset",
                                      "eq_preset_flat",
                                      "eq_preset_classical",
                                      "eq_preset_club",
                                      "eq_preset_dance",
                                      "eq_preset_bass",
                                      "eq_preset_treble",
                                      "eq_preset_headphones",
                                      "eq_preset_live",
                                      "eq_preset_pop",
                                      "eq_preset_rock",
                                      "eq_preset_soft",
                                      "eq_preset_vocal",
                                      "eq_preset_custom",
                                      "level_volume",
                                      "level_volume_on",
                                      "level_volume_off",
                                      "volume_boost_message",
                                      "effect_unavailable",
                                      "subtitle_all_files_filter",
                                      "cannot_open_file",
                                      "not_a_regular_file",
                                      "no_media_for_subtitle",
                                      "open_url",
                                      "open_url_title",
                                      "open_url_prompt",
                                      "buffering",
                                      "stream_stalled",
                                      "preview_on_seek_bar",
                                      "ab_loop",
                                      "ab_loop_a",
                                      "ab_loop_b",
                                      "ab_loop_off",
                                      "take_screenshot",
                                      "screenshot_saved",
                                      "screenshot_failed",
                                      "seek_bar",
                                      "chapters",
                                      "chapter_number",
                                      "audio_delay",
                                      "audio_delay_unavailable",
                                      "frame_step_unavailable"};

// The words of Qt's own buttons and file dialog (for the languages Qt has no translation of), the
// theme and weight names, and every text of the boxes and dialogs that once had two fixed forms,
// English and Arabic, or English alone.
const QStringList dialog_texts = {"qt_ok",
                                  "qt_cancel",
                                  "qt_yes",
                                  "qt_no",
                                  "qt_close",
                                  "qt_open",
                                  "qt_save",
                                  "qt_choose",
                                  "qt_look_in",
                                  "qt_file_name",
                                  "qt_files_of_type",
                                  "qt_directory",
                                  "qt_back",
                                  "qt_forward",
                                  "qt_parent_directory",
                                  "qt_new_folder",
                                  "qt_list_view",
                                  "qt_detail_view",
                                  "qt_column_name",
                                  "qt_column_size",
                                  "qt_column_type",
                                  "qt_column_date_modified",
                                  "theme_dark",
                                  "theme_light",
                                  "weight_normal",
                                  "weight_bold",
                                  "weight_light",
                                  "time_placeholder",
                                  "folder_open_error",
                                  "no_media_in_folder",
                                  "folder_files_added",
                                  "folder_first_file_only",
                                  "seek_forward_message",
                                  "seek_backward_message",
                                  "could_not_play_file",
                                  "could_not_save_playlist",
                                  "no_media_title",
                                  "no_active_media",
                                  "media_info_title",
                                  "media_info_heading",
                                  "media_info_name",
                                  "media_info_path",
                                  "media_info_size",
                                  "media_info_extension",
                                  "media_info_duration",
                                  "media_info_unknown",
                                  "media_info_unreadable",
                                  "media_info_bit_rate",
                                  "media_info_video_codec",
                                  "media_info_resolution",
                                  "media_info_frame_rate",
                                  "media_info_video_bit_rate",
                                  "media_info_audio_codec",
                                  "media_info_sample_rate",
                                  "media_info_channels",
                                  "media_info_audio_bit_rate",
                                  "media_info_title_tag",
                                  "media_info_artist",
                                  "media_info_album",
                                  "media_info_genre",
                                  "media_info_date",
                                  "unit_fps",
                                  "unit_kbps",
                                  "unit_hz",
                                  "about_version",
                                  "about_developed_by",
                                  "about_rights"};

// Where a language writes one of these exactly as English does: the unit Hz and words the
// language shares ("OK", "No", "Normal", "Album", "Version", "Type", "Name", "Genre").
const QStringList same_in_language = {"it.json/qt_ok",
                                      "de.json/qt_ok",
                                      "fr.json/qt_ok",
                                      "ja.json/qt_ok",
                                      "pt.json/qt_ok",
                                      "it.json/qt_no",
                                      "es.json/qt_no",
                                      "it.json/unit_hz",
                                      "de.json/unit_hz",
                                      "fr.json/unit_hz",
                                      "es.json/unit_hz",
                                      "pt.json/unit_hz",
                                      "tr.json/unit_hz",
                                      "fr.json/weight_normal",
                                      "es.json/weight_normal",
                                      "pt.json/weight_normal",
                                      "tr.json/weight_normal",
                                      "it.json/media_info_album",
                                      "de.json/media_info_album",
                                      "de.json/media_info_genre",
                                      "de.json/about_version",
                                      "fr.json/about_version",
                                      "fr.json/qt_column_type",
                                      "de.json/qt_column_name"};

// The short words of message-box titles, file dialogs and the repeat state, with the English text
// each had before it was looked up. These must never stay English in another language.
const QList<QPair<const char *, const char *>> dialog_words = {
    {"repeat_on", "On"},
    {"repeat_off", "Off"},
    {"repeat_enabled", "Enabled"},
    {"repeat_disabled", "Disabled"},
    {"info_title", "Info"},
    {"success_title", "Success"},
    {"error_title", "Error"},
    {"choose_media_file", "Choose media file"},
    {"save_playlist_title", "Save Playlist"},
    {"select_folder_title", "Select Folder"},
    {"all_media_files_filter", "All Media Files"},
    {"audio_files_filter", "Audio Files"},
    {"video_files_filter", "Video Files"},
    {"playlists_filter", "Playlists"},
    {"all_files_filter", "All Files"},
    {"playlist_files_filter", "Playlist Files"},
    {"text_files_filter", "Text Files"},
    {"subtitle_files_filter", "Subtitle files"},
    {"subtitle_all_files_filter", "All files"},
};

// Words that are spelled the same in English and in the language ("file.json/key").
const QStringList same_as_english = {"es.json/error_title"};

// Parses one language file into its top-level object. A file that cannot be opened gives an empty
// object and leaves `bytes` as the caller set it. Content that is not valid JSON, or whose top
// level is an array, also gives an empty object, because QJsonDocument::object() returns one then.
// Callers therefore see a failure only as missing keys, and a test that must tell the cases apart
// asks for the raw bytes.
QJsonObject read_object(const QString &path, QByteArray *bytes = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // Handed over before parsing, so the caller gets the content even when it is not valid JSON.
    // Tests that need only the texts leave the pointer null.
    if (bytes)
        *bytes = content;
    // The parse error is dropped at this point; every_file_is_complete parses the same bytes again
    // to get at it.
    return QJsonDocument::fromJson(content).object();
}

// Worked out from the application's base path on each call. Nothing checks that the folder exists,
// so a wrong path shows up as empty objects from read_object.
QString languages_folder() {
    return QDir(nuvra::app_base_path()).filePath("languages");
}

} // namespace

// All tests but the last run once per language file; the last builds a TranslationManager instead.
// every_file_is_complete makes sure each expected key holds a text, and the three after it judge
// the wording: translation_keys may have a few values equal to English, while dialog_words and
// dialog_texts may have none beyond their exception lists. A new key goes into translation_keys or
// dialog_texts and into every language file.
class TestLanguageFiles : public QObject {
    Q_OBJECT

private slots:
    // One row per supported language, carrying the bare file name, which the tests join to
    // languages_folder(). The rows come from TranslationManager's own table, so a language added
    // there is tested without a change here, though all_fourteen_load_in_order then needs a new
    // count. The other _data slots call this one, so a change to the column's name or type must be
    // made in every test that fetches "file".
    void every_file_is_complete_data() {
        QTest::addColumn<QString>("file");
        for (const auto &row : TranslationManager::supported_languages())
            QTest::newRow(row.key) << QString::fromLatin1(row.file);
    }
    // Checks go from the raw bytes to the parsed object to the single values, and the first
    // failure ends the row. A file that could not be read leaves `bytes` empty, which is no valid
    // JSON, so it fails at the parse error and not with a long list of missing keys.
    void every_file_is_complete() {
        QFETCH(QString, file);
        // Pins the length of the list itself, so adding or removing a key means changing this
        // number too. It also catches a key entered twice: the list would then have 223 entries,
        // while the set comparison further down would see no difference. dialog_texts has no such
        // count.
        QCOMPARE(translation_keys.size(), 222);
        QByteArray bytes;
        const QJsonObject object = read_object(QDir(languages_folder()).filePath(file), &bytes);
        // Looked for in the raw bytes because Qt's JSON parser skips a leading byte-order mark, so
        // the parse below would succeed with one in place.
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "byte-order mark");
        QJsonParseError error;
        // A second parse, only for the error code: read_object returns an empty object for broken
        // JSON and does not say why. The resulting document is not needed.
        QJsonDocument::fromJson(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);

        const QStringList keys = object.keys();
        // dialog_words is left out because its keys are all in translation_keys already; it only
        // adds the English wording to them.
        const QStringList all_keys = translation_keys + dialog_texts;
        // Compared as sets, so the order of keys in the file does not matter, but the match must
        // be exact in both directions: a key missing from the file fails, and so does a key left
        // in the file after it was taken out of the lists.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 QSet<QString>(all_keys.begin(), all_keys.end()));
        for (const QString &key : all_keys) {
            // toString() gives an empty string for a number, a list or a nested object, so without
            // this check a value of the wrong type would be reported as an empty text by the next
            // line. The key is the failure message, since the row name tells only the language.
            QVERIFY2(object.value(key).isString(), qPrintable(key));
            // Trimmed first, so a text of nothing but spaces counts as empty.
            QVERIFY2(!object.value(key).toString().trimmed().isEmpty(), qPrintable(key));
        }
    }

    // Qt Test finds a test's data by the name with "_data" added, so each test needs a slot of its
    // own even though the rows are the same.
    void translations_are_not_english_copies_data() { every_file_is_complete_data(); }
    // Counts the values a language shares with English and allows a small number of them. It
    // covers translation_keys only; the texts in dialog_texts are held to a stricter rule in
    // dialog_texts_are_translated, where every shared word has to be listed by file and key.
    void translations_are_not_english_copies() {
        QFETCH(QString, file);
        // Compared with itself, English would have 221 equal values, all 222 keys but app_title,
        // and go far over the limit. QSKIP leaves the function, so only this row is skipped.
        if (file == "en.json")
            QSKIP("the reference itself");
        const QJsonObject english = read_object(QDir(languages_folder()).filePath("en.json"));
        const QJsonObject other = read_object(QDir(languages_folder()).filePath(file));
        QStringList same;
        for (const QString &key : translation_keys) {
            // The application's title may be the same everywhere and is not counted. The values
            // are compared as they stand, so a difference in case alone already makes them
            // different here, unlike in the two tests below. A key the language file lacks also
            // differs from the English string; finding that is the work of every_file_is_complete.
            if (key != "app_title" && other.value(key) == english.value(key))
                same << key;
        }
        // A few words really are the same ("Audio", "Volume", "Pause"); more means untranslated.
        QVERIFY2(same.size() <= 6, qPrintable(same.join(", ")));
    }

    void dialog_words_are_translated_data() { every_file_is_complete_data(); }
    // Holds the short words to the English text written in dialog_words and not to what en.json
    // says. The English file must match that text exactly, and the other files must differ from
    // it, so rewording one of these in en.json needs the same change in the table.
    void dialog_words_are_translated() {
        QFETCH(QString, file);
        const QJsonObject object = read_object(QDir(languages_folder()).filePath(file));
        // The key is a plain C string, so it serves both for the lookup and as the failure
        // message. A missing key gives an empty string and stops at the first check in the loop.
        for (const auto &[key, english] : dialog_words) {
            const QString value = object.value(key).toString();
            QVERIFY2(!value.trimmed().isEmpty(), key);
            // A file filter's description goes before its patterns, in parentheses of its own.
            if (QString(key).endsWith("_filter"))
                QVERIFY2(!value.contains('(') && !value.contains(')'), key);
            // English is compared exactly, other languages without regard to case: "info" for
            // info_title still counts as English "Info" and fails. A pair listed in
            // same_as_english, such as es.json/error_title, skips only this comparison; it must
            // still be filled in, and a filter must still be free of parentheses.
            if (file == "en.json")
                QCOMPARE(value, QString(english));
            else if (!same_as_english.contains(file + '/' + key))
                QVERIFY2(value.compare(english, Qt::CaseInsensitive) != 0, key);
        }
        // The texts Arabic had of its own before they came from the file.
        if (file == "ar.json") {
            // The expected words are UTF-8 in the source, which is how QString reads a plain
            // literal, so this source file has to stay saved as UTF-8. The comparison is exact:
            // another spelling or an added vowel mark fails.
            QCOMPARE(object.value("info_title").toString(), QString("معلومة"));
            QCOMPARE(object.value("success_title").toString(), QString("نجاح"));
            QCOMPARE(object.value("error_title").toString(), QString("خطأ"));
            QCOMPARE(object.value("choose_media_file").toString(), QString("اختر ملف وسائط"));
        }
    }

    // None of the dialog texts stays English outside the English file, a placeholder ("%1") a text
    // has in English it has everywhere, and Arabic keeps the forms it had before they came from
    // the files.
    void dialog_texts_are_translated_data() { every_file_is_complete_data(); }
    // Goes through every key of dialog_texts twice over: the placeholder is compared at once and
    // ends the row on a mismatch, while texts still in English are gathered so that one run names
    // them all. The fixed Arabic and English wordings come last and are reached only when both
    // checks pass.
    void dialog_texts_are_translated() {
        QFETCH(QString, file);
        // Read again for each row, and for the en.json row as well, where both objects hold the
        // same texts and the placeholder comparison cannot fail.
        const QJsonObject english = read_object(QDir(languages_folder()).filePath("en.json"));
        const QJsonObject object = read_object(QDir(languages_folder()).filePath(file));
        QStringList english_left;
        for (const QString &key : dialog_texts) {
            const QString value = object.value(key).toString();
            const QString original = english.value(key).toString();
            // Must agree in both directions. A translation that lost its "%1" would drop the
            // number or name put into it, and one that gained a "%1" would show it to the user as
            // it stands. Only the presence of "%1" is compared, not its place, so a language may
            // move it within the sentence to suit its grammar.
            QCOMPARE(value.contains("%1"), original.contains("%1"));
            // A text equal to the English one is accepted only if its file and key are listed
            // together in same_in_language. "OK" passes for de.json/qt_ok, but the same "OK" in a
            // file without such an entry is reported. Case is ignored, so "ok" would be reported
            // too. The entry is built as file name, slash, key, and must be written that way in
            // the list.
            if (file != "en.json" && !same_in_language.contains(file + '/' + key) &&
                value.compare(original, Qt::CaseInsensitive) == 0)
                english_left << key;
        }
        // Checked after the loop, so the message lists every key that still needs a translation,
        // joined by commas.
        QVERIFY2(english_left.isEmpty(), qPrintable(english_left.join(", ")));

        // Arabic wordings held fixed word for word, so a change of any of them in ar.json has to
        // be made here as well. The colon belongs to the text in media_info_heading and
        // media_info_duration, and media_info_title has none. no_media_title uses another word
        // than info_title, which dialog_words_are_translated checks, so the two must not be
        // merged.
        if (file == "ar.json") {
            const QList<QPair<const char *, const char *>> arabic = {
                {"no_media_in_folder", "لم يتم العثور على ملفات وسائط في المجلد المحدد"},
                {"folder_files_added", "تمت إضافة %1 ملف إلى قائمة التشغيل"},
                {"folder_first_file_only", "تم تشغيل الملف الأول فقط (%1 ملف في المجلد)"},
                {"seek_forward_message", "تقدم %1 ثانية"},
                {"seek_backward_message", "تراجع %1 ثانية"},
                {"could_not_play_file", "تعذر تشغيل الملف: %1"},
                {"no_media_title", "معلومات"},
                {"no_active_media", "لا يوجد ملف وسائط نشط"},
                {"media_info_title", "معلومات الوسائط"},
                {"media_info_heading", "معلومات الوسائط:"},
                {"media_info_duration", "المدة:"},
            };
            // Each pair is decoded from UTF-8 and compared exactly, with "%1" still unfilled. The
            // loop stops at the first text that differs.
            for (const auto &[key, text] : arabic)
                QCOMPARE(object.value(key).toString(), QString::fromUtf8(text));
        }
        // These wordings also anchor the placeholder check above, which takes en.json as its
        // measure: if a "%1" vanished from every file alike, that comparison would still agree,
        // but these three texts would fail here.
        if (file == "en.json") {
            QCOMPARE(object.value("folder_files_added").toString(),
                     QString("Added %1 files to playlist"));
            QCOMPARE(object.value("could_not_play_file").toString(),
                     QString("Could not play file: %1"));
            // The "s" follows the placeholder directly, so 10 put into it reads "Forward 10s".
            QCOMPARE(object.value("seek_forward_message").toString(), QString("Forward %1s"));
        }
    }

    // Builds the real TranslationManager and looks at the list it offers, where the other tests
    // read the files by themselves. It has no rows and runs once.
    void all_fourteen_load_in_order() {
        // Has to be created before the manager, because what the manager prints while it is being
        // built is what counts. Any output at all fails the test and is shown as the message.
        nuvra::test::StdoutCapture capture;
        TranslationManager manager;
        QVERIFY2(capture.finish().isEmpty(), capture.finish().constData());
        const auto languages = manager.get_available_languages();
        // Comes before the entries are looked at: QCOMPARE leaves the function on a wrong size, so
        // first(), at(1) and last() are never called on a list too short for them.
        QCOMPARE(languages.size(), 14);
        // Each entry pairs the English name with the language's own name. The extra parentheses
        // keep the comma between the template arguments from being read by the preprocessor as
        // another macro argument.
        QCOMPARE(languages.first(), (QPair<QString, QString>("English", "English")));
        QCOMPARE(languages.at(1), (QPair<QString, QString>("Arabic", "العربية")));
        // With English first, Arabic second and Hindi last, three places of the order are fixed. A
        // language appended after Hindi fails both here and at the count of 14.
        QCOMPARE(languages.last(), (QPair<QString, QString>("Hindi", "हिन्दी")));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it is included after the class, where the full definition is known.
NUVRA_TEST_MAIN(TestLanguageFiles)
#include "tst_language_files.moc"
