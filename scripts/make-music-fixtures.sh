#!/usr/bin/env bash
# Renders the music and picture fixtures in tests/data/music:
#  - tagged.flac, tagged.mp3, tagged.m4a, tagged.ogg: 1.5 s of a 440 Hz tone, each with a
#    16x16 solid-colour front cover embedded the way its format carries it (FLAC PICTURE block,
#    ID3v2 APIC, MP4 covr, Vorbis comment METADATA_BLOCK_PICTURE) and title, artist and album
#    tags. The FLAC file carries a back cover (black) before its front cover, and the MP3 file's
#    title is not ASCII, so that the first picture and Latin-1 are never taken for the answer.
#    Colours: FLAC #d02030, MP3 #20c040, M4A #2040d0, Ogg #e0c020.
#  - beside/untagged.ogg with beside/cover.jpg (#c020c0) and beside/front.png (#000000): no tags
#    and no embedded picture, so the picture beside the file (cover before front) and the file
#    name must be used.
#  - gapless/part1.flac, gapless/part2.flac: one continuous 1 kHz tone at 44.1 kHz cut in two at
#    sample 52 931 (1.2002 s, not at a zero crossing), so that any silence or lost samples at the
#    change of file show as a break in the tone.
#  - replaygain.ogg: 6 s of a 440 Hz tone whose ReplayGain tag asks for 12 dB less (a track
#    gain of -12.00 dB, as a loud track would carry), for "Level volume".
#  - film_4x3.mkv: 2 s of 160x120 (4:3, square pixels) grey #808080.
#  - grey.mkv: 2 s of 64x48 solid #606060, for the picture adjustments.
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
mkdir -p music/beside music/gapless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

cover() { ff -f lavfi -i "color=c=$1:size=16x16:duration=1" -frames:v 1 "$2"; }
cover 0xd02030 "$work/flac.png"
cover 0x000000 "$work/back.png"
cover 0x20c040 "$work/mp3.png"
cover 0x2040d0 "$work/m4a.png"
cover 0xe0c020 "$work/ogg.png"
cover 0xc020c0 music/beside/cover.jpg
cover 0x000000 music/beside/front.png

tone=(-f lavfi -i "sine=frequency=440:duration=1.5:sample_rate=44100")
tags() { echo -metadata "title=$1" -metadata "artist=$2" -metadata "album=$3"; }

# FLAC: a back cover first, then the front cover.
ff "${tone[@]}" -i "$work/back.png" -i "$work/flac.png" -map 0 -map 1 -map 2 -c:a flac \
    -c:v png -disposition:v:0 attached_pic -disposition:v:1 attached_pic \
    -metadata:s:v:0 comment="Cover (back)" -metadata:s:v:1 comment="Cover (front)" \
    -metadata title="Red Song" -metadata artist="Flac Artist" -metadata album="Flac Album" \
    music/tagged.flac

ff "${tone[@]}" -i "$work/mp3.png" -map 0 -map 1 -c:a libmp3lame -b:a 32k -c:v png \
    -disposition:v attached_pic -id3v2_version 3 -metadata:s:v comment="Cover (front)" \
    -metadata title="Grüne Lieder" -metadata artist="Mp3 Artist" -metadata album="Mp3 Album" \
    music/tagged.mp3

ff "${tone[@]}" -i "$work/m4a.png" -map 0 -map 1 -c:a aac -b:a 32k -c:v png \
    -disposition:v attached_pic \
    -metadata title="Blue Song" -metadata artist="M4a Artist" -metadata album="M4a Album" \
    music/tagged.m4a

# Vorbis comments carry the picture as a base64 FLAC picture block.
python3 - "$work/ogg.png" "$work/block.txt" <<'PY'
import base64, struct, sys
data = open(sys.argv[1], 'rb').read()
mime = b'image/png'
block = struct.pack('>I', 3) + struct.pack('>I', len(mime)) + mime + struct.pack('>I', 0)
block += struct.pack('>IIII', 16, 16, 24, 0) + struct.pack('>I', len(data)) + data
open(sys.argv[2], 'w').write(base64.b64encode(block).decode())
PY
ff "${tone[@]}" -c:a libvorbis -q:a 0 -metadata title="Yellow Song" -metadata artist="Ogg Artist" \
    -metadata album="Ogg Album" -metadata "METADATA_BLOCK_PICTURE=$(cat "$work/block.txt")" \
    music/tagged.ogg

ff "${tone[@]}" -c:a libvorbis -q:a 0 -map_metadata -1 music/beside/untagged.ogg

ff -f lavfi -i "sine=frequency=440:duration=6:sample_rate=44100" -c:a libvorbis -q:a 0 \
    -metadata REPLAYGAIN_TRACK_GAIN="-12.00 dB" \
    -metadata REPLAYGAIN_TRACK_PEAK="0.125" music/replaygain.ogg

ff -f lavfi -i "sine=frequency=1000:duration=2.4:sample_rate=44100" -c:a pcm_s16le "$work/tone.wav"
ff -i "$work/tone.wav" -af "atrim=end_sample=52931" -c:a flac music/gapless/part1.flac
ff -i "$work/tone.wav" -af "atrim=start_sample=52931" -c:a flac music/gapless/part2.flac

ff -f lavfi -i "color=c=0x808080:size=160x120:rate=10:duration=2" -c:v libvpx -b:v 20k \
    -pix_fmt yuv420p music/film_4x3.mkv
ff -f lavfi -i "color=c=0x606060:size=64x48:rate=10:duration=2" -c:v libvpx -b:v 20k \
    -pix_fmt yuv420p music/grey.mkv
