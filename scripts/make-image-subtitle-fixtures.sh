#!/usr/bin/env bash
# Renders the image subtitle test films in tests/data, made to break a renderer where it breaks
# first: colours that are neither grey nor primary (a wrong YCbCr matrix, swapped chroma or
# swapped red and blue show), a half-transparent box (alpha blended twice or not at all shows), a
# picture replaced by the next without a clear between, two objects in one display set, and a
# DVD-sized canvas on an anamorphic PAL film (displayed at 1024x576), so that the canvas has to be
# mapped onto the displayed picture, not onto the coded frame.
#   image_subs.sup      a PGS stream written here (ffmpeg cannot encode PGS), canvas 720x576:
#                         0.5-1.5 s  an orange box 300x60 at (210,470) with a 4 px dark blue border,
#                                    and a white box 100x40 at (60,60), half transparent
#                         1.5-2.5 s  a green box 200x50 at (260,480) (the display set replaces the
#                                    first one, no clear between)
#                         2.5 s      cleared
#   image_subs_pgs.mkv  720x576 film with SAR 64:45, dark slate (0x203040), 4 s, a tone; the PGS
#                       stream is its only subtitle track (eng)
#   image_subs_vobsub.mkv  the same film; the PGS stream made a VobSub track (-c:s dvdsub, its
#                       palette holding the box colours, each picture ending where the next
#                       starts), first, then a SubRip track (eng)
# The tests compare the drawn colours with ffmpeg's own render of the same frames:
#   ffmpeg -ss 1.0 -i image_subs_pgs.mkv -filter_complex '[0:v][0:s]overlay' -frames:v 1 ref.png
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

python3 - image_subs.sup <<'PY'
import struct, sys
W, H = 720, 576
def ycbcr(r, g, b):
    # BT.601, limited range: what a PGS decoder takes for a canvas of 576 lines or fewer.
    y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255
    cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255
    cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255
    return round(y), round(cb), round(cr)
def seg(pts, kind, data):
    return b'PG' + struct.pack('>IIBH', pts, 0, kind, len(data)) + data
def pcs(number, state, objects):
    d = struct.pack('>HHBHBBBB', W, H, 0x10, number, state, 0, 0, len(objects))
    for oid, wid, x, y in objects:
        d += struct.pack('>HBBHH', oid, wid, 0, x, y)
    return d
def wds(windows):
    d = struct.pack('>B', len(windows))
    for wid, x, y, w, h in windows:
        d += struct.pack('>BHHHH', wid, x, y, w, h)
    return d
def pds(entries):
    d = struct.pack('>BB', 0, 0)
    for index, rgb, alpha in entries:
        y, cb, cr = ycbcr(*rgb)
        d += struct.pack('>BBBBB', index, y, cr, cb, alpha)
    return d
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
def ods(oid, w, h, fill, border=None, edge=4):
    rle = b''
    for y in range(h):
        row = []
        for x in range(w):
            inside = edge <= x < w - edge and edge <= y < h - edge
            row.append(fill if inside or border is None else border)
        rle += rle_line(row)
    body = struct.pack('>HH', w, h) + rle
    return struct.pack('>HBB', oid, 0, 0xC0) + struct.pack('>I', len(body))[1:] + body
ORANGE, BLUE, WHITE, GREEN = (230, 110, 20), (20, 30, 120), (255, 255, 255), (40, 200, 60)
t = lambda seconds: int(seconds * 90000)
# An empty display set at 0 s, as Blu-ray streams start (and ffmpeg then keeps the times as given:
# it moves an input's first timestamp to 0).
out = seg(0, 0x16, pcs(0, 0x80, [])) + seg(0, 0x17, wds([])) + seg(0, 0x80, b'')
out += seg(t(0.5), 0x16, pcs(1, 0x80, [(0, 0, 210, 470), (1, 1, 60, 60)]))
out += seg(t(0.5), 0x17, wds([(0, 210, 470, 300, 60), (1, 60, 60, 100, 40)]))
out += seg(t(0.5), 0x14, pds([(1, ORANGE, 255), (2, BLUE, 255), (3, WHITE, 128)]))
out += seg(t(0.5), 0x15, ods(0, 300, 60, 1, 2)) + seg(t(0.5), 0x15, ods(1, 100, 40, 3))
out += seg(t(0.5), 0x80, b'')
out += seg(t(1.5), 0x16, pcs(2, 0x80, [(0, 0, 260, 480)]))
out += seg(t(1.5), 0x17, wds([(0, 260, 480, 200, 50)]))
out += seg(t(1.5), 0x14, pds([(1, GREEN, 255)]))
out += seg(t(1.5), 0x15, ods(0, 200, 50, 1)) + seg(t(1.5), 0x80, b'')
out += seg(t(2.5), 0x16, pcs(3, 0x00, [])) + seg(t(2.5), 0x17, wds([(0, 260, 480, 200, 50)]))
out += seg(t(2.5), 0x80, b'')
open(sys.argv[1], 'wb').write(out)
PY

printf '1\n00:00:00,500 --> 00:00:03,000\nHello\n' >"$work/hello.srt"
film=(-f lavfi -i "color=c=0x203040:size=720x576:rate=25:duration=4" -f lavfi
      -i "sine=frequency=440:duration=4")
encode=(-c:v libvpx -crf 4 -b:v 1M -vf setsar=64/45 -c:a libopus -b:a 16k -ac 1)
# The DVD palette: the colours of the boxes first (dvdsub picks the nearest entry for each).
palette="e66e14,141e78,ffffff,28c83c,000000,808080,ff0000,00ff00,0000ff,ffff00,ff00ff,00ffff,404040,c0c0c0,800000,008000"

ff "${film[@]}" -i image_subs.sup -map 0:v -map 1:a -map 2 "${encode[@]}" -c:s copy \
    -metadata:s:s:0 language=eng image_subs_pgs.mkv
ff "${film[@]}" -fix_sub_duration -i image_subs.sup -i "$work/hello.srt" -map 0:v -map 1:a -map 2 -map 3 \
    "${encode[@]}" -c:s:0 dvdsub -palette "$palette" -c:s:1 srt -metadata:s:s:0 language=eng \
    -metadata:s:s:1 language=eng image_subs_vobsub.mkv

ls -l image_subs.sup image_subs_pgs.mkv image_subs_vobsub.mkv
