#!/usr/bin/env bash
# Renders the small multi-track test films in tests/data: tracks.mkv (two audio tracks, eng 440 Hz
# and fra 880 Hz, and two SubRip tracks, eng and ara), movtext.mp4 (one mov_text track) and
# image_subtitles.mkv (a forced eng SubRip track and a PGS track). ffmpeg cannot encode image
# subtitles from text, so the PGS track is the second SubRip track with its codec id rewritten
# (same length, zero-padded as Matroska allows); the engine only has to see its type. For the media
# engines: languages.mkv (two audio tracks tagged with two-letter codes, en and fr, with titles),
# cues.mkv (a 6 s film with a SubRip track whose cues run 1.0-2.0 s and 3.0-4.0 s) and
# chapters.mkv (three chapters with titles, at 0, 2 and 4 s).
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/eng.srt" <<'SRT'
1
00:00:00,000 --> 00:00:02,000
English one

2
00:00:02,000 --> 00:00:04,000
English two
SRT
cat >"$work/ara.srt" <<'SRT'
1
00:00:00,000 --> 00:00:02,000
عربي واحد

2
00:00:02,000 --> 00:00:04,000
عربي اثنان
SRT

video=(-f lavfi -i "color=c=0x203040:size=64x48:rate=10:duration=4")
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

ff "${video[@]}" -f lavfi -i "sine=frequency=440:duration=4" -f lavfi -i "sine=frequency=880:duration=4" \
    -i "$work/eng.srt" -i "$work/ara.srt" \
    -map 0:v -map 1:a -map 2:a -map 3 -map 4 -c:v libvpx -b:v 20k -c:a libopus -b:a 16k -ac 1 -c:s srt \
    -metadata:s:a:0 language=eng -metadata:s:a:1 language=fra -metadata:s:a:1 title=Commentaire \
    -metadata:s:s:0 language=eng -metadata:s:s:1 language=ara tracks.mkv

ff "${video[@]}" -f lavfi -i "sine=frequency=440:duration=4" -i "$work/eng.srt" \
    -map 0:v -map 1:a -map 2 -c:v libx264 -b:v 20k -c:a aac -b:a 16k -ac 1 -c:s mov_text \
    -metadata:s:a:0 language=eng -metadata:s:s:0 language=eng movtext.mp4

ff "${video[@]}" -i "$work/eng.srt" -i "$work/ara.srt" -map 0:v -map 1 -map 2 -c:v libvpx -b:v 20k \
    -c:s srt -metadata:s:s:0 language=eng -disposition:s:0 forced -metadata:s:s:1 language=ara \
    "$work/image.mkv"
python3 - "$work/image.mkv" image_subtitles.mkv <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
first = data.find(b'S_TEXT/UTF8')
second = data.find(b'S_TEXT/UTF8', first + 1)
assert first >= 0 and second > first
data[second:second + 11] = b'S_HDMV/PGS\0'
open(sys.argv[2], 'wb').write(data)
PY
ff "${video[@]}" -f lavfi -i "sine=frequency=440:duration=4" -f lavfi -i "sine=frequency=880:duration=4" \
    -map 0:v -map 1:a -map 2:a -c:v libvpx -b:v 20k -c:a libopus -b:a 16k -ac 1 \
    -metadata:s:a:0 language=en -metadata:s:a:0 title=English \
    -metadata:s:a:1 language=fr -metadata:s:a:1 title=Français languages.mkv

cat >"$work/cues.srt" <<'SRT'
1
00:00:01,000 --> 00:00:02,000
First cue

2
00:00:03,000 --> 00:00:04,000
Second <i>cue</i>
SRT
long_video=(-f lavfi -i "color=c=0x304020:size=64x48:rate=10:duration=6")
ff "${long_video[@]}" -i "$work/cues.srt" -map 0:v -map 1 -c:v libvpx -b:v 20k -c:s srt \
    -metadata:s:s:0 language=en cues.mkv

cat >"$work/chapters.txt" <<'META'
;FFMETADATA1
[CHAPTER]
TIMEBASE=1/1000
START=0
END=2000
title=Opening
[CHAPTER]
TIMEBASE=1/1000
START=2000
END=4000
title=Middle
[CHAPTER]
TIMEBASE=1/1000
START=4000
END=6000
title=Ending
META
ff "${long_video[@]}" -i "$work/chapters.txt" -map 0:v -map_chapters 1 -c:v libvpx -b:v 20k \
    chapters.mkv

ls -l tracks.mkv movtext.mp4 image_subtitles.mkv languages.mkv cues.mkv chapters.mkv
