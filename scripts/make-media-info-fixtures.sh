#!/usr/bin/env bash
# Renders tests/data/media_info.mp4 for the media-information box: 61.5 s (past a minute, so the
# duration reads in minutes and seconds, 01:01), H.264 at 48 x 32 and 30000/1001 frames a second
# (the NTSC rate, not a whole number), mono AAC at 8 kHz, and the title, artist and album tags.
# Nearly still pictures and a quiet tone keep it small.
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0x304050:size=48x32:rate=30000/1001:duration=61.5" \
    -f lavfi -i "sine=frequency=330:sample_rate=8000:duration=61.5" \
    -c:v libx264 -preset veryslow -crf 51 -g 1900 -pix_fmt yuv420p \
    -c:a aac -b:a 6k -ac 1 \
    -metadata title="Night Train" -metadata artist="Nuvra Tests" -metadata album="Fixtures" \
    -movflags +faststart media_info.mp4
