# shellcheck shell=bash
# The beckoning Santa's call: two small bells a fifth apart (G6 and D7), struck softly and left
# to ring out, quieter than a note so that it calls without startling.
sox -R -n -r 44100 -c 1 -b 16 "$TMP/beckon-low.wav" synth 0.5 sine 1568 fade q 0.004 0.5 0.46
sox -R -n -r 44100 -c 1 -b 16 "$TMP/beckon-high.wav" synth 0.5 sine 2349 gain -6 \
  fade q 0.004 0.5 0.3
sox -R -m "$TMP/beckon-low.wav" "$TMP/beckon-high.wav" "$OUT" norm -3
