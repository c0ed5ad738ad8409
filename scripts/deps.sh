#!/usr/bin/env bash
# Installs the Debian 12 packages the player needs to build, run and be tested, when any is missing.
# Sourced by ./run and ./test.

NUVRA_PACKAGES=(
    cmake g++ make pkg-config clang-format
    qt6-base-dev qt6-multimedia-dev libqt6multimedia6 libqt6multimediawidgets6
    qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-libav gstreamer1.0-alsa gstreamer1.0-pulseaudio
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
    libgl-dev libvulkan-dev libuchardet-dev libass-dev libavcodec-dev fonts-dejavu-core fonts-noto-color-emoji fonts-symbola
    fonts-wqy-microhei fonts-lohit-deva
    dbus playerctl desktop-file-utils appstream locales xvfb xauth pulseaudio pulseaudio-utils
)

nuvra_install_missing() {
    local missing=() package
    for package in "${NUVRA_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}
