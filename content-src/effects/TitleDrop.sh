# shellcheck shell=bash
# The title landing: a rushing whoosh that swells for a quarter second, then a deep soft thud.
sox -R -n -r 44100 -c 1 -b 16 "$TMP/whoosh.wav" \
  synth 0.3 pinknoise fade p 0.25 0.3 0.05 highpass 400 lowpass 3000 gain -6
sox -R -n -r 44100 -c 1 -b 16 "$TMP/thud.wav" \
  synth 0.35 sine 95:38 fade q 0.002 0.35 0.3 lowpass 300 pad 0.27
sox -R -m "$TMP/whoosh.wav" "$TMP/thud.wav" "$OUT" norm -2
