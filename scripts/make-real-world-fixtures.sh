#!/usr/bin/env bash
# Renders the damaged and awkward files of tests/data/real_world, each the case that breaks first:
#   cut_half.mkv     a 4 s Matroska film with sound (VP8, Opus) cut at half its bytes, as an
#                    interrupted download leaves it: no cues, no end
#   cut_box.mp4      a 4 s MP4 film with sound (H.264, AAC), index first, whose last box, the media
#                    data in a 64-bit box, is cut at half
#   cut_data.mp4     the same film with its index behind the media data (a recorder's file), cut
#                    in the data: nothing of it can be played
#   cut_index.m4b    a 6 s audiobook (AAC, index first) cut at 40 % of its bytes, after its index
#   index_only.m4a   a 4 s M4A cut right after its index: nothing in it decodes
#   steps.mp4        a 3 s film with sound at 25 frames a second (H.264 with a key frame every
#                    second, AAC), for frame steps
# The lengths the engines must play of the cut files are printed by ffprobe's decode at the end.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/real_world"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
cut_at() { head -c "$2" "$1" >"$3"; }

ff -f lavfi -i "testsrc=size=64x48:rate=10:duration=4" -f lavfi -i "sine=frequency=440:duration=4" \
    -c:v libvpx -b:v 40k -g 10 -c:a libopus -b:a 16k -ac 1 "$work/whole.mkv"
cut_at "$work/whole.mkv" $(($(stat -c %s "$work/whole.mkv") / 2)) cut_half.mkv

ff -f lavfi -i "testsrc=size=64x48:rate=10:duration=4" -f lavfi -i "sine=frequency=440:duration=4" \
    -c:v libx264 -b:v 40k -g 10 -bf 0 -c:a aac -b:a 16k -ac 1 -movflags +faststart "$work/whole.mp4"
# ffmpeg writes an 8-byte "free" box before the media data to grow it into a 64-bit box when the
# data passes 4 GiB: here it is grown at any size, the box's offsets unchanged.
python3 - "$work/whole.mp4" "$work/wide.mp4" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
pos = 0
while pos < len(data):
    size, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'mdat':
        break
    last, pos = pos, pos + size
assert kind == b'mdat' and data[last + 4:last + 8] == b'free' and pos - last == 8, "no free box"
data[last:pos + 8] = struct.pack('>I4sQ', 1, b'mdat', size + 8)
open(sys.argv[2], 'wb').write(data)
PY
cut_at "$work/wide.mp4" $(($(stat -c %s "$work/wide.mp4") / 2)) cut_box.mp4
# The same film with its index behind the 64-bit media data, as a recorder writes it, cut in the
# data: the index never came.
ff -i "$work/whole.mp4" -c copy "$work/tail.mp4"
python3 - "$work/tail.mp4" "$work/tail_wide.mp4" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
pos = 0
while pos < len(data):
    size, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'mdat':
        break
    last, pos = pos, pos + size
assert data[last + 4:last + 8] == b'free' and pos - last == 8, "no free box"
data[last:pos + 8] = struct.pack('>I4sQ', 1, b'mdat', size + 8)
assert data.find(b'moov') > pos, "the index is not behind the data"
open(sys.argv[2], 'wb').write(data)
PY
cut_at "$work/tail_wide.mp4" $(($(stat -c %s "$work/tail_wide.mp4") / 2)) cut_data.mp4

ff -f lavfi -i "sine=frequency=330:duration=6" -c:a aac -b:a 32k -ac 1 -movflags +faststart \
    -metadata title="Cut audiobook" -f ipod "$work/book.m4b"
cut_at "$work/book.m4b" $(($(stat -c %s "$work/book.m4b") * 4 / 10)) cut_index.m4b

ff -f lavfi -i "sine=frequency=550:duration=4" -c:a aac -b:a 32k -ac 1 -movflags +faststart \
    "$work/tune.m4a"
index_end=$(python3 - "$work/tune.m4a" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
while pos < len(data):
    size, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'mdat':
        print(pos + 8)
        break
    pos += size
PY
)
cut_at "$work/tune.m4a" "$index_end" index_only.m4a

ff -f lavfi -i "testsrc=size=64x48:rate=25:duration=3" -f lavfi -i "sine=frequency=440:duration=3" \
    -c:v libx264 -b:v 60k -g 25 -bf 0 -c:a aac -b:a 16k -ac 1 -movflags +faststart steps.mp4

ls -l
for file in cut_half.mkv cut_box.mp4 cut_data.mp4 cut_index.m4b index_only.m4a; do
    # The time of the last sound decoded, in seconds (ffmpeg reads what it can and stops).
    end=$(ffprobe -v quiet -select_streams a -show_entries packet=pts_time,duration_time \
        -of csv=p=0 "$file" | awk -F, 'END { if (NR) printf "%.3f", $1 + $2; else print "none" }' \
        || true)
    echo "$file: sound decodes to $end s"
done
