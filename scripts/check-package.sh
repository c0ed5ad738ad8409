#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user meets it:
#   1. builds the player in Release (build/package) and the package with `cpack -G DEB`;
#   2. checks the package's control fields and file list, and runs lintian (no errors allowed);
#   3. makes a fresh minimal Debian 12 root from Debian's archive (mmdebstrap, kept nowhere),
#      installs the package there with `apt-get install ./...deb` (Depends only, no Recommends,
#      so the Depends alone must be enough to play), starts the installed player under Xvfb on a
#      bundled clip, checks over its desktop media controls (MPRIS, on a private session bus) that
#      it plays, asks it to quit the same way and expects exit code 0.
# Needs root (for the Debian root) and network access to Debian's archive (mmdebstrap's default
# mirror, with the updates and security suites it adds for a stable release).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
nuvra_install_missing dpkg-dev lintian mmdebstrap

total_start=$SECONDS
step_start=$SECONDS
step() {
    if [ -n "${step_name:-}" ]; then
        echo "== $step_name: $((SECONDS - step_start)) s"
    fi
    step_name=$1
    step_start=$SECONDS
    [ -z "$step_name" ] || echo "== $step_name"
}
fail() {
    echo "check-package: $*" >&2
    exit 1
}

build=build/package
version=$(sed -n 's/^project(NuvraMediaPlayer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
deb=$build/nuvra-media-player_${version}_amd64.deb

step "Building the package"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || fail "cpack made no $deb"
ls -l "$deb"

step "Checking the control fields and the file list"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = nuvra-media-player ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description"
depends=$(field Depends)
# From dpkg-shlibdeps (the libraries the program links) and the run-time plugins named by hand.
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6multimedia6 \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav qt6-translations-l10n; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
recommends=$(field Recommends)
for package in fonts-wqy-microhei fonts-lohit-deva; do
    [[ "$recommends" == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done

files=$(dpkg-deb -c "$deb" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }')
expect_file() { grep -qxF -- "$1" <<<"$files" || fail "the package lacks $1"; }
expect_file "./usr/bin/nuvra-media-player -> ../lib/nuvra-media-player/nuvra-media-player"
expect_file ./usr/lib/nuvra-media-player/nuvra-media-player
for language in en ar it de zh fa fr es ru ja ko pt tr hi; do
    expect_file "./usr/lib/nuvra-media-player/languages/$language.json"
done
expect_file ./usr/lib/nuvra-media-player/images/play.png
expect_file ./usr/lib/nuvra-media-player/icon.png
expect_file ./usr/lib/nuvra-media-player/icon.ico
expect_file ./usr/share/applications/org.nuvra.MediaPlayer.desktop
expect_file ./usr/share/metainfo/org.nuvra.MediaPlayer.metainfo.xml
expect_file ./usr/share/icons/hicolor/scalable/apps/org.nuvra.MediaPlayer.svg
expect_file ./usr/share/icons/hicolor/256x256/apps/org.nuvra.MediaPlayer.png
expect_file ./usr/share/doc/nuvra-media-player/copyright
expect_file ./usr/share/doc/nuvra-media-player/changelog.gz
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/org.nuvra.MediaPlayer.metainfo.xml |
    grep -qF "<release version=\"$version\"" || fail "the metainfo's release is not $version"

step "lintian"
lintian --fail-on error "$deb"

step "Installing and playing in a fresh Debian 12 root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/nuvra-media-player.deb"
cp tests/data/clip.webm "$work/clip.webm"
cat >"$work/play.sh" <<'EOF'
#!/bin/sh
# Runs inside the Debian root, under Xvfb and a private session bus.
set -u
mpris() {
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.nuvra /org/mpris/MediaPlayer2 "$@"
}
property() {
    mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1" \
        2>/dev/null | sed -n 's/.*variant *[a-z0-9]* *"\{0,1\}\([^"]*\)"\{0,1\}$/\1/p'
}
mkdir -p "$HOME/Documents"
nuvra-media-player /tmp/check/clip.webm >/tmp/check/player.log 2>&1 &
player=$!
status=
for _ in $(seq 1 150); do
    status=$(property PlaybackStatus)
    [ "$status" = Playing ] && break
    sleep 0.2
done
first=$(property Position)
sleep 1.5
second=$(property Position)
echo "status: $status, position: $first then $second microseconds"
mpris org.mpris.MediaPlayer2.Quit >/dev/null
code=124
for _ in $(seq 1 100); do
    if ! kill -0 "$player" 2>/dev/null; then
        wait "$player"
        code=$?
        break
    fi
    sleep 0.2
done
[ "$code" = 124 ] && kill "$player"
echo "exit code: $code"
cat /tmp/check/player.log
[ "$status" = Playing ] && [ -n "$first" ] && [ -n "$second" ] && [ "$second" -gt "$first" ] &&
    [ "$code" = 0 ]
EOF
chmod +x "$work/play.sh"

# Every recommended package must exist in the archive.
recommended=$(tr -d ',' <<<"$recommends" | sed 's/([^)]*)//g')
# The root lives only as long as mmdebstrap runs (target /dev/null); the hooks do the work. It is
# thrown away, so dpkg need not sync, and manuals, translations and documents are left out.
mmdebstrap --variant=minbase --include=xvfb,xauth,dbus-daemon,dbus-bin \
    --aptopt='APT::Install-Recommends "false"' --aptopt='Acquire::Languages "none"' \
    --dpkgopt=force-unsafe-io --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/locale/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
    --customize-hook="mkdir \"\$1/tmp/check\" && cp -r $work/. \"\$1/tmp/check/\"" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/check/nuvra-media-player.deb' \
    --customize-hook="chroot \"\$1\" apt-cache show $recommended >/dev/null" \
    --customize-hook='chroot "$1" env HOME=/tmp/check/home dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" /tmp/check/play.sh' \
    bookworm /dev/null

step ""
echo "== package check passed in $((SECONDS - total_start)) s"
