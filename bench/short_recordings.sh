# shellcheck shell=bash
# Sourced by the voice-building benchmarks, after bench/common.sh: the
# recordings of a large voice of short prompts and its manifest.
#
#   make_short_recordings DIR CLIPS
#
# DIR/recordings/ gets CLIPS recordings of 0.1 to 0.3 s, in folders of 500
# (fNNN/wNNNNN.wav or .flac), cut from one stretch of espeak-ng speech and
# stored in turn in the four kinds of bench/voice_recordings.sh (44.1 kHz
# stereo 24-bit WAV, 48 kHz mono float WAV, 48 kHz stereo FLAC, 22.05 kHz
# mono 16-bit WAV). 48 distinct recordings are cut; every other one is a
# copy of one of them, a file of its own as in a recorded voice (links to a
# few files would make every core contend for the same few).
# DIR/recordings/voice.manifest lists them (id, name, recording, clip file
# fNNN\wNNNNN.wav). Sets `manifest` and `audio_seconds`.

make_short_recordings() {
  local dir=$1 clips=$2 k duration offset length
  bench_require espeak-ng sox soxi /usr/bin/python3
  mkdir -p "$dir/distinct" "$dir/recordings"
  echo "Please hold the line, your call is important to us. Say yes to continue, or no to go back." >"$dir/text.txt"
  espeak-ng -f "$dir/text.txt" -w "$dir/speech.wav"
  length=$(soxi -D "$dir/speech.wav")
  for ((k = 0; k < 48; k++)); do
    duration=$(awk -v k="$k" 'BEGIN { printf "%.3f", 0.1 + 0.2 * k / 47 }')
    offset=$(awk -v k="$k" -v l="$length" -v d="$duration" 'BEGIN { printf "%.2f", (k * 0.37) % (l - d) }')
    case $((k % 4)) in
      0) set -- wav -r 44100 -c 2 -e signed-integer -b 24 ;;
      1) set -- wav -r 48000 -c 1 -e floating-point -b 32 ;;
      2) set -- flac -r 48000 -c 2 -b 16 ;;
      3) set -- wav -r 22050 -c 1 -e signed-integer -b 16 ;;
    esac
    local kind=$1
    shift
    sox -D "$dir/speech.wav" "$@" "$dir/distinct/d$k.$kind" trim "$offset" "$duration"
  done
  manifest="$dir/recordings/voice.manifest"
  audio_seconds=$(/usr/bin/python3 - "$dir" "$clips" <<'PY'
import os, shutil, sys
dir, clips = sys.argv[1], int(sys.argv[2])
distinct = sorted(os.listdir(os.path.join(dir, 'distinct')), key=lambda n: int(n[1:].split('.')[0]))
lines, seconds = [], 0.0
for i in range(clips):
    source = distinct[(i * 7) % len(distinct)]
    k = int(source[1:].split('.')[0])
    folder, name = 'f%03d' % (i // 500), 'w%05d' % i
    os.makedirs(os.path.join(dir, 'recordings', folder), exist_ok=True)
    relative = '%s/%s.%s' % (folder, name, source.split('.')[1])
    shutil.copyfile(os.path.join(dir, 'distinct', source), os.path.join(dir, 'recordings', relative))
    lines.append('%d\t%s\t%s\t%s\\%s.wav\n' % (i, name, relative, folder, name))
    seconds += 0.1 + 0.2 * k / 47
with open(os.path.join(dir, 'recordings', 'voice.manifest'), 'w') as manifest:
    manifest.writelines(lines)
print('%.0f' % seconds)
PY
)
  find "$dir/recordings" -type f -print0 | xargs -0 cat >/dev/null  # into the page cache
}
