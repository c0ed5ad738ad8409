#!/usr/bin/env bash
# Renders the gapless playback fixtures in tests/data/gapless (the two halves of one tone are in
# tests/data/music/gapless, from make-music-fixtures.sh):
#  - tone_48k.flac: 0.6 s of a 1 kHz tone at 48 kHz, mono: the sound server's stream has to
#    start again for it after a 44.1 kHz file, so it cannot follow one without a stop.
#  - stereo.flac: 0.6 s of a 1 kHz tone at 44.1 kHz in two channels: playbin3 1.22 plays it on
#    after a mono file of the same rate but tells it a second late, so it is opened anew too.
#  - album/01.flac, album/02.flac: see below.
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
mkdir -p gapless
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "sine=frequency=1000:duration=0.6:sample_rate=48000" -c:a flac gapless/tone_48k.flac
ff -f lavfi -i "sine=frequency=1000:duration=0.6:sample_rate=44100" -ac 2 -c:a flac \
    gapless/stereo.flac
# The two halves of one tone (make-music-fixtures.sh), their samples copied, as an album of two
# tagged tracks in a folder of their own: the window title and the media controls follow the
# tags of the track that plays.
mkdir -p gapless/album
ff -i music/gapless/part1.flac -c copy -map_metadata -1 -metadata title="First Half" \
    -metadata artist="Tone Artist" -metadata album="One Tone" gapless/album/01.flac
ff -i music/gapless/part2.flac -c copy -map_metadata -1 -metadata title="Second Half" \
    -metadata artist="Tone Artist" -metadata album="One Tone" gapless/album/02.flac
