#!/usr/bin/env bash
# Renders the bundled demo clip (demo/demo.mp4): eight seconds of moving colour with the player's
# name and a soft chord, small enough to ship. Needs ffmpeg with libx264 and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
light=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "gradients=size=640x360:rate=25:duration=8:speed=0.02:c0=0x1f618d:c1=0x3498db:c2=0x2ecc71:c3=0x1a202c:nb_colors=4:type=radial" \
    -f lavfi -i "sine=frequency=261.63:duration=8" \
    -f lavfi -i "sine=frequency=329.63:duration=8" \
    -f lavfi -i "sine=frequency=392.00:duration=8" \
    -filter_complex "\
[0:v]drawtext=fontfile=${font}:text='Nuvra Media Player':fontcolor=white:fontsize=44:x=(w-text_w)/2:y=(h-text_h)/2-18:shadowcolor=black@0.35:shadowx=2:shadowy=2,\
drawtext=fontfile=${light}:text='%{pts\:hms}':fontcolor=white@0.85:fontsize=20:x=(w-text_w)/2:y=(h/2)+34,\
fade=t=in:st=0:d=0.6,fade=t=out:st=7.3:d=0.7[v];\
[1:a][2:a][3:a]amix=inputs=3:normalize=1,volume=0.6,afade=t=in:st=0:d=0.5,afade=t=out:st=7:d=1[a]" \
    -map "[v]" -map "[a]" -c:v libx264 -preset slow -crf 30 -pix_fmt yuv420p -profile:v main \
    -c:a aac -b:a 64k -movflags +faststart demo/demo.mp4
ls -l demo/demo.mp4
