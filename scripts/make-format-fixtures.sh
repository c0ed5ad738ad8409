#!/usr/bin/env bash
# Renders the real-world format fixtures in tests/data/formats:
# - ima_adpcm.wav, ms_adpcm.wav: 4 s of a 440 Hz tone at 8 kHz, mono, in IMA (DVI) and Microsoft
#   ADPCM. Mono is the hard case: GStreamer 1.22's RIFF reader takes the samples of a mono block
#   for half what they are, so it gives the file half its duration and stamps every block twice
#   as early.
# - junk_before.mp3: 100 kB of noise (the same every run) before a 3 s MP3 (a 660 Hz tone, 32
#   kbit/s mono), as an interrupted download resumed into the wrong place leaves it.
# - stream_64k.mka: 10 s of noise in 64 kbit/s Opus, for a stream that trickles at 4 kB/s (half
#   what it needs to play on).
set -euo pipefail
mkdir -p "$(dirname "$0")/../tests/data/formats"
cd "$(dirname "$0")/../tests/data/formats"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y -bitexact "$@"; }

tone=(-f lavfi -i "sine=frequency=440:duration=4:sample_rate=8000")
ff "${tone[@]}" -ac 1 -c:a adpcm_ima_wav ima_adpcm.wav
ff "${tone[@]}" -ac 1 -c:a adpcm_ms ms_adpcm.wav

ff -f lavfi -i "sine=frequency=660:duration=3" -ac 1 -c:a libmp3lame -b:a 32k "$work/tone.mp3"
python3 - "$work/tone.mp3" junk_before.mp3 <<'PY'
import random, sys
noise = random.Random(29).randbytes(100 * 1024)
open(sys.argv[2], 'wb').write(noise + open(sys.argv[1], 'rb').read())
PY

ff -f lavfi -i "anoisesrc=duration=10:sample_rate=48000:amplitude=0.3:seed=7" -ac 1 -c:a libopus \
    -b:a 64k -vbr off stream_64k.mka

ls -l ima_adpcm.wav ms_adpcm.wav junk_before.mp3 stream_64k.mka
# The reference lengths the tests check, from FFmpeg's own reader.
for file in ima_adpcm.wav ms_adpcm.wav; do
    echo "$file: $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file") s"
done
