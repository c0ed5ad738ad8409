#pragma once

#include <QString>

#include <optional>

// How the video picture reaches the screen, chosen once at start: OpenGL where a GPU draws (the
// decoded frame is uploaded and converted by a shader), or the raster path where OpenGL would be
// emulated on the processor (Mesa's llvmpipe, softpipe, swrast) or is absent: there GStreamer
// scales and converts each frame to the widget's device pixels on its own threads and the
// frame is painted in one blit, which costs a fraction of the emulated shader.
namespace nuvra {

enum class VideoPresentation { Raster, OpenGL };

// The environment variable that forces either path: "software" or "gl".
inline constexpr char video_output_variable[] = "NUVRA_VIDEO_OUTPUT";

// True for the names software OpenGL renderers give (GL_RENDERER), and for no name at all.
bool is_software_renderer(const QString &renderer);
// The path the variable's value forces; none for an empty or unknown value.
std::optional<VideoPresentation> forced_video_presentation(const QString &value);
// False when the system has no GPU a driver could draw with: on Linux, no device under
// `devices`/dri (Mesa's and the open drivers' card and render nodes) and no NVIDIA device. Then
// OpenGL can only be emulated, and the renderer need not be asked: making a context to ask it
// starts llvmpipe, whose threads (one a core) and memory (55 MiB here) stay with the process.
// True elsewhere, where only the renderer tells.
bool gpu_device_present(const QString &devices = QStringLiteral("/dev"));
// `forced` is the variable's value (empty or unknown: chosen from `renderer`, the OpenGL
// renderer's name, empty when there is no OpenGL).
VideoPresentation choose_video_presentation(const QString &forced, const QString &renderer);

} // namespace nuvra
