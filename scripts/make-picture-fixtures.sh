#!/usr/bin/env bash
# Renders the picture test films in tests/data/picture, each two seconds at 5 frames a second:
# - bars_*.mkv: four colour bars, red, green, blue, white, left to right (each a quarter of the
#   width), encoded from RGB with the matrix and range named, tagged or not:
#     bars_709_sd.mkv            640x360, BT.709 limited, tagged (the tag wins over the size)
#     bars_601_full_hd.mkv       1280x720, BT.601 full range, tagged (tag and range win)
#     bars_untagged_hd.mkv       1280x544, BT.709 limited, untagged: HD by its width (a 2.35:1
#                                720p crop), which a rule on the height alone takes for SD
#     bars_untagged_sd.mkv       1024x576, BT.601 limited, untagged: the tallest SD frame
# - pal_anamorphic.mkv: 720x576 with 64:45 pixels (16:9), a circle that is round only when the
#   pixel shape is kept, drawn squeezed from a 1024x576 picture;
# - rotated.mp4: a 320x180 frame with an arrow pointing to its right edge, stored with a
#   rotation of 90 degrees in its metadata (ffprobe's rotation=90: a display matrix turning it a
#   quarter anticlockwise, GStreamer's image-orientation rotate-270): upright it is 180x320 with
#   the arrow pointing up, as mpv shows it.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/picture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bars() { # width height matrix range tagged output
    local w=$1 h=$2 matrix=$3 range=$4 tagged=$5 out=$6 q=$(($1 / 4))
    local tags=()
    if [ "$tagged" = yes ]; then
        local space=$matrix
        [ "$matrix" = bt601 ] && space=smpte170m
        tags=(-colorspace "$space" -color_range "$range")
        [ "$matrix" = bt709 ] && tags+=(-color_primaries bt709 -color_trc bt709)
    fi
    local scale_range=tv
    [ "$range" = pc ] && scale_range=full
    ffmpeg -v error -y \
        -f lavfi -i "color=c=0xFF0000:s=${q}x${h}:r=5:d=2" -f lavfi -i "color=c=0x00FF00:s=${q}x${h}:r=5:d=2" \
        -f lavfi -i "color=c=0x0000FF:s=${q}x${h}:r=5:d=2" -f lavfi -i "color=c=0xFFFFFF:s=${q}x${h}:r=5:d=2" \
        -filter_complex "[0][1][2][3]hstack=4,scale=out_color_matrix=${matrix}:out_range=${scale_range},format=yuv420p" \
        -c:v libx264 -preset veryslow -qp 0 -g 10 "${tags[@]}" "$out"
}

bars 640 360 bt709 tv yes bars_709_sd.mkv
bars 1280 720 bt601 pc yes bars_601_full_hd.mkv
bars 1280 544 bt709 tv no bars_untagged_hd.mkv
bars 1024 576 bt601 tv no bars_untagged_sd.mkv

ffmpeg -v error -y -f lavfi -i "color=c=0x204060:s=1024x576:r=5:d=2" \
    -vf "geq=lum='if(lt(hypot(X-512,Y-288),200),235,if(lt(abs(X-512),4)+lt(abs(Y-288),4),200,p(X,Y)))':cb='p(X,Y)':cr='p(X,Y)',scale=720:576,setsar=64/45,format=yuv420p" \
    -c:v libx264 -preset veryslow -crf 30 -g 10 pal_anamorphic.mkv

# The arrow: a shaft along the middle and a head at the right edge.
ffmpeg -v error -y -f lavfi -i "color=c=0x000000:s=320x180:r=5:d=2" \
    -vf "geq=lum='if(lt(abs(Y-90),10)*lt(X,250)+lt(abs(Y-90),320-X)*gte(X,250)*lt(X,315),235,16)':cb=128:cr=128,format=yuv420p" \
    -c:v libx264 -preset veryslow -crf 30 -g 10 "$work/unrotated.mp4"
# ffmpeg 5.1 writes the display matrix from the rotate tag only when it copies the stream.
ffmpeg -v error -y -i "$work/unrotated.mp4" -c copy -metadata:s:v:0 rotate=90 rotated.mp4
