#pragma once

#include <memory>

namespace nuvra {

// The operating system's "keep the display on" request, one backend per platform.
class DisplayKeepAwake {
public:
    virtual ~DisplayKeepAwake() = default;
    // Asks the system to keep the display awake until release() is called.
    virtual void request() = 0;
    // Withdraws the request made by request().
    virtual void release() = 0;
};

// The backend of the platform this program was built for, or none where the platform has no
// such request.
std::unique_ptr<DisplayKeepAwake> create_display_keep_awake();

} // namespace nuvra
