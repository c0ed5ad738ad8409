/*
 * Sorts the program's arguments into a CommandLine value, resolves the collected paths against the
 * current folder, and builds the help text. Parsing keeps paths as typed; absolute_paths is a
 * separate step that must run before the current folder changes. Nothing here prints or exits: the
 * caller acts on the returned action.
 */
#include "platform/command_line.h"

#include "media/stream_url.h"
#include "platform/engine_default.h"

#include <QFileInfo>

namespace nuvra {

// One pass from left to right, so the first help, version or unknown option decides: "a.mp4 --help
// --bad" gives Help, "--bad --help" gives Error. Paths read before that stay in the result, so
// look at the action first.
CommandLine parse_command_line(const QStringList &arguments) {
    CommandLine result;
    bool options_ended = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // options_ended is tested first, so "-- -h --" yields the paths "-h" and "--". An empty
        // argument also counts as a path.
        if (options_ended || !argument.startsWith('-') || argument == QLatin1String("-")) {
            result.paths.append(argument);
        } else if (argument == QLatin1String("--")) {
            options_ended = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.action = CommandLine::Action::Help;
            return result;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result.action = CommandLine::Action::Version;
            return result;
        } else {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("unknown option '%1' (see --help)").arg(argument);
            return result;
        }
    }
    return result;
}

QStringList absolute_paths(const QStringList &paths) {
    QStringList result;
    result.reserve(paths.size());
    // Gives one entry per input, in the same order; the file need not exist. Started in /home/u,
    // "b.mp4" becomes "/home/u/b.mp4", while an empty path stays empty.
    for (const QString &path : paths)
        result.append(is_stream_url(path) || path.isEmpty() ? path
                                                            : QFileInfo(path).absoluteFilePath());
    return result;
}

QString command_line_usage(const QString &program) {
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the program's name is
    // left alone.
    return QStringLiteral("Usage: %1 [options] [--] [file or folder ...]\n"
                          "\n"
                          "Plays the media files given, in the order given. A folder opens its\n"
                          "media files, a playlist (.m3u, .m3u8, .pls) opens its entries, and a\n"
                          "subtitle file is shown with the first media file.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "  --             Treat every later argument as a file, even one\n"
                          "                 whose name starts with '-'.\n"
                          "\n"
                          "Environment:\n"
                          "  NUVRA_ENGINE=gstreamer|qt\n"
                          "                 The media engine to play with: GStreamer used\n"
                          "                 directly, or Qt Multimedia's own (default: %2).\n"
                          "  NUVRA_VIDEO_OUTPUT=software|gl\n"
                          "                 How the picture is drawn: scaled and converted on\n"
                          "                 the processor and painted, or by OpenGL (default:\n"
                          "                 OpenGL where a GPU draws it, software where OpenGL\n"
                          "                 is itself software, such as llvmpipe, or absent).\n")
        .arg(program, default_media_engine());
}

} // namespace nuvra
