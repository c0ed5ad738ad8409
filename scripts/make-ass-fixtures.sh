#!/usr/bin/env bash
# Renders the styled-subtitle test films in tests/data/ass.
#
# six_events.ass: six events on screen at once for the whole 10 s, in a script of 640x480 over a
# 320x180 picture (so that neither the script's size nor its shape is the picture's):
#   - red serif italic, top left (\an7 by style);            - magenta, top right (\an9 by style);
#   - green "GREEN" at \pos(300,400), \an5;                    - a plain white bottom line;
#   - karaoke (\k): a silent 2 s syllable, then "AAAA" from 2 s and "BBBB" from 6 s, each blue
#     (secondary) until its syllable starts and yellow (primary) from then on: before 2 s the
#     whole line is blue, from 2 to 6 s the left half is yellow and the right half blue;
#   - cyan rotated by \frz30 at \pos(480,240).
# ass_clip.mkv: the picture alone (10 s, mid grey), for the .ass beside it;
# ass_embedded.mkv: the same picture with six_events.ass muxed in as a Matroska ASS track;
# ass_font.mkv: a track whose style "Attached" uses the font family "Nuvra Attached Mono", which
# exists only as a font attached to the file (DejaVu Sans Mono renamed and cut down to "i" and
# "W"): in it "iiiiiiiiii" is as wide as "WWWWWWWWWW", in any other font far narrower;
# overlap.srt: two SubRip cues that overlap (A 0-8 s, B 1-9 s; C alone 9.5-10 s).
# Needs ffmpeg and python3 with fontTools (Debian's python3-fonttools).
set -euo pipefail
cd "$(dirname "$0")/../tests/data/ass"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

cat >six_events.ass <<'ASS'
[Script Info]
Title: Six events
ScriptType: v4.00+
PlayResX: 640
PlayResY: 480
WrapStyle: 0
ScaledBorderAndShadow: yes

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,DejaVu Sans,36,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,1,0,2,20,20,20,1
Style: RedTopLeft,DejaVu Serif,48,&H000000FF,&H000000FF,&H00000000,&H00000000,-1,-1,0,0,100,100,0,0,1,1,0,7,20,20,20,1
Style: MagentaTopRight,DejaVu Sans,48,&H00FF00FF,&H00FF00FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,1,0,9,20,20,20,1
Style: Karaoke,DejaVu Sans,48,&H0000FFFF,&H00FF0000,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,1,0,5,20,20,20,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.00,0:00:10.00,RedTopLeft,,0,0,0,,RED
Dialogue: 0,0:00:00.00,0:00:10.00,MagentaTopRight,,0,0,0,,MAGENTA
Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,{\an5\pos(300,400)\c&H00FF00&}GREEN
Dialogue: 0,0:00:00.00,0:00:10.00,Karaoke,,0,0,0,,{\pos(320,150)}{\k200}{\k400}AAAA{\k1000}BBBB
Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,{\an5\pos(480,260)\frz30\c&HFFFF00&}TURNED
Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,plain bottom line
ASS

cat >font.ass <<'ASS'
[Script Info]
ScriptType: v4.00+
PlayResX: 640
PlayResY: 480

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,DejaVu Sans,48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,5,20,20,20,1
Style: Attached,Nuvra Attached Mono,48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,5,20,20,20,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.00,0:00:10.00,Attached,,0,0,0,,{\pos(320,120)}iiiiiiiiii
Dialogue: 0,0:00:00.00,0:00:10.00,Attached,,0,0,0,,{\pos(320,360)}WWWWWWWWWW
ASS

cat >overlap.srt <<'SRT'
1
00:00:00,000 --> 00:00:08,000
First speaker

2
00:00:01,000 --> 00:00:09,000
Second speaker

3
00:00:09,500 --> 00:00:10,000
Alone
SRT

/usr/bin/python3 - "$work/attached.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
options = subset.Options()
options.name_IDs = ["*"]
subsetter = subset.Subsetter(options)
subsetter.populate(text="iW")
subsetter.subset(font)
for record in font["name"].names:
    if record.nameID in (1, 16):
        record.string = "Nuvra Attached Mono"
    elif record.nameID == 4:
        record.string = "Nuvra Attached Mono"
    elif record.nameID == 6:
        record.string = "NuvraAttachedMono"
font.save(sys.argv[1])
PY

video=(-f lavfi -i "color=c=0x808080:size=320x180:rate=10:duration=10")
ff "${video[@]}" -c:v libvpx -b:v 10k -g 10 ass_clip.mkv
ff "${video[@]}" -i six_events.ass -map 0:v -map 1 -c:v libvpx -b:v 10k -g 10 -c:s copy \
    -metadata:s:s:0 language=eng ass_embedded.mkv
ff "${video[@]}" -i font.ass -map 0:v -map 1 -c:v libvpx -b:v 10k -g 10 -c:s copy \
    -attach "$work/attached.ttf" -metadata:s:t:0 mimetype=application/x-truetype-font \
    -metadata:s:t:0 filename=attached.ttf ass_font.mkv
rm font.ass
ls -l
