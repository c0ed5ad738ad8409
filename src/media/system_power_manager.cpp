/*
 * Forwards display wake requests to an owned backend, which may be null; `preventing_sleep` is set
 * after a request and cleared after its release, so a repeated allow_sleep does nothing.
 */
#include "media/system_power_manager.h"

SystemPowerManager::SystemPowerManager() : SystemPowerManager(nuvra::create_display_keep_awake()) {}

SystemPowerManager::SystemPowerManager(std::unique_ptr<nuvra::DisplayKeepAwake> backend)
    : backend_(std::move(backend)) {}

SystemPowerManager::~SystemPowerManager() = default;

void SystemPowerManager::prevent_sleep() {
    if (!backend_)
        return;
    backend_->request();
    preventing_sleep = true;
}

void SystemPowerManager::allow_sleep() {
    if (!backend_ || !preventing_sleep)
        return;
    backend_->release();
    preventing_sleep = false;
}
