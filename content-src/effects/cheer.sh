# shellcheck shell=bash
# The cheer at the end of Twinkle Twinkle: a little crowd of children's voices shouting
# "hooray" and "yay" a few hundredths of a second apart, over a clapping, roaring noise.
i=0
for v in "en+f2 80 hooray" "en+f4 92 yay" "en+m4 70 hooray" "en+f5 99 yaaay" "en+m2 60 hooray" "en+f3 88 yay"; do
  read -r voice pitch word <<<"$v"
  espeak-ng -v "$voice" -s 150 -p "$pitch" -w "$TMP/cheer$i.raw.wav" "$word!"
  sox -R "$TMP/cheer$i.raw.wav" -r 44100 -c 1 "$TMP/cheer$i.wav" pitch $((i * 60 - 120)) pad 0.$((i * 7))
  i=$((i + 1))
done
sox -R -n -r 44100 -c 1 -b 16 "$TMP/crowd.wav" \
  synth 2.4 pinknoise amod sine 11 fade q 0.08 2.4 1.4 highpass 500 lowpass 4500 gain -9
sox -R -m "$TMP"/cheer?.wav "$TMP/crowd.wav" "$OUT" reverb 30 norm -2
