# shellcheck shell=bash
# A springy "boing": a twangy tone that leaps up more than an octave, then wobbles up and
# down less and less as it dies away, like a spring settling.
sox -R -n -r 44100 -c 1 -b 16 "$OUT" \
  synth 0.6 triangle 200 gain -8 \
  bend 0,1400,0.09 0,-300,0.05 0,250,0.05 0,-200,0.05 0,160,0.05 0,-120,0.05 0,90,0.05 0,-60,0.05 \
  fade q 0.003 0.6 0.45 norm -3
