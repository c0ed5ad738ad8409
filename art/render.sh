#!/usr/bin/env bash
# Renders the button images, icon.png and icon.ico from the SVG sources in art/.
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert (Debian: imagemagick).
# Usage: art/render.sh   (works from any folder; rewrites the outputs in place)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=("rsvg-convert (apt-get install librsvg2-bin)")
if command -v convert >/dev/null 2>&1; then
    im=(convert)
elif command -v magick >/dev/null 2>&1; then
    im=(magick)
else
    missing+=("convert (apt-get install imagemagick)")
fi
if ((${#missing[@]})); then
    echo "render.sh: missing required tool(s):" >&2
    printf '  - %s\n' "${missing[@]}" >&2
    exit 1
fi

# Button glyphs: drawn on a 24-unit grid, rendered at 64 px so they stay sharp when
# Qt scales them down to 10-14 px, including on HiDPI screens.
button_size=64
buttons=(play pause stop previous next repeat repeat_active
         volume volume_mute settings fullscreen fullscreen_exit)

mkdir -p "$root/images"
for name in "${buttons[@]}"; do
    rsvg-convert --width "$button_size" --height "$button_size" --format png \
        --output "$root/images/$name.png" "$here/icons/$name.svg"
done

# Drop-down arrows of the combo boxes, compiled into the program: a light one for the dark
# theme and a dark one for the light theme.
mkdir -p "$root/src/resources"
for variant in "light:#e2e8f0" "dark:#2c3e50"; do
    sed "s/#FFFFFF/${variant#*:}/" "$here/icons/chevron_down.svg" \
        | rsvg-convert --width 32 --height 32 --format png \
            --output "$root/src/resources/chevron_down_${variant%%:*}.png"
done

# Application icon: every size rendered straight from the vector source (no
# downscaling blur), then packed into one multi-size .ico.
rsvg-convert --width 256 --height 256 --format png --output "$root/icon.png" "$here/app-icon.svg"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ico_sizes=(16 24 32 48 64 128 256)
ico_inputs=()
for size in "${ico_sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$tmp/app-$size.png" "$here/app-icon.svg"
    ico_inputs+=("$tmp/app-$size.png")
done
# -strip and the fixed date keep the .ico byte-identical from run to run.
"${im[@]}" "${ico_inputs[@]}" -strip +set date:create +set date:modify "$root/icon.ico"

# Desktop icons for the installed program, in the freedesktop hicolor theme's layout (the
# scalable one is art/app-icon.svg itself).
hicolor_sizes=(16 24 32 48 64 128 256 512)
for size in "${hicolor_sizes[@]}"; do
    mkdir -p "$root/data/icons/hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$root/data/icons/hicolor/${size}x${size}/apps/org.nuvra.MediaPlayer.png" \
        "$here/app-icon.svg"
done

echo "Rendered ${#buttons[@]} button images into images/, plus icon.png and icon.ico (${ico_sizes[*]} px)"
echo "and the hicolor desktop icons in data/icons (${hicolor_sizes[*]} px)."
