#include "platform/display_keep_awake.h"

#include <windows.h>

namespace nuvra {
namespace {

constexpr EXECUTION_STATE continuous = 0x80000000;       // ES_CONTINUOUS
constexpr EXECUTION_STATE display_required = 0x00000002; // ES_DISPLAY_REQUIRED

class WindowsDisplayKeepAwake final : public DisplayKeepAwake {
public:
    // The call's result is not examined: there is nothing useful to do when it fails.
    void request() override { SetThreadExecutionState(continuous | display_required); }
    void release() override { SetThreadExecutionState(continuous); }
};

} // namespace

std::unique_ptr<DisplayKeepAwake> create_display_keep_awake() {
    return std::make_unique<WindowsDisplayKeepAwake>();
}

} // namespace nuvra
