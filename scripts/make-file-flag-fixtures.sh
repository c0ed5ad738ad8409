#!/usr/bin/env bash
# Renders the test films whose tracks, flags and pictures the engines must take as the file means
# them, in tests/data:
#   pgs.sup             a PGS stream written here (ffmpeg cannot encode PGS): a white box with a
#                       black border at the bottom of a 320x180 picture from 0.5 s to 3.5 s
#   image_pgs_only.mkv  320x180 film with a tone, the PGS stream its only subtitle track (eng)
#   image_vobsub_first.mkv  the same box made a VobSub track (-c:s dvdsub), first, then a SubRip
#                       track (eng, "Hello" 0.5-3.0 s)
#   text_tracks.mkv     SubRip (eng), ASS (fra), WebVTT (deu) tracks, each "Hello" 0.5-3.0 s
#   text_tracks.mp4     mov_text (eng) and TTML (fra) tracks (ffmpeg 5.1 writes no WebVTT in MP4)
#   chapters.mp4        6 s in three chapters ("Opening" 0 s, "Middle" 2 s, "Ending" 4 s), written
#                       by ffmpeg both as a Nero chapter list (chpl) and a QuickTime chapter track
#   flags_default.mkv   audio fra, eng (default); subtitles spa, eng (default); nothing else flagged
#   flags_forced.mkv    audio eng; subtitles spa (forced), eng (forced), none flagged default
#   flags_forced_other.mkv  audio eng; one subtitle track, spa (forced)
#   interlaced.mkv      320x240 H.264 coded interlaced (+ildct+ilme, top field first): a white bar
#                       40 px wide that moves 16 px a field, so a frame woven from its two fields
#                       combs on both edges of the bar
#   tone_1k.ogg         6 s of a 1 kHz sine (Opus, mono), for the pitch at other speeds
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

python3 - pgs.sup <<'PY'
import struct, sys
W, H = 320, 180
OW, OH, OX, OY = 120, 30, 100, 130
def seg(pts, kind, data):
    return b'PG' + struct.pack('>IIBH', pts, 0, kind, len(data)) + data
def pcs(number, state, objects):
    d = struct.pack('>HHBHBBBB', W, H, 0x10, number, state, 0, 0, len(objects))
    for oid, x, y in objects:
        d += struct.pack('>HBBHH', oid, 0, 0, x, y)
    return d
def wds():
    return struct.pack('>BBHHHH', 1, 0, OX, OY, OW, OH)
def pds():
    # entries: id, Y, Cr, Cb, alpha
    return struct.pack('>BB', 0, 0) + struct.pack('>BBBBB', 1, 235, 128, 128, 255) + \
        struct.pack('>BBBBB', 2, 16, 128, 128, 255)
def rle_line(colours):
    out, i = b'', 0
    while i < len(colours):
        c, n = colours[i], 1
        while i + n < len(colours) and colours[i + n] == c and n < 16383:
            n += 1
        if c == 0:
            out += bytes([0, n]) if n < 64 else bytes([0, 0x40 | (n >> 8), n & 0xFF])
        elif n < 3:
            out += bytes([c]) * n
        elif n < 64:
            out += bytes([0, 0x80 | n, c])
        else:
            out += bytes([0, 0xC0 | (n >> 8), n & 0xFF, c])
        i += n
    return out + b'\x00\x00'
def ods():
    rle = b''
    for y in range(OH):
        edge = y < 3 or y >= OH - 3
        rle += rle_line([2 if edge or x < 3 or x >= OW - 3 else 1 for x in range(OW)])
    body = struct.pack('>HH', OW, OH) + rle
    return struct.pack('>HBB', 0, 0, 0xC0) + struct.pack('>I', len(body))[1:] + body
start, end = 45000, 315000  # 0.5 s and 3.5 s at 90 kHz
out = seg(start, 0x16, pcs(0, 0x80, [(0, OX, OY)])) + seg(start, 0x17, wds()) + \
    seg(start, 0x14, pds()) + seg(start, 0x15, ods()) + seg(start, 0x80, b'')
out += seg(end, 0x16, pcs(1, 0x00, [])) + seg(end, 0x17, wds()) + seg(end, 0x80, b'')
open(sys.argv[1], 'wb').write(out)
PY

printf '1\n00:00:00,500 --> 00:00:03,000\nHello\n' >"$work/hello.srt"
printf 'WEBVTT\n\n00:00:00.500 --> 00:00:03.000\nHello\n' >"$work/hello.vtt"
ff -i "$work/hello.srt" "$work/hello.ass"

film=(-f lavfi -i "color=c=0x203040:size=320x180:rate=25:duration=4")
small=(-f lavfi -i "color=c=0x203040:size=64x48:rate=10:duration=4")
tone() { echo -f lavfi -i "sine=frequency=$1:duration=4"; }

ff "${film[@]}" $(tone 440) -i pgs.sup -map 0:v -map 1:a -map 2 -c:v libvpx -b:v 30k -c:a libopus \
    -b:a 16k -ac 1 -c:s copy -metadata:s:s:0 language=eng image_pgs_only.mkv
ff "${film[@]}" $(tone 440) -i pgs.sup -i "$work/hello.srt" -map 0:v -map 1:a -map 2 -map 3 \
    -c:v libvpx -b:v 30k -c:a libopus -b:a 16k -ac 1 -c:s:0 dvdsub -c:s:1 srt \
    -metadata:s:s:0 language=eng -metadata:s:s:1 language=eng image_vobsub_first.mkv

ff "${small[@]}" -i "$work/hello.srt" -i "$work/hello.ass" -i "$work/hello.vtt" -map 0:v -map 1 \
    -map 2 -map 3 -c:v libvpx -b:v 20k -c:s:0 srt -c:s:1 ass -c:s:2 webvtt \
    -metadata:s:s:0 language=eng -metadata:s:s:1 language=fra -metadata:s:s:2 language=deu \
    text_tracks.mkv
ff "${small[@]}" -i "$work/hello.srt" -i "$work/hello.srt" -map 0:v -map 1 -map 2 -c:v libx264 \
    -b:v 20k -c:s:0 mov_text -c:s:1 ttml -metadata:s:s:0 language=eng -metadata:s:s:1 language=fra \
    text_tracks.mp4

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
ff -f lavfi -i "color=c=0x304020:size=64x48:rate=10:duration=6" -i "$work/chapters.txt" -map 0:v \
    -map_chapters 1 -c:v libx264 -b:v 20k chapters.mp4

# Dispositions are written as given: every track not named gets none.
ff "${small[@]}" $(tone 440) $(tone 880) -i "$work/hello.srt" -i "$work/hello.srt" -map 0:v \
    -map 1:a -map 2:a -map 3 -map 4 -c:v libvpx -b:v 20k -c:a libopus -b:a 16k -ac 1 -c:s srt \
    -metadata:s:a:0 language=fra -metadata:s:a:1 language=eng -metadata:s:s:0 language=spa \
    -metadata:s:s:1 language=eng -disposition:v:0 default -disposition:a:0 0 \
    -disposition:a:1 default -disposition:s:0 0 -disposition:s:1 default flags_default.mkv
ff "${small[@]}" $(tone 440) -i "$work/hello.srt" -i "$work/hello.srt" -map 0:v -map 1:a -map 2 \
    -map 3 -c:v libvpx -b:v 20k -c:a libopus -b:a 16k -ac 1 -c:s srt -metadata:s:a:0 language=eng \
    -metadata:s:s:0 language=spa -metadata:s:s:1 language=eng -disposition:a:0 default \
    -disposition:s:0 forced -disposition:s:1 forced flags_forced.mkv
ff "${small[@]}" $(tone 440) -i "$work/hello.srt" -map 0:v -map 1:a -map 2 -c:v libvpx -b:v 20k \
    -c:a libopus -b:a 16k -ac 1 -c:s srt -metadata:s:a:0 language=eng -metadata:s:s:0 language=spa \
    -disposition:a:0 default -disposition:s:0 forced flags_forced_other.mkv

ff -f lavfi -i "color=c=black:size=320x240:rate=50:duration=2" \
    -f lavfi -i "color=c=white:size=40x240:rate=50" -filter_complex \
    "[0][1]overlay=x='mod(n*16,280)':y=0:shortest=1,interlace=scan=tff:lowpass=0,format=yuv420p" \
    -c:v libx264 -preset veryfast -crf 18 -flags +ildct+ilme -x264-params tff=1 interlaced.mkv

ff -f lavfi -i "sine=frequency=1000:duration=6" -c:a libopus -b:a 24k -ac 1 tone_1k.ogg

ls -l pgs.sup image_pgs_only.mkv image_vobsub_first.mkv text_tracks.mkv text_tracks.mp4 \
    chapters.mp4 flags_default.mkv flags_forced.mkv flags_forced_other.mkv interlaced.mkv tone_1k.ogg
