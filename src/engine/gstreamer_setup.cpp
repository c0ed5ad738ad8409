#include "engine/gstreamer_setup.h"

#include <QByteArray>
#include <QtGlobal>

#include <gst/gst.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace nuvra::gst {

namespace {

// liborc 0.4 maps its compiled code from a file of this size, made in the first folder of
// XDG_RUNTIME_DIR, HOME, TMPDIR and /tmp where it can make one. The file is sparse: on a full
// disk it is made all the same, and the first write of code into the mapping kills the program
// with a bus error.
constexpr long orc_code_file_bytes = 65536;

std::string orc_code_folder() {
    std::vector<std::string> folders;
    for (const char *name : {"XDG_RUNTIME_DIR", "HOME", "TMPDIR"}) {
        if (const char *value = std::getenv(name); value && *value)
            folders.emplace_back(value);
    }
    folders.emplace_back("/tmp");
    for (const std::string &folder : folders) {
        if (access(folder.c_str(), W_OK | X_OK) == 0)
            return folder;
    }
    return {};
}

} // namespace

bool folder_has_room(const char *folder, long bytes) {
    std::string path = std::string(folder) + "/nuvra-room.XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return true; // liborc cannot make its file there either, and looks further
    unlink(path.c_str());
    int result = posix_fallocate(fd, 0, bytes);
    if (result == EINVAL || result == EOPNOTSUPP) {
        // A file system that cannot reserve space: written instead.
        std::vector<char> zeros(size_t(bytes), 0);
        result = write(fd, zeros.data(), zeros.size()) == ssize_t(zeros.size()) && fsync(fd) == 0
                     ? 0
                     : ENOSPC;
    }
    close(fd);
    return result == 0;
}

namespace {

// GStreamer's TTML reader is left out of decoding unless asked for (its rank is none unless
// GST_TTML_AUTOPLUG is set), and a film with a TTML track then did not play at all: it is given
// the rank of the other subtitle readers, for both engines.
void let_ttml_be_read() {
    GstPluginFeature *feature =
        gst_registry_find_feature(gst_registry_get(), "ttmlparse", GST_TYPE_ELEMENT_FACTORY);
    if (!feature)
        return;
    if (gst_plugin_feature_get_rank(feature) < GST_RANK_PRIMARY)
        gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY);
    gst_object_unref(feature);
}

} // namespace

void init() {
    // Qt Multimedia may have started GStreamer already (in the window, before the engine).
    if (gst_is_initialized()) {
        let_ttml_be_read();
        return;
    }
    // Without room for its code, liborc runs the plain C versions of its routines instead.
    if (!std::getenv("ORC_CODE")) {
        const std::string folder = orc_code_folder();
        if (!folder.empty() && !folder_has_room(folder.c_str(), orc_code_file_bytes)) {
            qWarning("GStreamer: no room in %s for liborc's compiled code; it runs without",
                     folder.c_str());
            qputenv("ORC_CODE", QByteArray("backup"));
        }
    }
    gst_init(nullptr, nullptr);
    let_ttml_be_read();
}

} // namespace nuvra::gst
