// The box that tells what the current media file is.

#include "player/media_player.h"

#include "media/media_utils.h"

#include <QMessageBox>

namespace {

// Shows one message box about the current media, in Arabic if that is the language and in English
// otherwise. The texts come from two tables of the same shape, and the values from the string map
// that MediaUtils::get_media_info() returns.
struct InfoTexts {
    const char *no_media_title;
    const char *no_media_text;
    const char *title;
    const char *heading;
    const char *name;
    const char *path;
    const char *size;
    const char *extension;
    const char *duration;
    const char *unreadable;
};

// Filled by position, so the order must follow InfoTexts. A field added to the struct needs a text
// in both tables; one left out at the end would be a null pointer.
const InfoTexts english = {"Information",
                           "No active media file",
                           "Media Information",
                           "Media Information:",
                           "Name: ",
                           "Path: ",
                           "Size: ",
                           "Extension: ",
                           "Duration: ",
                           "The file could not be read: "};

const InfoTexts arabic = {"معلومات",         "لا يوجد ملف وسائط نشط",
                          "معلومات الوسائط", "معلومات الوسائط:",
                          "الاسم: ",         "المسار: ",
                          "الحجم: ",         "الامتداد: ",
                          "المدة: ",         "تعذرت قراءة الملف: "};

} // namespace

void MediaPlayer::show_media_info() {
    const InfoTexts &texts = language == QLatin1String("Arabic") ? arabic : english;
    // Decodes the tables' bytes as UTF-8, which the Arabic texts need.
    const auto t = [](const char *text) { return QString::fromUtf8(text); };
    if (current_media.isEmpty()) {
        QMessageBox::information(this, t(texts.no_media_title), t(texts.no_media_text));
        return;
    }

    const QMap<QString, QString> info = MediaUtils::get_media_info(current_media);
    QStringList lines = {t(texts.heading), QString()};
    // With an "error" entry only the name and the reason are shown.
    if (info.contains("error")) {
        lines << t(texts.name) + info.value("name") << t(texts.unreadable) + info.value("error");
    } else {
        lines << t(texts.name) + info.value("name") << t(texts.path) + info.value("path")
              << t(texts.size) + info.value("size") << t(texts.extension) + info.value("extension")
              << t(texts.duration) + info.value("duration");
    }
    lines << QString();
    // join() puts the indent only between lines, so the first gets its own: two lines A and B
    // become a line break, 12 spaces, A, a line break, 12 spaces, B.
    const QString indent(12, ' ');
    QMessageBox::information(this, t(texts.title), "\n" + indent + lines.join("\n" + indent));
}
