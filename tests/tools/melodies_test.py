#!/usr/bin/env python3
"""The tool that writes the tunes played along (tools/content/melodies), against the songs'
own sources: every bar of every tune keeps its shape (the direction of every interval inside
it, as written in the ABC), the committed content/melodies.txt is what the tool writes, and a
bar that cannot fit the keys' eight notes stops the tool with an error naming the tune and the
bar. Prints "N passed, N failed"."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "content", "melodies")
MUSIC = os.path.join(ROOT, "content-src", "music")
SONGS = {
    "13_jingle_bells.mp3": "13_jingle_bells.abc",
    "Twinkle Twinkle Full Mix w cheer.mp3": "twinkle.abc",
    "Ring_a_ring_o_roses.mp4": "ring_a_ring_o_roses.abc",
}

loader = importlib.machinery.SourceFileLoader("melodies", TOOL)
spec = importlib.util.spec_from_loader("melodies", loader)
melodies = importlib.util.module_from_spec(spec)
loader.exec_module(melodies)

results = []


def case(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}")


def sign(x):
    return (x > 0) - (x < 0)


for song, abc in SONGS.items():
    path = os.path.join(MUSIC, abc)
    written = melodies.bars(path)
    played = melodies.played_bars(path)
    broken = []
    for number, (source, keys) in enumerate(zip(written, played), 1):
        want = [sign(b[0] - a[0]) for a, b in zip(source, source[1:])]
        got = [sign(b[0] - a[0]) for a, b in zip(keys, keys[1:])]
        steps = [b[0] - a[0] for a, b in zip(source, source[1:])]
        kept = [b[0] - a[0] for a, b in zip(keys, keys[1:])]
        if want != got or steps != kept or not all(0 <= s <= 7 for s, _ in keys):
            broken.append(f"bar {number}: {[s for s, _ in source]} -> {[s for s, _ in keys]}")
    case(f"{abc}: every bar keeps its shape on the keys ({len(written)} bars)",
         len(written) == len(played) and not broken, "; ".join(broken[:3]))

# Ring a Ring o' Roses' second round: "d2 e c3" falls from E to C as written.
ring = melodies.played_bars(os.path.join(MUSIC, "ring_a_ring_o_roses.abc"))
case("Ring a Ring o' Roses: \"d2 e c3\" falls from E to C", [s + 1 for s, _ in ring[11]] == [2, 3, 1],
     str([s + 1 for s, _ in ring[11]]))

with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "melodies.txt")
    subprocess.run([sys.executable, TOOL, out] +
                   [f"{song}={os.path.join(MUSIC, abc)}" for song, abc in SONGS.items()], check=True)
    with open(out, encoding="utf-8") as a, open(os.path.join(ROOT, "content", "melodies.txt"),
                                                encoding="utf-8") as b:
        case("content/melodies.txt is what the tool writes", a.read() == b.read())

    wide = os.path.join(work, "wide.abc")
    with open(wide, "w", encoding="utf-8") as f:
        f.write("X:1\nT:Too wide\nM:4/4\nL:1/4\nK:C\nC E G c|C e g c'|\n")
    run = subprocess.run([sys.executable, TOOL, out, f"wide.mp3={wide}"], capture_output=True,
                         text=True)
    case("a bar wider than the eight notes stops the tool, naming the tune and the bar",
         run.returncode != 0 and "wide.abc: bar 2" in run.stderr, run.stderr.strip())

passed = sum(1 for r in results if r)
print(f"{passed} passed, {len(results) - passed} failed")
sys.exit(0 if passed == len(results) else 1)
