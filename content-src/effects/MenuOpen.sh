# shellcheck shell=bash
# A soft airy swish as the buttons fan out.
sox -R -n -r 44100 -c 1 -b 16 "$OUT" \
  synth 0.4 pinknoise fade q 0.15 0.4 0.22 highpass 1200 lowpass 7000 \
  tremolo 9 30 norm -4
