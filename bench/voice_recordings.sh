# Sourced by the voice-building benchmarks, after bench/common.sh: makes the recordings of a
# generated voice and its manifest, the same for every benchmark so their
# figures can be set side by side.
#
#   make_voice_recordings DIR CLIPS
#
# DIR/recordings/ gets CLIPS clips of 2 to 5 s, cut from one stretch of
# espeak-ng speech and stored in turn as 44.1 kHz stereo 24-bit WAV, 48 kHz
# mono float WAV, 48 kHz stereo FLAC and 22.05 kHz mono 16-bit WAV, and
# DIR/recordings/voice.manifest lists them (id, name clipN, source). Sets
# `manifest` to that file and `audio_seconds` to the clips' total length.

make_voice_recordings() {
  local dir=$1 clips=$2 i duration offset name length
  bench_require espeak-ng sox soxi flac
  mkdir -p "$dir/recordings"
  cat >"$dir/text.txt" <<'TEXT'
Please hold the line, your call is important to us. The next free agent
will be with you shortly. You can also reach us on the web, where most
questions are answered at once. Say yes to continue, or no to go back to
the main menu. Sorry, I did not catch that. Please say your account number
one digit at a time. Thank you. Your balance is being looked up. One moment
please. The number you have dialled is not in service. Goodbye.
TEXT
  espeak-ng -f "$dir/text.txt" -w "$dir/speech.wav"
  length=$(soxi -D "$dir/speech.wav")
  manifest="$dir/recordings/voice.manifest"
  : >"$manifest"
  for ((i = 0; i < clips; i++)); do
    duration=$(awk -v i="$i" 'BEGIN { printf "%.2f", 2 + (i * 37 % 31) / 10 }')   # 2.0 .. 5.0 s
    offset=$(awk -v i="$i" -v l="$length" -v d="$duration" 'BEGIN { printf "%.2f", (i * 7.3) % (l - d) }')
    case $((i % 4)) in
      0) name="clip$i.wav";  set -- -r 44100 -c 2 -e signed-integer -b 24 ;;
      1) name="clip$i.wav";  set -- -r 48000 -c 1 -e floating-point -b 32 ;;
      2) name="clip$i.flac"; set -- -r 48000 -c 2 -b 16 ;;
      3) name="clip$i.wav";  set -- -r 22050 -c 1 -e signed-integer -b 16 ;;
    esac
    sox -D "$dir/speech.wav" "$@" "$dir/recordings/$name" trim "$offset" "$duration"
    printf '%d\tclip%d\t%s\n' "$i" "$i" "$name" >>"$manifest"
  done
  cat "$dir"/recordings/* >/dev/null  # into the page cache
  audio_seconds=$(awk -v n="$clips" 'BEGIN { s = 0; for (i = 0; i < n; i++) s += 2 + (i * 37 % 31) / 10; printf "%.0f", s }')
}

# The tool of a build folder, refused when it lacks the media part.
bench_adlib() {
  local adlib
  adlib=$(bench_tool "$1") || exit 1
  if "$adlib" --help | grep -qE "^ +build .*not in this build"; then
    echo "$adlib was built without the media part; nothing to measure" >&2
    exit 1
  fi
  echo "$adlib"
}
