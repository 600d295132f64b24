# A springy "boing": a tone that leaps up an octave and a half while it wobbles, and dies away.
sox -R -n -r 44100 -c 1 -b 16 "$OUT" \
  synth 0.5 sine 170:620 sine fmod 16 \
  fade q 0.005 0.5 0.35 gain -4
