#!/usr/bin/env python3
"""The keys' extra voices, synthesised here from sine partials (nothing recorded): a music
box, bells and a cat singing the notes. Writes one mono 16-bit WAV of 1.5 s.

    synth.py VOICE HZ OUT.wav      VOICE: musicbox, bells or cat

Each note starts at its attack (a 1 ms fade in: no click) and rings down to silence by its
end; make-content levels, fades and encodes it as it does the piano's notes.
"""
import math
import struct
import sys
import wave

RATE = 44100
SECONDS = 1.5


def partials(hz, modes, n):
    """Sum of decaying sines: modes are (ratio, amplitude, decay time constant in s)."""
    out = [0.0] * n
    for ratio, amplitude, tau in modes:
        f = hz * ratio
        if f >= RATE / 2 * 0.9:
            continue
        step = 2 * math.pi * f / RATE
        fall = math.exp(-1.0 / (tau * RATE))
        a = amplitude
        for i in range(n):
            out[i] += a * math.sin(step * i)
            a *= fall
    return out


def music_box(hz, n):
    # A plucked steel tine (a bar clamped at one end): its overtones stand at 6.27 and 17.55
    # times the note, bright at the pluck and gone within a tenth of a second; the note itself
    # rings on softly.
    return partials(hz, [(1.0, 1.0, 0.55), (2.0, 0.08, 0.3), (6.27, 0.32, 0.09),
                         (17.55, 0.10, 0.025)], n)


def bells(hz, n):
    # A small handbell: the strike tone on the note, its twelfth (three times the note) that
    # handbells are tuned to, and a few shorter inharmonic partials of the bronze.
    return partials(hz, [(1.0, 1.0, 0.8), (2.0, 0.12, 0.5), (3.0, 0.45, 0.45),
                         (4.24, 0.12, 0.22), (5.4, 0.08, 0.15), (6.8, 0.05, 0.1)], n)


# A cat's "meow" as formants moving over the sung note: m, then ee, ah and oo. Each formant
# is (centre Hz, bandwidth Hz, gain); the time points in seconds.
MEOW = [
    (0.00, [(300, 500, 1.0), (1200, 200, 0.08), (2600, 300, 0.03)]),
    (0.07, [(380, 100, 1.0), (2200, 180, 0.45), (3000, 250, 0.25)]),
    (0.28, [(850, 130, 1.0), (1350, 150, 0.6), (2700, 250, 0.2)]),
    (0.60, [(420, 110, 1.0), (800, 130, 0.45), (2500, 300, 0.08)]),
    (1.50, [(380, 110, 1.0), (750, 130, 0.35), (2500, 300, 0.05)]),
]


def formants_at(t):
    for (t0, f0), (t1, f1) in zip(MEOW, MEOW[1:]):
        if t <= t1:
            x = (t - t0) / (t1 - t0)
            x = x * x * (3 - 2 * x)  # eased
            return [tuple(a + (b - a) * x for a, b in zip(p, q)) for p, q in zip(f0, f1)]
    return MEOW[-1][1]


def weight(f, formants):
    return sum(g / (1.0 + ((f - c) / (bw / 2)) ** 2) for c, bw, g in formants)


def cat(hz, n):
    # Harmonics of the sung note (a voice's source, falling 6 dB an octave), each weighted by
    # the formants as they stand at that moment (updated every 5 ms); the note itself stays on
    # its pitch. The voice starts at half its strength (a key answers at once), is whole after
    # 30 ms and fades over its last half second.
    harmonics = [k for k in range(1, 40) if k * hz < 5000]
    out = [0.0] * n
    block = int(0.005 * RATE)
    for start in range(0, n, block):
        t = start / RATE
        fm = formants_at(t)
        gains = [weight(k * hz, fm) / k for k in harmonics]
        if start + block < n:
            fm2 = formants_at((start + block) / RATE)
            gains2 = [weight(k * hz, fm2) / k for k in harmonics]
        else:
            gains2 = gains
        for i in range(start, min(start + block, n)):
            x = (i - start) / block
            s = 0.0
            phase = 2 * math.pi * hz * i / RATE
            for j, k in enumerate(harmonics):
                s += (gains[j] + (gains2[j] - gains[j]) * x) * math.sin(k * phase)
            out[i] = s
    for i in range(n):
        t = i / RATE
        swell = 0.5 + 0.5 * min(1.0, t / 0.03)
        fade = min(1.0, max(0.0, (1.05 - t) / 0.5))
        out[i] *= swell * fade
    return out


VOICES = {"musicbox": music_box, "bells": bells, "cat": cat}


def main():
    voice, hz, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    n = int(SECONDS * RATE)
    samples = VOICES[voice](hz, n)
    # 1 ms into the attack, and no step at the end.
    for i in range(int(0.001 * RATE)):
        samples[i] *= i / (0.001 * RATE)
    peak = max(abs(s) for s in samples) or 1.0
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(28000 * s / peak)))
                                 for s in samples))


if __name__ == "__main__":
    main()
