#pragma once

#include "platform/display_keep_awake.h"

#include <memory>

// Keeps the display awake while media plays, through the platform's request (none on
// platforms that have no backend, where both calls do nothing).
class SystemPowerManager {
public:
    SystemPowerManager();
    explicit SystemPowerManager(std::unique_ptr<nuvra::DisplayKeepAwake> backend);
    ~SystemPowerManager();

    SystemPowerManager(const SystemPowerManager &) = delete;
    SystemPowerManager &operator=(const SystemPowerManager &) = delete;

    // Makes the request every time it is called, even when one is already active.
    void prevent_sleep();
    // Withdraws the request, only when one made by this object is active.
    void allow_sleep();

    bool preventing_sleep = false;

private:
    std::unique_ptr<nuvra::DisplayKeepAwake> backend_;
};
