# shellcheck shell=bash
# A short bright click, like a toy button snapping in.
sox -R -n -r 44100 -c 1 -b 16 "$OUT" \
  synth 0.045 sine 2400:900 gain -6 fade h 0 0.045 0.04 highpass 300 norm -3
