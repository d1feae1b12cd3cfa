#!/usr/bin/env bash
# Generates all media files of the program: spoken announcements, bell tones,
# the warning bell, background music, the program icon and the pictures of the interface.
#
# The generated files are committed to the repository, so building the program
# never needs this script or its tools (espeak-ng, sox, lame, ImageMagick).
# Run it only to regenerate the media; it can be started from any folder and
# always writes into the folder it lives in. Running it again overwrites the
# same files with the same content.
set -euo pipefail

OUT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# --- tools -------------------------------------------------------------------
missing=()
for tool in espeak-ng sox lame convert; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "make_media.sh: missing tool(s): ${missing[*]}" >&2
    echo "On Debian/Ubuntu: apt-get install espeak-ng sox lame imagemagick" >&2
    exit 1
fi
if ! grep -q ' ru ' <<<"$(espeak-ng --voices=ru)"; then
    echo "make_media.sh: espeak-ng has no Russian voice \"ru\"" >&2
    exit 1
fi

FONT_BOLD=""
if command -v fc-match >/dev/null 2>&1; then
    FONT_BOLD="$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)"
    case "$FONT_BOLD" in *DejaVuSans-Bold*) ;; *) FONT_BOLD="" ;; esac
fi
if [[ -z "$FONT_BOLD" ]]; then
    if grep -q 'Font: DejaVu-Sans-Bold$' <<<"$(convert -list font)"; then
        FONT_BOLD="DejaVu-Sans-Bold"
    else
        echo "make_media.sh: font \"DejaVu Sans Bold\" not found (install fonts-dejavu-core)" >&2
        exit 1
    fi
fi

TMP="$(mktemp -d)"
# Set KEEP_TMP=1 to keep the intermediate wav/png files for inspection.
trap '[[ -n "${KEEP_TMP:-}" ]] || rm -rf "$TMP"' EXIT

# sox: repeatable random numbers, no dither, so that reruns give identical files.
SOX=(sox -R -D)
calc() { awk "BEGIN { printf \"%.4f\", $* }"; }

# Encodes a wav file to mono CBR mp3: encode_mp3 IN OUT SAMPLE_RATE_KHZ KBPS
encode_mp3() {
    lame --quiet --noreplaygain -m m -b "$4" --resample "$3" "$1" "$TMP/encoded.mp3"
    mv -f "$TMP/encoded.mp3" "$2"
}

# --- sound building blocks ----------------------------------------------------

# Frequency in Hz of a note name such as A4, C#5, Bb3.
note_freq() {
    local name=$1 letter acc octave semi
    letter=${name:0:1}
    acc=0
    case "${name:1:1}" in
        '#') acc=1; octave=${name:2} ;;
        b) acc=-1; octave=${name:2} ;;
        *) octave=${name:1} ;;
    esac
    case $letter in
        C) semi=0 ;; D) semi=2 ;; E) semi=4 ;; F) semi=5 ;;
        G) semi=7 ;; A) semi=9 ;; B) semi=11 ;;
        *) echo "bad note: $name" >&2; return 1 ;;
    esac
    calc "440 * 2 ^ ((12 * ($octave + 1) + $semi + $acc - 69) / 12)"
}

# One sine partial with a struck (fast at first, then slower) decay that ends
# at silence: partial OUT RATE FREQ AMPLITUDE RING_SECONDS TOTAL_SECONDS
partial() {
    local out=$1 rate=$2 freq=$3 amp=$4 ring=$5 total=$6
    "${SOX[@]}" -n -r "$rate" -c 1 -b 16 "$out" \
        synth "$ring" sine "$freq" \
        fade t 0.004 "$ring" "$(calc "$ring - 0.004")" \
        fade t 0 "$ring" "$ring" fade t 0 "$ring" "$ring" \
        vol "$amp" pad 0 "$(calc "$total - $ring")"
}

# A struck metal chime (slightly inharmonic partials): chime OUT RATE FREQ SECONDS
chime() {
    local out=$1 rate=$2 f=$3 d=$4 i=0 harmonic mul amp frac inputs=()
    for harmonic in "1.00 0.50 1.00" "2.00 0.16 0.55" "2.76 0.12 0.35" "5.40 0.05 0.15"; do
        read -r mul amp frac <<<"$harmonic"
        partial "$TMP/chime_p$i.wav" "$rate" "$(calc "$f * $mul")" "$amp" \
            "$(calc "$d * $frac")" "$d"
        inputs+=(-v 1 "$TMP/chime_p$i.wav")
        i=$((i + 1))
    done
    "${SOX[@]}" -m "${inputs[@]}" "$out"
}

# Several chimes, each starting OFFSET seconds after the previous one:
# chime_sequence OUT RATE OFFSET SECONDS_EACH FREQ...
chime_sequence() {
    local out=$1 rate=$2 step=$3 each=$4 k=0 f inputs=()
    shift 4
    for f in "$@"; do
        chime "$TMP/seq_$k.wav" "$rate" "$f" "$each"
        "${SOX[@]}" "$TMP/seq_$k.wav" "$TMP/seq_pad_$k.wav" pad "$(calc "$k * $step")"
        inputs+=(-v 0.4 "$TMP/seq_pad_$k.wav")
        k=$((k + 1))
    done
    if ((k == 1)); then
        cp "$TMP/seq_pad_0.wav" "$out"
    else
        "${SOX[@]}" -m "${inputs[@]}" "$out"
    fi
}

# --- 1. spoken announcements ------------------------------------------------

# Soft rising two-note chime played before every announcement.
chime_sequence "$TMP/intro.wav" 22050 0.22 0.75 "$(note_freq E5)" "$(note_freq A5)"
"${SOX[@]}" "$TMP/intro.wav" "$TMP/intro_soft.wav" gain -n -9

# announce FOLDER FILE_NAME TEXT
announce() {
    local dir="$OUT/sound/1/$1" name=$2 text=$3
    mkdir -p "$dir"
    espeak-ng -v ru -s 140 -p 45 -a 150 -g 3 -w "$TMP/speech_raw.wav" -- "$text"
    # Trim the silence around the words, leave short pauses, level the voice.
    "${SOX[@]}" "$TMP/speech_raw.wav" -r 22050 -c 1 -b 16 "$TMP/speech.wav" \
        silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse \
        gain -n -6 highpass 90 compand 0.01,0.2 -70,-70,-50,-32,-30,-18,0,-6 -3 -90 0.05 \
        gain -n -1 pad 0.05 0.25
    # The words begin while the chime is still fading away.
    "${SOX[@]}" "$TMP/speech.wav" "$TMP/speech_late.wav" pad 0.6
    "${SOX[@]}" -m -v 1 "$TMP/intro_soft.wav" -v 0.9 "$TMP/speech_late.wav" "$TMP/announcement.wav"
    # 64 kbit/s, not less: at lower rates the decoders in use ignore the encoder's note of its
    # own start-up delay and play ~50 ms of near-silence before the chime, which makes every
    # bell late by as much.
    encode_mp3 "$TMP/announcement.wav" "$dir/$name.mp3" 22.05 64
}

announce begin "Начало урока" "Внимание! Начинается урок."
announce begin "Звонок на урок" "Звонок на урок. Пожалуйста, пройдите в классы."
announce begin "Урок начинается" "Урок начинается."
announce peremena "Перемена" "Урок окончен. Перемена!"
announce peremena "Начинается перемена" "Внимание! Начинается перемена."
announce peremena "Время отдохнуть" "Время отдохнуть. Перемена."
announce end "Уроки окончены" "Уроки окончены. До свидания!"
announce end "Учебный день завершён" "Учебный день завершён. Спасибо!"

# --- 2. bell tones -------------------------------------------------------------
mkdir -p "$OUT/sound/2"

# Start of a lesson: rising triple chime.
chime_sequence "$TMP/bell_begin.wav" 24000 0.40 2.3 \
    "$(note_freq E5)" "$(note_freq G5)" "$(note_freq C6)"
"${SOX[@]}" "$TMP/bell_begin.wav" "$TMP/bell_begin_n.wav" gain -n -1
encode_mp3 "$TMP/bell_begin_n.wav" "$OUT/sound/2/begin.mp3" 24 64

# Start of a break: descending double chime.
chime_sequence "$TMP/bell_break.wav" 24000 0.65 2.5 "$(note_freq G5)" "$(note_freq C5)"
"${SOX[@]}" "$TMP/bell_break.wav" "$TMP/bell_break_n.wav" gain -n -1
encode_mp3 "$TMP/bell_break_n.wav" "$OUT/sound/2/peremena.mp3" 24 64

# End of the day: a long electric ring (a hammer striking a gong 18 times a
# second) that ends with a freely decaying tail.
ring_f=1180
ring_inputs=()
i=0
for harmonic in "1.00 0.55" "2.32 0.22" "4.25 0.12" "6.63 0.05"; do
    read -r mul amp <<<"$harmonic"
    partial "$TMP/hit_p$i.wav" 24000 "$(calc "$ring_f * $mul")" "$amp" 0.0555 0.0555
    ring_inputs+=(-v 1 "$TMP/hit_p$i.wav")
    i=$((i + 1))
done
"${SOX[@]}" -m "${ring_inputs[@]}" "$TMP/hit.wav"
"${SOX[@]}" "$TMP/hit.wav" "$TMP/hits.wav" repeat 47
"${SOX[@]}" -n -r 24000 -c 1 -b 16 "$TMP/hum.wav" synth 2.664 sine "$ring_f" vol 0.18
"${SOX[@]}" -m -v 0.8 "$TMP/hits.wav" -v 0.8 "$TMP/hum.wav" "$TMP/ringing.wav" fade h 0.02 2.664 0.08
chime "$TMP/ring_tail.wav" 24000 "$ring_f" 1.0
"${SOX[@]}" "$TMP/ringing.wav" "$TMP/ring_tail.wav" "$TMP/bell_end.wav" gain -n -1
encode_mp3 "$TMP/bell_end.wav" "$OUT/sound/2/end.mp3" 24 64

# --- 2b. warning bell ----------------------------------------------------------
# Rung some minutes before a lesson when the warning bell is on: two soft high chimes
# played twice, then the words.
mkdir -p "$OUT/sound/3"
chime_sequence "$TMP/warn_chimes.wav" 22050 0.30 0.9 "$(note_freq A5)" "$(note_freq E5)"
"${SOX[@]}" "$TMP/warn_chimes.wav" "$TMP/warn_chimes_soft.wav" gain -n -8
"${SOX[@]}" "$TMP/warn_chimes_soft.wav" "$TMP/warn_twice.wav" repeat 1
espeak-ng -v ru -s 140 -p 45 -a 150 -g 3 -w "$TMP/warn_raw.wav" -- "Внимание! Скоро начнётся урок."
"${SOX[@]}" "$TMP/warn_raw.wav" -r 22050 -c 1 -b 16 "$TMP/warn_speech.wav" \
    silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse \
    gain -n -6 highpass 90 compand 0.01,0.2 -70,-70,-50,-32,-30,-18,0,-6 -3 -90 0.05 \
    gain -n -1 pad 0.05 0.25
"${SOX[@]}" "$TMP/warn_speech.wav" "$TMP/warn_speech_late.wav" pad "$(calc "$(sox --i -D "$TMP/warn_twice.wav") - 0.3")"
"${SOX[@]}" -m -v 1 "$TMP/warn_twice.wav" -v 0.9 "$TMP/warn_speech_late.wav" "$TMP/warning.wav"
encode_mp3 "$TMP/warning.wav" "$OUT/sound/3/Скоро урок.mp3" 22.05 48

# --- 3. music ------------------------------------------------------------------
MUSIC_RATE=24000
NOTE_CACHE="$TMP/notes"
mkdir -p "$NOTE_CACHE"

# Renders one note (or rest "R", or chord "C4+E4+G4") of an instrument:
# render_note INSTRUMENT NOTE SECONDS  -> prints the wav file name
render_note() {
    local instr=$1 note=$2 d=$3 key file f tones=() tone
    key="${instr}_${note//#/s}_${d}"
    file="$NOTE_CACHE/$key.wav"
    if [[ ! -f "$file" ]]; then
        if [[ $note == R ]]; then
            "${SOX[@]}" -n -r "$MUSIC_RATE" -c 1 -b 16 "$file" trim 0 "$d"
        elif [[ $note == *+* ]]; then
            IFS=+ read -r -a tones <<<"$note"
            local inputs=()
            for tone in "${tones[@]}"; do
                inputs+=(-v "$(calc "1 / ${#tones[@]}")" "$(render_note "$instr" "$tone" "$d")")
            done
            "${SOX[@]}" -m "${inputs[@]}" "$file"
        else
            f=$(note_freq "$note")
            case $instr in
                keys) # soft electric-piano like tone
                    partial "$TMP/n1.wav" "$MUSIC_RATE" "$f" 0.60 "$d" "$d"
                    partial "$TMP/n2.wav" "$MUSIC_RATE" "$(calc "$f * 2")" 0.20 "$(calc "$d * 0.6")" "$d"
                    partial "$TMP/n3.wav" "$MUSIC_RATE" "$(calc "$f * 3")" 0.07 "$(calc "$d * 0.3")" "$d"
                    "${SOX[@]}" -m -v 1 "$TMP/n1.wav" -v 1 "$TMP/n2.wav" -v 1 "$TMP/n3.wav" "$file"
                    ;;
                bass) # round, slowly decaying low tone
                    "${SOX[@]}" -n -r "$MUSIC_RATE" -c 1 -b 16 "$TMP/n1.wav" \
                        synth "$d" sine "$f" fade t 0.01 "$d" "$(calc "$d - 0.01")" vol 0.7
                    "${SOX[@]}" -n -r "$MUSIC_RATE" -c 1 -b 16 "$TMP/n2.wav" \
                        synth "$d" sine "$(calc "$f * 2")" fade t 0.01 "$d" "$(calc "$d * 0.7")" vol 0.2
                    "${SOX[@]}" -m -v 1 "$TMP/n1.wav" -v 1 "$TMP/n2.wav" "$file"
                    ;;
                pad) # quiet sustained tone
                    "${SOX[@]}" -n -r "$MUSIC_RATE" -c 1 -b 16 "$file" \
                        synth "$d" sine "$f" fade h "$(calc "$d * 0.3")" "$d" "$(calc "$d * 0.5")" vol 0.6
                    ;;
                *) echo "unknown instrument $instr" >&2; return 1 ;;
            esac
        fi
    fi
    echo "$file"
}

# Renders a line of notes "NOTE:BEATS NOTE:BEATS ...":
# render_track OUT INSTRUMENT SECONDS_PER_BEAT NOTES
render_track() {
    local out=$1 instr=$2 beat=$3 token note beats files=()
    for token in $4; do
        note=${token%%:*}
        beats=${token##*:}
        files+=("$(render_note "$instr" "$note" "$(calc "$beats * $beat")")")
    done
    "${SOX[@]}" "${files[@]}" "$out"
}

# Mixes tracks, adds a little room, fades in and out:
# render_tune OUT_MP3 SECONDS_PER_BEAT INSTRUMENT VOLUME NOTES [INSTRUMENT VOLUME NOTES]...
render_tune() {
    local out=$1 beat=$2 t=0 inputs=()
    shift 2
    while (($#)); do
        render_track "$TMP/track_$t.wav" "$1" "$beat" "$3"
        inputs+=(-v "$(calc "$2 * 0.4")" "$TMP/track_$t.wav")
        t=$((t + 1))
        shift 3
    done
    "${SOX[@]}" -m "${inputs[@]}" "$TMP/tune_dry.wav" gain -n -8 pad 0 1.2 reverb 35 50 60
    # The fade needs the end position written out: after reverb sox may not know it.
    "${SOX[@]}" "$TMP/tune_dry.wav" "$TMP/tune.wav" \
        gain -n -1.5 fade h 0.4 "$(sox --i -D "$TMP/tune_dry.wav")" 2.5
    encode_mp3 "$TMP/tune.wav" "$out" 24 64
}

mkdir -p "$OUT/music"

# "Morning": 4/4, C major, 8 bars.
render_tune "$OUT/music/01 Утро.mp3" 0.5 \
    keys 1.0 "E5:1 G5:1 C6:1 G5:1  A5:1 G5:1 E5:2  F5:1 A5:1 D6:1 C6:1  B5:1 G5:1 G5:2
              E5:1 G5:1 C6:1 E6:1  D6:1 C6:1 A5:2  F5:1 E5:1 D5:1 G5:1  C5:4" \
    bass 0.9 "C3:2 G3:2 A2:2 E3:2 F2:2 C3:2 G2:2 D3:2
              C3:2 G3:2 A2:2 E3:2 F2:2 G2:2 C3:4" \
    pad 0.35 "C4+E4+G4:4 A3+C4+E4:4 F3+A3+C4:4 G3+B3+D4:4
              C4+E4+G4:4 A3+C4+E4:4 F3+A3+C4:2 G3+B3+D4:2 C4+E4+G4:4"

# "Waltz": 3/4, G major, 16 bars, bass on the first beat, chords on the others.
render_tune "$OUT/music/02 Вальс.mp3" 0.36 \
    keys 1.0 "B4:2 D5:1 G5:2 F#5:1 E5:2 D5:1 D5:3
              C5:2 E5:1 A5:2 G5:1 F#5:2 E5:1 D5:3
              B4:2 D5:1 G5:2 B5:1 A5:2 G5:1 E5:3
              C5:2 E5:1 D5:2 F#5:1 A5:2 F#5:1 G5:3" \
    bass 0.9 "G2:1 R:2 G2:1 R:2 C3:1 R:2 G2:1 R:2
              C3:1 R:2 A2:1 R:2 D3:1 R:2 D3:1 R:2
              G2:1 R:2 E2:1 R:2 C3:1 R:2 C3:1 R:2
              A2:1 R:2 D3:1 R:2 D3:1 R:2 G2:3" \
    keys 0.45 "R:1 B3+D4+G4:1 B3+D4+G4:1  R:1 B3+D4+G4:1 B3+D4+G4:1
               R:1 C4+E4+G4:1 C4+E4+G4:1  R:1 B3+D4+G4:1 B3+D4+G4:1
               R:1 C4+E4+G4:1 C4+E4+G4:1  R:1 A3+C4+E4:1 A3+C4+E4:1
               R:1 A3+D4+F#4:1 A3+D4+F#4:1  R:1 A3+D4+F#4:1 A3+D4+F#4:1
               R:1 B3+D4+G4:1 B3+D4+G4:1  R:1 B3+E4+G4:1 B3+E4+G4:1
               R:1 C4+E4+G4:1 C4+E4+G4:1  R:1 C4+E4+G4:1 C4+E4+G4:1
               R:1 A3+C4+E4:1 A3+C4+E4:1  R:1 A3+D4+F#4:1 A3+D4+F#4:1
               R:1 A3+C4+F#4:1 A3+C4+F#4:1  R:1 B3+D4+G4:2"

# "Walk": 4/4 in eighth notes, F major, 8 bars over a walking bass.
render_tune "$OUT/music/03 Прогулка.mp3" 0.25 \
    keys 1.0 "C5:1 A4:1 C5:1 F5:1 A5:2 G5:2  F5:1 D5:1 F5:1 Bb5:1 A5:2 F5:2
              E5:1 G5:1 C6:1 Bb5:1 A5:1 G5:1 F5:1 E5:1  F5:2 C5:2 F5:4
              A5:1 G5:1 A5:1 C6:1 A5:2 F5:2  D6:1 C6:1 Bb5:1 A5:1 G5:2 D5:2
              E5:1 F5:1 G5:1 A5:1 Bb5:2 E5:2  F5:6 R:2" \
    bass 0.9 "F2:2 A2:2 C3:2 A2:2  Bb2:2 D3:2 F3:2 D3:2  C3:2 E3:2 G3:2 E3:2  F2:2 C3:2 F3:2 C3:2
              F2:2 A2:2 C3:2 A2:2  Bb2:2 D3:2 F3:2 D3:2  C3:2 E3:2 G3:2 C3:2  F2:8" \
    pad 0.3 "F3+A3+C4:8 Bb3+D4+F4:8 C4+E4+G4:8 F3+A3+C4:8
             F3+A3+C4:8 Bb3+D4+F4:8 C4+E4+Bb4:8 F3+A3+C4:8"

# --- 4. pictures -----------------------------------------------------------------
# Everything is drawn at 4x size and scaled down, which gives smooth edges.
S=4
mkdir -p "$OUT/images"

# Writes an RGBA PNG without time stamps: save_png SOURCE OUT W H
save_png() {
    convert "$1" -resize "${3}x${4}!" -strip \
        -define png:exclude-chunks=date,time "PNG32:$2"
}

# A thick arc with round ends, as filled shapes (open stroked curves are not
# drawn reliably by every ImageMagick version):
# arc_mvg CENTRE_X CENTRE_Y RADIUS WIDTH FROM_DEGREES TO_DEGREES
arc_mvg() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v w="$4" -v a0="$5" -v a1="$6" 'BEGIN {
        n = 24; pi = atan2(0, -1); ro = r + w / 2; ri = r - w / 2
        printf "polygon"
        for (i = 0; i <= n; i++) { a = (a0 + (a1 - a0) * i / n) * pi / 180
            printf " %.2f,%.2f", cx + ro * cos(a), cy + ro * sin(a) }
        for (i = n; i >= 0; i--) { a = (a0 + (a1 - a0) * i / n) * pi / 180
            printf " %.2f,%.2f", cx + ri * cos(a), cy + ri * sin(a) }
        printf "\n"
        for (k = 0; k < 2; k++) { a = (k ? a1 : a0) * pi / 180
            x = cx + r * cos(a); y = cy + r * sin(a)
            printf "circle %.2f,%.2f %.2f,%.2f\n", x, y, x + w / 2, y }
    }'
}

# Bell in a 100x100 box (top of the knob at y=13, clapper bottom at y=90).
bell_mvg() { # FILL HIGHLIGHT
    cat <<EOF
fill '$1' stroke none
circle 50,19 50,25.5
path 'M 50,22 C 33,22 27,36 27,52 L 27,64 C 27,70 23,73 18,76 L 82,76 C 77,73 73,70 73,64 L 73,52 C 73,36 67,22 50,22 Z'
roundrectangle 15,73 85,81 4,4
circle 50,84 50,90.5
fill '$2'
path 'M 34,58 L 34,52 C 34,42 38,35 45,31.5 C 40.5,36 38,43 38,52 L 38,58 Z'
circle 36,58 36,60
EOF
}

# Program icon: bell on a rounded blue square.
convert -size $((256 * S))x$((256 * S)) xc:none \
    -draw "scale $(calc "256 * $S / 100"),$(calc "256 * $S / 100")
           fill '#2F6FDB' roundrectangle 3,3 97,97 20,20
           $(bell_mvg '#FFC93C' '#FFE9A8')" \
    "$TMP/icon_big.png"
icon_sizes=()
for px in 256 64 48 32 16; do
    convert "$TMP/icon_big.png" -resize "${px}x${px}" -strip "PNG32:$TMP/icon_$px.png"
    icon_sizes+=("$TMP/icon_$px.png")
    # The same sizes for the menu entry's icon in the hicolor theme of the Debian package.
    mkdir -p "$OUT/icons"
    cp -f "$TMP/icon_$px.png" "$OUT/icons/urokomer-$px.png"
done
convert "${icon_sizes[@]}" "$TMP/logo.ico"
mv -f "$TMP/logo.ico" "$OUT/logo.ico"

# Side panel buttons: picture on a coloured tile with a caption below it.
# panel OUT TILE_COLOUR CAPTION PICTURE_MVG
panel() {
    convert -size $((105 * S))x$((100 * S)) xc:none \
        -draw "scale $S,$S fill '$2' roundrectangle 1,1 104,99 12,12 $4" \
        -font "$FONT_BOLD" -pointsize $((13 * S)) -fill white -gravity south \
        -annotate +0+$((8 * S)) "$3" \
        "$TMP/panel.png"
    save_png "$TMP/panel.png" "$1" 105 100
}

panel "$OUT/images/panel_timetable.png" '#3B7DDD' "Расписание" "
    fill white roundrectangle 26,9 79,72 5,5
    fill '#FFC93C' roundrectangle 26,9 79,24 5,5 rectangle 26,18 79,24
    stroke '#8FB2EC' stroke-width 1.6
    line 30,36 75,36 line 30,48 75,48 line 30,60 75,60
    line 41,27 41,69
    stroke none fill '#3B7DDD'
    roundrectangle 45,29 70,33 2,2 roundrectangle 45,41 64,45 2,2
    roundrectangle 45,53 72,57 2,2 roundrectangle 45,65 60,68 1.5,1.5
    fill '#1F4F99' circle 36,9 36,12 circle 69,9 69,12"

panel "$OUT/images/panel_menu.png" '#E07A1F' "Меню" "
    fill white circle 52.5,41 52.5,16
    fill none stroke '#F2C9A0' stroke-width 2 circle 52.5,41 52.5,25
    stroke none fill white
    roundrectangle 16,11 18,29 1,1 roundrectangle 20,11 22,29 1,1 roundrectangle 24,11 26,29 1,1
    roundrectangle 16,26 26,33 3,3 roundrectangle 19.2,30 22.8,71 1.8,1.8
    path 'M 84,10 C 91,15 92,29 91,43 L 84,43 Z'
    roundrectangle 83.2,41 89,71 2.5,2.5"

panel "$OUT/images/panel_bells.png" '#7E57C2' "Звонки" "
    push graphic-context translate 24.5,2 scale 0.56,0.74
    $(bell_mvg '#FFC93C' '#FFE9A8')
    pop graphic-context
    fill white
    $(arc_mvg 30 42 12 3 150 210) $(arc_mvg 75 42 12 3 -30 30)
    $(arc_mvg 30 42 20 3 145 215) $(arc_mvg 75 42 20 3 -35 35)"

# Arrows of the day switcher: chevrons in white and near-black.
for colour in white black; do
    case $colour in white) rgb='#FFFFFF' ;; black) rgb='#020202' ;; esac
    for dir in left right; do
        case $dir in
            left) pts='M 11.5,4 L 3.5,18 L 11.5,32' ;;
            right) pts='M 3.5,4 L 11.5,18 L 3.5,32' ;;
        esac
        convert -size $((15 * S))x$((36 * S)) xc:none \
            -draw "scale $S,$S fill none stroke '$rgb' stroke-width 3
                   stroke-linecap round stroke-linejoin round path '$pts'" \
            "$TMP/arrow.png"
        save_png "$TMP/arrow.png" "$OUT/images/arrow_${dir}_${colour}.png" 15 36
    done
done

# "No timetable yet": a calendar with a question mark.
convert -size $((200 * S))x$((150 * S)) xc:none \
    -draw "scale $S,$S
           fill '#DCE3EC' roundrectangle 39,27 143,131 11,11
           fill white stroke '#C3CEDC' stroke-width 2.5 roundrectangle 36,22 140,126 10,10
           stroke none fill '#E8505B' roundrectangle 36,22 140,50 10,10 rectangle 36,40 140,50
           fill '#5A6573' roundrectangle 58,12 66,34 4,4 roundrectangle 110,12 118,34 4,4
           fill '#E3E8EF'
           roundrectangle 47,58 61,70 2,2 roundrectangle 66,58 80,70 2,2 roundrectangle 85,58 99,70 2,2
           roundrectangle 104,58 118,70 2,2 roundrectangle 123,58 133,70 2,2
           roundrectangle 47,76 61,88 2,2 roundrectangle 66,76 80,88 2,2 roundrectangle 85,76 99,88 2,2
           roundrectangle 104,76 118,88 2,2
           roundrectangle 47,94 61,106 2,2 roundrectangle 66,94 80,106 2,2 roundrectangle 85,94 99,106 2,2
           fill '#3B7DDD' stroke white stroke-width 4 circle 140,104 140,135" \
    -font "$FONT_BOLD" -pointsize $((42 * S)) -fill white -gravity center \
    -annotate +$((40 * S))+$((29 * S)) "?" \
    "$TMP/empty.png"
save_png "$TMP/empty.png" "$OUT/images/empty_state.png" 200 150

echo "Media written to $OUT"
