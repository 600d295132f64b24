#!/usr/bin/python3
"""The toy in a real browser: headless Chromium (WebGL on its software rasteriser) driven with
real touches through its automation interface, reading the page's trace (?trace).

    browser_test.py BUILD_WEB_DIR SIM_BINARY

Skips, saying why, on a machine without Chromium, its driver or Selenium; the README's test
command installs them. Prints one line a case, the figures, and "N passed, N failed".
"""
import functools
import gzip
import http.server
import json
import math
import os
import re
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import TimeoutException
except ImportError:
    print("browser tests skipped: python3-selenium is not installed")
    print("0 passed, 0 failed")
    sys.exit(0)

WEB, SIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
# The toy's gain staging: the page's master gain is the parents' level times this.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "core",
                       "include", "engine", "Audio.h")) as header:
    LOUDEST = float(re.search(r"kLoudestGain = ([0-9.]+)f", header.read()).group(1))
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
if not (os.path.exists(CHROMIUM) and os.path.exists(DRIVER)):
    print("browser tests skipped: chromium and chromium-driver are not installed")
    print("0 passed, 0 failed")
    sys.exit(0)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=WEB))
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
BASE = f"http://127.0.0.1:{server.server_address[1]}/index.html"


def browser(profile, language=None):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    if language is not None:  # the browser's own language, as a parent set it up
        options.add_argument(f"--lang={language}")
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
    flags = ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
             "--disable-background-networking", "--no-first-run", "--disable-component-update",
             "--disable-sync", f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root without it
    for flag in flags:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the console, for a case
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1136, "height": 640, "deviceScaleFactor": 1, "mobile": False})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                                  "maxTouchPoints": 11})
    return driver


def wait(driver, script, seconds=15.0):
    until = time.time() + seconds
    while time.time() < until:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    return None


def trace(driver):
    return driver.execute_script("return window.pocketMelody.trace")


def find(events, ev, **fields):
    return [e for e in events if e.get("ev") == ev and all(e.get(k) == v for k, v in fields.items())]


def client(driver, x, y):
    return driver.execute_script(f"return window.pocketMelody.viewToClient({x}, {y})")


def touch(driver, kind, points):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": p["x"], "y": p["y"], "id": i} for i, p in
                                      enumerate(points)]})


def tap(driver, x, y):
    p = client(driver, x, y)
    touch(driver, "touchStart", [p])
    touch(driver, "touchEnd", [])


results = []
figures = []


def case(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}")


def open_page(driver, query):
    started = time.time()
    try:
        driver.get(f"{BASE}?{query}")
    except TimeoutException:
        # ChromeDriver lost its renderer's answer (a busy machine): the page is asked for again.
        started = time.time()
        driver.get(f"{BASE}?{query}")
    ready = wait(driver, "return window.pocketMelody && window.pocketMelody.ready")
    return ready, time.time() - started


def forget_kept(driver):
    """A first visit again: the page's and the worker's caches emptied, the worker gone."""
    driver.set_script_timeout(15)
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "(async () => {"
        "  if (navigator.serviceWorker) for (const r of await navigator.serviceWorker"
        "      .getRegistrations()) await r.unregister();"
        "  if (window.caches) for (const k of await caches.keys()) await caches.delete(k);"
        "})().then(() => done(true), () => done(false));")


def to_play_area(driver):
    # The menu takes touches once its entrance and welcome are over (3.4 s after it shows).
    wait(driver, "return window.pocketMelody.trace.some(e => e.ev === 'touch-listener' && "
                 "e.layer === 'MainMenu' && e.enabled === true)", 20)
    tap(driver, 730, 465)
    return wait(driver, "return window.pocketMelody.trace.some(e => e.ev === 'scene-shown' && "
                        "e.layer === 'PlayArea')", 10)


def node_centre(driver, name):
    """The view point at the centre of the named node, from a fresh dump of the scene."""
    before = len(trace(driver))
    driver.execute_script("window.pocketMelody.dump()")
    events = trace(driver)
    nodes = [e for e in events[before:] if e["ev"] == "node" and e["name"] == name]
    if not nodes:
        return None
    height = find(events, "launch")[-1]["height"]
    box = nodes[0]["world_box"]
    return (box[0] + box[2]) / 2, height - (box[1] + box[3]) / 2


def tap_node(driver, name):
    at = node_centre(driver, name)
    if at is not None:
        tap(driver, *at)
        time.sleep(0.1)
    return at is not None


def answer_gate(driver):
    """A grown-up reads the question off the trace and taps its two digits."""
    opened = find(trace(driver), "parent-gate", op="open")
    if not opened:
        return False
    answer = opened[-1]["answer"]
    return tap_node(driver, f"Gate_Key_{answer // 10}") and \
        tap_node(driver, f"Gate_Key_{answer % 10}")


def frame_difference(a_png, b_png):
    """Mean largest channel difference and share of far pixels between two PNG files."""
    try:
        from PIL import Image
    except ImportError:
        return None
    a = Image.open(a_png).convert("RGB")
    b = Image.open(b_png).convert("RGB")
    if a.size != b.size:
        return (255.0, 1.0)
    total = 0
    far = 0
    pa, pb = a.load(), b.load()
    w, h = a.size
    for y in range(0, h, 2):
        for x in range(0, w, 2):
            d = max(abs(pa[x, y][c] - pb[x, y][c]) for c in range(3))
            total += d
            far += d > 40
    n = (w // 2) * (h // 2)
    return total / n, far / n


with tempfile.TemporaryDirectory() as profile:
    driver = browser(profile)
    try:
        ready, seconds = open_page(driver, "trace&store=fresh")
        figures.append(f"page opened to the loading screen on the canvas: {seconds:.2f} s")
        events = trace(driver)
        case("the page launches the game: the loading screen comes on the canvas",
             bool(ready) and bool(find(events, "scene-shown", layer="LoadingScreen")))
        shot_loading = os.path.join(profile, "loading-web.png")
        driver.save_screenshot(shot_loading)
        case("the main menu follows",
             bool(wait(driver, "return window.pocketMelody.trace.some(e => e.ev === "
                               "'scene-shown' && e.layer === 'MainMenu')", 10)))
        # The busiest screen: the menu's entrance, wobbles and star bursts, drawn every frame.
        driver.execute_script("window.pocketMelody.resetFrameStats()")
        time.sleep(3.0)
        stats = driver.execute_script("return window.pocketMelody.frameStats()")
        figures.append(f"a frame of the main menu (update and WebGL drawing) in script time: mean "
                       f"{stats['meanMs']:.2f} ms, worst {stats['worstMs']:.2f} ms over "
                       f"{stats['frames']} frames")
        case("a touch on the play button opens the play area", bool(to_play_area(driver)))
        time.sleep(1.5)  # the voice-over's first hop and the pulses are over
        shot_play = os.path.join(profile, "play-web.png")
        driver.save_screenshot(shot_play)
        if os.environ.get("PMP_BROWSER_SCREENSHOT"):
            # For the README: the toy in the browser.
            driver.save_screenshot(os.environ["PMP_BROWSER_SCREENSHOT"])

        # A key struck sounds: its note is handed to Web Audio in the touch's own task.
        delays = []
        for _ in range(8):
            before = len(trace(driver))
            tap(driver, 292, 478)  # key 3
            time.sleep(0.3)
            started = [e for e in trace(driver)[before:] if e["ev"] == "sound-start"]
            delays += [e["delay_ms"] for e in started if e["file"] == "piano_white_key3.mp3"]
        case("a key struck sounds its note", len(delays) >= 6, f"{len(delays)} of 8 strikes heard")
        if delays:
            figures.append(f"touch to sound handed to Web Audio: median {statistics.median(delays):.1f}"
                           f" ms, worst {max(delays):.1f} ms over {len(delays)} strikes")
        latency = driver.execute_script(
            "const c = window.pocketMelody.audio.context;"
            "return [c.baseLatency || 0, c.outputLatency || 0, c.sampleRate];")
        figures.append(f"audio context: base latency {1000 * latency[0]:.1f} ms, output latency "
                       f"{1000 * latency[1]:.1f} ms, {latency[2]} Hz")

        # The mouse is one finger, and the keyboard's row strikes the keys (D is key 3, F key 4).
        before = len(trace(driver))
        p = client(driver, 514, 478)  # key 5
        for kind in ("mousePressed", "mouseReleased"):
            driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": p["x"], "y": p["y"], "button": "left", "clickCount": 1})
        time.sleep(0.3)
        for code, key in (("KeyF", "f"),):
            driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "code": code,
                                                              "key": key})
            driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "code": code,
                                                              "key": key})
        time.sleep(0.3)
        notes = [e["file"] for e in trace(driver)[before:]
                 if e["ev"] == "audio" and e.get("op") == "play-effect"]
        case("a mouse click and a key of the keyboard's row strike their keys",
             notes == ["piano_white_key5.mp3", "piano_white_key4.mp3"], ", ".join(notes))

        # A slide across the keys strikes each key it crosses.
        before = len(trace(driver))
        points = [client(driver, 70 + 111 * k, 478) for k in range(6)]
        touch(driver, "touchStart", [points[0]])
        for p in points[1:]:
            time.sleep(0.25)
            touch(driver, "touchMove", [p])
        touch(driver, "touchEnd", [])
        time.sleep(0.3)
        notes = [e["file"] for e in trace(driver)[before:]
                 if e["ev"] == "audio" and e.get("op") == "play-effect"]
        case("a slide across the keys plays the keys it crosses", len(set(notes)) >= 4,
             ", ".join(notes))

        # The simulator's dump, from the page.
        driver.execute_script("window.pocketMelody.dump()")
        dumped = [e for e in trace(driver) if e["ev"] == "dump-end"]
        case("the page dumps its scene as the simulator does", bool(dumped) and dumped[-1]["nodes"] > 40)

        # The screens drawn by WebGL against the simulator's off-screen render of the same
        # screens (software renderer): the loading screen, and the play area at rest.
        with tempfile.TemporaryDirectory() as work:
            script = os.path.join(work, "shots.sim")
            with open(script, "w") as out:
                out.write("launch\nframes 2\nscreenshot loading.png\nadvance 6\ntap 730 465\n"
                          "advance 2\nscreenshot play.png\n")
            subprocess.run([SIM, script], cwd=work, stdout=subprocess.DEVNULL, check=True)
            for name, web, sim in (("loading screen", shot_loading, "loading.png"),
                                   ("play area", shot_play, "play.png")):
                d = frame_difference(web, os.path.join(work, sim))
                if d is None:
                    print(f"skip the {name} against the desktop's render: no Python imaging here")
                    continue
                figures.append(f"{name} in the browser against the desktop's render: mean "
                               f"{d[0]:.2f} levels, {100 * d[1]:.2f} % of pixels far")
                case(f"the {name} looks as on the desktop", d[0] < 6.0 and d[1] < 0.05)

        # The store is the page's local storage: what the game flushed is there after a reload.
        ready, _ = open_page(driver, "trace")
        stored = wait(driver, "return localStorage.getItem('SoundOn')", 5)
        case("the store's flushed value is in the page's local storage after a reload",
             stored == "true", str(stored))

        # Offline after one visit: the service worker has every file.
        # The service worker has kept every file once it is active and controls the page.
        controlled = wait(driver, "return navigator.serviceWorker && "
                                  "navigator.serviceWorker.controller !== null", 20)
        if not controlled:
            print("note: the service worker did not take control of the page")
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
        try:
            ready, _ = open_page(driver, "trace&store=fresh")
        except Exception as fault:  # the browser's own error page: the page did not come
            ready = False
            print(f"note: {str(fault).splitlines()[0]}")
        case("the page starts with the network off after one visit", bool(ready))
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

        # ?play-along: a card starts its tune on the keys.
        ready, _ = open_page(driver, "trace&store=fresh&play-along")
        to_play_area(driver)
        time.sleep(1.0)
        tap(driver, 775, 97)  # Twinkle Twinkle's card
        time.sleep(0.3)
        started = find(trace(driver), "play-along", op="start")
        tap(driver, 292, 478)
        time.sleep(0.3)
        played = find(trace(driver), "play-along", op="note")
        case("?play-along: a card starts its tune and a key plays its first note",
             bool(started) and bool(played) and played[0]["file"] == "piano_white_key1.mp3")
        # A page is handed to a child: its first run starts with the parent gate on. More games
        # asks the question; the page's hook runs only once a grown-up has answered it.
        driver.execute_script("localStorage.clear()")
        ready, _ = open_page(driver, "trace")
        driver.execute_script("window.pocketMelody.hooks.MoreGame = () => {"
                              " window.moreGames = (window.moreGames || 0) + 1; }")
        wait(driver, "return window.pocketMelody.trace.some(e => e.ev === 'touch-listener' && "
                     "e.layer === 'MainMenu' && e.enabled === true)", 20)
        case("a first visit stores the parent gate as on",
             driver.execute_script("return localStorage.getItem('ParentGate')") == "true")
        tap(driver, 1019, 515)  # more games
        time.sleep(0.3)
        asked = find(trace(driver), "parent-gate", op="open", **{"for": "MoreGame"})
        before = driver.execute_script("return window.moreGames || 0")
        answer_gate(driver)
        time.sleep(0.2)
        after = driver.execute_script("return window.moreGames || 0")
        case("the parent gate asks before more games and passes with the answer's two digits",
             bool(asked) and before == 0 and after == 1 and
             bool(find(trace(driver), "parent-gate", op="passed")), f"{before} -> {after} calls")
        stay = driver.execute_script("return window.pocketMelody.stayIn")
        case("the first touch asks the browser for full screen and a wake lock", bool(stay) and
             stay["fullscreen"] != "not offered", str(stay))
        tap(driver, 1019, 515)
        time.sleep(0.3)
        tap(driver, 5, 5)  # outside the keypad
        time.sleep(0.2)
        case("a tap outside the keypad closes the gate without the host call",
             bool(find(trace(driver), "parent-gate", op="failed", how="outside")) and
             driver.execute_script("return window.moreGames") == 1)
        # The parents' corner: the lock held 2 s, the question, then the switches.
        to_play_area(driver)
        time.sleep(1.0)
        lock = node_centre(driver, "Bt_Parents")
        if lock is not None:
            touch(driver, "touchStart", [client(driver, *lock)])
            time.sleep(2.4)
            touch(driver, "touchEnd", [])
            time.sleep(0.2)
        answer_gate(driver)
        time.sleep(0.2)
        opened = bool(find(trace(driver), "parents-corner", op="open"))
        tap_node(driver, "Corner_PlayAlong_Switch")
        tap_node(driver, "Corner_Volume_3")
        gain = driver.execute_script("return window.pocketMelody.audio.master.gain.value")
        tap_node(driver, "Corner_Close")
        stored = driver.execute_script("return [localStorage.getItem('PlayAlong'), "
                                       "localStorage.getItem('Volume')]")
        case("the parents' corner behind the gate switches playing along and the sound level",
             opened and stored == ["true", "0.5"] and abs(gain - 0.5 * LOUDEST) < 1e-6 and
             bool(find(trace(driver), "parents-corner", op="close")), f"{stored}, gain {gain}")
        # ?volume=X sets the level from the address, kept like the others.
        ready, _ = open_page(driver, "trace&store=fresh&volume=0.25")
        case("?volume=0.25: the sound level the page plays at",
             bool(find(trace(driver), "audio", op="set-volume", value=0.25)) and
             abs(driver.execute_script("return window.pocketMelody.audio.master.gain.value")
                 - 0.25 * LOUDEST) < 1e-6)

        # Eleven fingers at once on every key, every finger on, at the loudest level: the page's
        # own limiter keeps its output (read by a tap at its end) at -1 dBFS or below.
        driver.execute_script("localStorage.clear(); localStorage.setItem('ParentGate', 'false');"
                              "localStorage.setItem('EveryFinger', 'true');"
                              "localStorage.setItem('Volume', '1');")
        ready, _ = open_page(driver, "trace")
        to_play_area(driver)
        limited = wait(driver, "return !!window.pocketMelody.audio.guard", 10)
        keys = [node_centre(driver, f"Key_{n}") for n in range(1, 12)]
        driver.set_script_timeout(10)
        read_peak = ("window.pocketMelody.audio.outputPeak()"
                     ".then(arguments[arguments.length - 1])")
        driver.execute_async_script(read_peak)  # from now on
        for _ in range(4):
            touch(driver, "touchStart", [client(driver, x, y) for x, y in keys if x is not None])
            time.sleep(0.05)
            touch(driver, "touchEnd", [])
            time.sleep(0.6)
        peak = driver.execute_async_script(read_peak)
        struck = len(find(trace(driver), "audio", op="play-effect"))
        peak_db = 20 * math.log10(peak) if peak else float("-inf")
        case("eleven fingers at once at the loudest level stay under -1 dBFS at the page's output",
             bool(limited) and peak is not None and 0 < peak <= 0.8913 and struck >= 40,
             f"peak {peak_db:.2f} dBFS, {struck} notes")
        driver.execute_script("localStorage.clear()")

        # At rest the play area asks for no animation frames; a touch wakes the loop, and it
        # stops again once the hop is over. Touch to sound at rest, beside trivial pages with
        # and without a frame loop, in this run (figures; timings are not judged here).
        ready, _ = open_page(driver, "trace&store=fresh")
        to_play_area(driver)
        time.sleep(2.0)
        resting = driver.execute_script("return window.pocketMelody.frameLoop")
        driver.execute_script("window.pocketMelody.resetFrameStats()")
        time.sleep(1.0)
        still = driver.execute_script("return window.pocketMelody.frameStats().frames")
        tap(driver, 292, 478)
        woke = driver.execute_script("return window.pocketMelody.frameLoop")
        time.sleep(0.6)
        case("the play area at rest asks for no animation frames; a touch wakes them, the rest "
             "stops them again", resting is False and still == 0 and woke is True and
             driver.execute_script("return window.pocketMelody.frameLoop") is False,
             f"at rest {resting}, {still} frames in 1 s, after a touch {woke}")
        rest_delays = []
        for _ in range(20):
            before = len(trace(driver))
            tap(driver, 292, 478)
            time.sleep(0.45)  # the hop is over and the loop has stopped
            rest_delays += [e["delay_ms"] for e in trace(driver)[before:]
                            if e["ev"] == "sound-start"]
        menu_delays = []
        ready, _ = open_page(driver, "trace&store=fresh")
        wait(driver, "return window.pocketMelody.trace.some(e => e.ev === 'touch-listener' && "
                     "e.layer === 'MainMenu' && e.enabled === true)", 20)
        for _ in range(10):
            before = len(trace(driver))
            tap(driver, 300, 300)  # Santa laughs: the menu animates all the while
            time.sleep(0.3)
            menu_delays += [e["delay_ms"] for e in trace(driver)[before:]
                            if e["ev"] == "sound-start"]
        trivial = {}
        for name, loop in (("without a frame loop", False), ("with a frame loop", True)):
            page = ("data:text/html,<body style='margin:0;height:100vh'><script>window.d=[];"
                    "addEventListener('touchstart',e=>{d.push(performance.now()-e.timeStamp)},"
                    "{passive:true});" + ("(function f(){requestAnimationFrame(f)})();" if loop
                                          else "") + "</script></body>")
            driver.get(page)
            for _ in range(20):
                touch(driver, "touchStart", [{"x": 300, "y": 300}])
                touch(driver, "touchEnd", [])
                time.sleep(0.1)
            trivial[name] = driver.execute_script("return window.d")
        if rest_delays and menu_delays and all(trivial.values()):
            figures.append(
                "touch to sound, median / worst: the play area at rest "
                f"{statistics.median(rest_delays):.1f} / {max(rest_delays):.1f} ms, the animating "
                f"main menu {statistics.median(menu_delays):.1f} / {max(menu_delays):.1f} ms; a "
                "trivial page's touch handler without a frame loop "
                f"{statistics.median(trivial['without a frame loop']):.1f} / "
                f"{max(trivial['without a frame loop']):.1f} ms, with one "
                f"{statistics.median(trivial['with a frame loop']):.1f} / "
                f"{max(trivial['with a frame loop']):.1f} ms")

        # Hidden, the page is quiet: its audio context stands still, and goes on where it was
        # when the page is shown again.
        ready, _ = open_page(driver, "trace&store=fresh")
        wait(driver, "return window.pocketMelody.audio.context.state === 'running'", 5)
        set_hidden = ("Object.defineProperty(document, 'hidden', {value: %s, configurable: true});"
                      "Object.defineProperty(document, 'visibilityState', {value: '%s', "
                      "configurable: true});document.dispatchEvent(new Event('visibilitychange'));")
        driver.execute_script(set_hidden % ("true", "hidden"))
        hidden = wait(driver, "return window.pocketMelody.audio.context.state === 'suspended'", 5)
        clock = driver.execute_script("return window.pocketMelody.audio.context.currentTime")
        time.sleep(1.5)
        later = driver.execute_script("return window.pocketMelody.audio.context.currentTime")
        driver.execute_script(set_hidden % ("false", "visible"))
        shown = wait(driver, "return window.pocketMelody.audio.context.state === 'running'", 5)
        music = driver.execute_script("return window.pocketMelody.audio.musicState")
        case("hidden, the page's sound stands still; shown, it goes on where it was",
             bool(hidden) and later - clock < 0.2 and bool(shown) and music == "playing",
             f"clock {clock:.2f} -> {later:.2f} s while hidden, music {music}")

        # A storage that is full before the first visit: the toy starts, plays, and says so once.
        driver.get(BASE.replace("index.html", "manifest.webmanifest"))
        filled = driver.execute_script(
            "localStorage.clear(); const big = 'x'.repeat(1 << 20); let i = 0;"
            "try { for (;;) localStorage.setItem('fill' + i++, big); } catch (e) {}"
            "try { for (let j = 0; j < 1024; ++j) localStorage.setItem('small' + j, 'x'.repeat(1024)); } catch (e) {}"
            "try { for (let j = 0; j < 1024; ++j) localStorage.setItem('s' + j, 'x'); } catch (e) {}"
            "return i;")
        driver.get_log("browser")
        ready, _ = open_page(driver, "trace")
        started = bool(ready) and bool(to_play_area(driver))
        time.sleep(1.0)
        before = len(trace(driver))
        tap(driver, 292, 478)
        time.sleep(0.3)
        heard = [e for e in trace(driver)[before:] if e["ev"] == "sound-start"]
        refused = [e for e in trace(driver) if e["ev"] == "warning" and "storage" in e["text"]]
        case("a storage full before the first visit: the page becomes ready, a key sounds, and "
             "the refusal is said once", started and bool(heard) and len(refused) == 1,
             f"{filled} MiB filled, {len(refused)} warnings")
        driver.execute_script("localStorage.clear()")

        # Whole on every screen: held upright, a drawn "turn me" picture covers the canvas.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 3,
                                "mobile": True})
        upright = driver.execute_script("return getComputedStyle(document.getElementById('turn'))"
                                        ".display")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1136, "height": 640, "deviceScaleFactor": 1,
                                "mobile": False})
        lying = driver.execute_script("return getComputedStyle(document.getElementById('turn'))"
                                      ".display")
        manifest = driver.execute_script(
            "return fetch('manifest.webmanifest').then(r => r.json())")
        sizes = {(i["sizes"], i.get("purpose", "any")) for i in manifest["icons"]}
        description = driver.execute_script(
            "const m = document.querySelector('meta[name=description]'); return m && m.content")
        case("held upright the page asks to be turned; the manifest has a 192-pixel and a "
             "maskable icon; the page a description",
             upright == "flex" and lying == "none" and ("192x192", "any") in sizes and
             ("512x512", "maskable") in sizes and bool(description),
             f"upright {upright}, lying {lying}")

        # Sharp on every screen: at 2 pixels a point the page fetches the pictures drawn at twice
        # their size (and not the others), and the scene is the same to the point.
        def scene_lines():
            before = len(trace(driver))
            driver.execute_script("window.pocketMelody.dump()")
            return [json.dumps({k: v for k, v in e.items() if k not in ("t", "frame")})
                    for e in trace(driver)[before:]]

        shots = os.environ.get("PMP_BROWSER_SCREENSHOTS")
        dumps, bytes_at = {}, {}
        for ratio, width, height, name in ((1, 1136, 640, "desktop"), (2, 1136, 640, "double"),
                                           (2, 1280, 800, "tablet"), (3, 844, 390, "phone")):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": height,
                                    "deviceScaleFactor": ratio, "mobile": ratio > 1})
            ready, _ = open_page(driver, "trace&store=fresh")
            to_play_area(driver)
            time.sleep(1.5)
            if width == 1136:
                dumps[ratio] = scene_lines()
            files = list(driver.execute_script("return window.pocketMelody.files"))
            packages = sorted(f for f in files if f.startswith("pocket-melody-") and
                              f.endswith(".data"))
            bytes_at[name] = (ratio, packages, sum(
                os.path.getsize(os.path.join(WEB, f)) for f in set(files)
                if os.path.exists(os.path.join(WEB, f)) and
                f.startswith("pocket-melody")))
            if shots:
                driver.save_screenshot(os.path.join(shots, f"browser-{name}.png"))
        if shots:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 390, "height": 844, "deviceScaleFactor": 3,
                                    "mobile": True})
            time.sleep(0.5)
            driver.save_screenshot(os.path.join(shots, "browser-portrait.png"))
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1136, "height": 640, "deviceScaleFactor": 1,
                                "mobile": False})
        for name, (ratio, packages, total) in bytes_at.items():
            figures.append(f"the page on the {name} screen ({ratio} pixels a point): "
                           f"{', '.join(packages)}; {total / 1024 / 1024:.1f} MiB of code and content")
        case("at 2 pixels a point the page fetches only the double-size pictures, and its scene "
             "is the same as at 1",
             bytes_at["double"][1] == ["pocket-melody-first-2x.data", "pocket-melody-menu-2x.data",
                                       "pocket-melody-rest-2x.data"] and
             bytes_at["desktop"][1] == ["pocket-melody-first.data", "pocket-melody-menu.data",
                                        "pocket-melody-rest.data"] and
             len(dumps.get(1, [])) > 40 and dumps.get(1) == dumps.get(2),
             f"{bytes_at['double'][1]} / {bytes_at['desktop'][1]}, "
             f"{len(dumps.get(1, []))} and {len(dumps.get(2, []))} dump lines")

        # Without ?trace the game's log goes to the console, and a request to the host goes to
        # the console when the page has no hook for it (the page runs no Java VM to ask).
        driver.execute_script("localStorage.clear(); localStorage.setItem('ParentGate', 'false')")
        driver.get_log("browser")  # what came before
        ready, _ = open_page(driver, "")
        console = []
        for _ in range(40):  # more games, once the main menu takes touches
            tap(driver, 1019, 515)
            time.sleep(0.5)
            console += [e["message"] for e in driver.get_log("browser")]
            if any('host: MoreGame' in m for m in console):
                break
        logged = (bool(ready) and any('log: ' in m for m in console) and
                  any('host: MoreGame' in m for m in console))
        case("without ?trace the game's log and its host requests are in the console", logged,
             "" if logged else " / ".join(console)[:300])
        # The renderer beside a plain WebGL program: 10,000 sprites of one picture.
        # Chromium's driver may give up waiting for a renderer that is busy building the
        # benchmark's 10,000 sprites (seen once in a loaded run): the page is asked for once more.
        try:
            driver.get(BASE.replace("index.html", "bench/index.html"))
        except TimeoutException:
            driver.get(BASE.replace("index.html", "bench/index.html"))
        bench = wait(driver, "return window.benchResult", 60)
        if bench:
            figures.append(f"{bench['sprites']} sprites of one picture: {bench['drawCalls']} draw "
                           f"calls, {bench['engineMs']:.2f} ms a frame against a plain WebGL "
                           f"program's {bench['plainMs']:.2f} ms "
                           f"(x{bench['engineMs'] / max(bench['plainMs'], 1e-9):.2f})")
        case("10,000 sprites of one picture take at most 10 draw calls",
             bool(bench) and bench["drawCalls"] <= 10, str(bench and bench["drawCalls"]))
    finally:
        driver.quit()



# --- a server that fails, and a server of two builds ----------------------------------------
class Flaky(http.server.SimpleHTTPRequestHandler):
    """Serves `root` (a list of one folder, changed by the test), with the cache headers of a
    common static host, and answers 503 for the files named in `failing` until `until`."""
    root = [WEB]
    failing = set()
    until = [0.0]
    extra_headers = {}

    def translate_path(self, path):
        relative = path.split("?", 1)[0].split("#", 1)[0].lstrip("/") or "index.html"
        return os.path.join(self.root[0], relative)

    def do_GET(self):
        name = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
        if name in self.failing and time.time() < self.until[0]:
            self.send_error(503, "Service Unavailable")
            return
        try:
            super().do_GET()
        except (ConnectionResetError, BrokenPipeError):
            pass  # the page went away mid-file (a reload): nothing to tell

    def end_headers(self):
        for key, value in self.extra_headers.items():
            self.send_header(key, value)
        super().end_headers()

    def log_message(self, *args):
        pass


flaky = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Flaky)
flaky.daemon_threads = True
threading.Thread(target=flaky.serve_forever, daemon=True).start()
FLAKY = f"http://127.0.0.1:{flaky.server_address[1]}/index.html"

with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as builds:
    driver = browser(profile)
    try:
        # Each of the toy's packages and its code answered 503 for a while: the page says so
        # over the bar, tries again by itself and starts once the server is back, unreloaded.
        # (Before the game starts, over the bar; behind the menu, over the game.)
        for failing in (["pocket-melody-first.data"], ["pocket-melody.wasm", "pocket-melody.js"],
                        ["pocket-melody-rest.data"]):
            forget_kept(driver)
            Flaky.root[0] = WEB
            # Each iteration a first visit: nothing kept from the one before, not even by the
            # browser's own cache.
            Flaky.extra_headers = {"Cache-Control": "no-cache"}
            Flaky.failing = set(failing)
            Flaky.until[0] = time.time() + 4.0
            driver.get(f"{FLAKY}?trace&store=fresh")
            driver.execute_script("window.sameDocument = true")
            said = wait(driver, "const l = document.getElementById('loading');"
                                "const o = document.getElementById('offline');"
                                "return document.body.classList.contains('offline') && "
                                "getComputedStyle(o).display !== 'none' && (!l || "
                                "getComputedStyle(document.getElementById('bar'))"
                                ".display === 'none')", 4)
            # While it keeps failing the words stay (another file's success does not take them
            # away), and the seconds to the next try count down.
            shown_through = True
            texts = []
            while said and time.time() < Flaky.until[0] - 0.3:
                state = driver.execute_script(
                    "return [document.body.classList.contains('offline'), "
                    "document.getElementById('retry').textContent]")
                if state is None:
                    break
                shown_through = shown_through and state[0]
                if not texts or texts[-1] != state[1]:
                    texts.append(state[1])
                time.sleep(0.1)
            counted = any(a == "2 seconds" and b == "1 second" for a, b in zip(texts, texts[1:]))
            ready = wait(driver, "return window.pocketMelody.ready && window.sameDocument && "
                                 "window.pocketMelody.restArrived", 30)
            case(f"a {' and '.join(failing)} that fails to load is said over the bar until it "
                 "comes, the seconds to the next try counting down, tried again and the toy "
                 "starts once it comes, without a reload",
                 bool(said and ready) and shown_through and counted,
                 f"said {bool(said)}, shown throughout {shown_through}, {texts}, "
                 f"ready {bool(ready)}")
        Flaky.failing = set()
        Flaky.extra_headers = {}

        # A second real build on a server whose files the browser may keep for 10 minutes:
        # the page visited before takes it within three reloads.
        first = os.path.join(builds, "first")
        second = os.path.join(builds, "second")
        subprocess.run(["cp", "-r", WEB, first], check=True)
        subprocess.run(["cp", "-r", WEB, second], check=True)
        with open(os.path.join(second, "index.html")) as page:
            html = page.read()
        with open(os.path.join(second, "index.html"), "w") as page:
            page.write(html.replace("</body>", "<div id='second-build'></div></body>"))
        with open(os.path.join(second, "pocket-melody.js"), "a") as code:
            code.write("\n// the second build\n")
        project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        subprocess.run(["bash", os.path.join(project, "scripts", "web"), "--stamp", second],
                       check=True)
        # Made later than the first, as a new build is: a server answers "not modified" to a
        # file no newer than the copy the browser holds.
        later = time.time() + 60
        for name in os.listdir(second):
            os.utime(os.path.join(second, name), (later, later))
        Flaky.extra_headers = {"Cache-Control": "max-age=600"}
        Flaky.root[0] = first

        def open_flaky():
            driver.get(f"{FLAKY}?trace&store=fresh")
            return wait(driver, "return window.pocketMelody && window.pocketMelody.ready", 30)

        open_flaky()
        controlled = wait(driver, "return navigator.serviceWorker.controller !== null", 30)
        Flaky.root[0] = second
        reloads = 0
        arrived = False
        while bool(controlled) and reloads < 3 and not arrived:
            reloads += 1
            open_flaky()
            time.sleep(3)  # the new worker installs meanwhile
            arrived = bool(driver.execute_script(
                "return document.getElementById('second-build') !== null"))
        case("a new build reaches a page visited before within three reloads, with the files "
             "kept 10 minutes by the browser", arrived,
             f"{reloads} reloads" if arrived else f"still the first build after {reloads} reloads")
        Flaky.extra_headers = {}
    finally:
        driver.quit()

# A browser in German: the page's words (its title, its message while a file cannot be
# fetched) are German, it fetches the German words alone, and the corner's labels are German.
with tempfile.TemporaryDirectory() as profile:
    driver = browser(profile, "de")
    try:
        Flaky.root[0] = WEB
        Flaky.failing = {"pocket-melody-first.data"}
        Flaky.until[0] = time.time() + 3.0
        driver.get(f"{FLAKY}?trace&store=fresh")
        said = wait(driver, "const l = document.getElementById('loading');"
                            "return l && l.classList.contains('offline') && "
                            "document.getElementById('offline').textContent", 4)
        ready = wait(driver, "return window.pocketMelody.ready", 30)
        Flaky.failing = set()
        page = driver.execute_script("return [document.documentElement.lang, document.title]")
        # The words come with the menu's content: what the page took, once that has come.
        wait(driver, "return window.pocketMelody.menuArrived", 30)
        fetched = driver.execute_script(
            "return Object.keys(window.pocketMelody.files)"
            ".filter(n => n.startsWith('pocket-melody-words-'))")
        to_play_area(driver)
        time.sleep(1.0)
        lock = node_centre(driver, "Bt_Parents")
        if lock is not None:
            touch(driver, "touchStart", [client(driver, *lock)])
            time.sleep(2.4)
            touch(driver, "touchEnd", [])
            time.sleep(0.2)
        answer_gate(driver)
        time.sleep(0.3)
        before = len(trace(driver))
        driver.execute_script("window.pocketMelody.dump()")
        labels = {e["name"]: e.get("picture") for e in trace(driver)[before:]
                  if e["ev"] == "node" and str(e.get("name", "")).startswith("Corner_Label_")}
        german = bool(labels) and all(p == f"words/de/{n}.png" for n, p in labels.items())
        case("in a German browser the page speaks German (its title, its message while a file "
             "cannot be fetched), fetches the German words alone, and the corner's labels are "
             "German",
             bool(ready) and page == ["de", "Pocket Melody Parade"] and
             bool(said) and str(said).startswith("Das Spielzeug kann gerade nicht geladen") and
             sorted(set(fetched)) == ["pocket-melody-words-de.data", "pocket-melody-words-de.js"]
             and german,
             f"page {page}, said {said!r}, fetched {sorted(set(fetched))}, labels {labels}")
    finally:
        driver.quit()
flaky.shutdown()

# --- what the first screens use is what the page fetches first ----------------------------------
# The loading screen and the main menu (its entrance, stars and Santa's walk, Santa's laugh,
# the lock and its hint, with the gate on and off) played in the simulator: every picture and
# sound they use is in web/parts.txt's first two parts, since the page shows them before the
# rest has come.
def parts_of(path):
    parts = {}
    for line in open(path, encoding="utf-8"):
        if ":" in line and not line.startswith("#"):
            name, files = line.split(":", 1)
            parts[name.strip()] = set(files.split())
    return parts


PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
early = set().union(*(v for k, v in parts_of(os.path.join(PROJECT, "web", "parts.txt")).items()
                      if k in ("first", "menu")))
used = set()
for gate in ("true", "false"):
    script = (f"preset ParentGate {gate}\nlaunch\nadvance 0.3\ndump\nadvance 6.2\ndump\n"
              "tap 222 345\nadvance 1.3\ndump\nadvance 0.7\ndump\ntouch began 42 36\n"
              "advance 0.2\ntouch ended 42 36\nadvance 0.5\ndump\nadvance 20\ndump\n")
    out = subprocess.run([SIM, "-"], input=script, capture_output=True, text=True).stdout
    for line in out.splitlines():
        event = json.loads(line)
        for field in ("file", "picture"):
            if isinstance(event.get(field), str) and event.get("ev") in ("audio", "node"):
                used.add(event[field])
case("the loading screen and the main menu use only what the page fetches before the rest "
     "(web/parts.txt)", bool(used) and used <= early,
     f"not fetched first: {sorted(used - early)}" if used - early else f"{len(used)} files")


# --- a phone in a cafe: a first visit on a slow link ------------------------------------------
# The page served as web/serve.py serves it (compressed copies, the code as application/wasm)
# on one link of 200,000 bytes a second shared by every answer, 150 ms before each, opened at
# 2 pixels a point in a fresh browser: when the first picture, the loading screen and the main
# menu come, the bytes each needed (by file) beside the floor (those bytes over the link), what
# was fetched twice; Play tapped at once. Then every package failing for its first 6 s: the toy
# still starts, the worker keeps it whole, and with the server gone the next visit starts.
sys.path.insert(0, os.path.join(PROJECT, "web"))
import serve  # noqa: E402

RATE, LATENCY = 200_000, 0.150


class Counted(serve.ToyHandler):
    """The toy's server on the slow link, counting what it sends: (time, file, bytes)."""
    sent = []
    failing_until = [0.0]

    def send_head(self):
        name = self.path.split("?", 1)[0].rsplit("/", 1)[-1] or "index.html"
        if (name.startswith("pocket-melody-") and name.endswith((".js", ".data")) and
                time.time() < self.failing_until[0]):
            time.sleep(self.latency)
            self.send_error(503, "Service Unavailable")
            return None
        head = super().send_head()
        if head is not None:
            length = os.fstat(head.fileno()).st_size
            self.sent.append((time.time(), name, length))
        return head


def slow_server():
    handler = type("Slow", (Counted,), {"link": serve.Link(RATE), "latency": LATENCY,
                                         "directory": WEB})
    server = socketserver.ThreadingTCPServer(
        ("127.0.0.1", 0), functools.partial(handler, directory=WEB))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def phone(profile):
    driver = browser(profile)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1136, "height": 640, "deviceScaleFactor": 2, "mobile": True})
    return driver


def first_visit_figures(driver, url):
    Counted.sent = []
    started = time.time()
    driver.get(url)
    menu = wait(driver, "return window.pocketMelody.shownAt && "
                        "window.pocketMelody.shownAt.MainMenu", 60)
    origin = driver.execute_script("return performance.timeOrigin") / 1000
    shown = driver.execute_script("return window.pocketMelody.shownAt || {}")
    picture = driver.execute_script("return window.pocketMelody.firstPictureAt || null")
    return started, origin, shown, picture, bool(menu)


with tempfile.TemporaryDirectory() as profile:
    slow = slow_server()
    url = f"http://127.0.0.1:{slow.server_address[1]}/index.html?trace&store=fresh"
    driver = phone(profile)
    try:
        lcp_script = ("const done = arguments[arguments.length - 1];"
                      "new PerformanceObserver((list) => { const e = list.getEntries();"
                      " done(e.length ? e[e.length - 1].startTime : null); })"
                      ".observe({ type: 'largest-contentful-paint', buffered: true });"
                      "setTimeout(() => done(null), 2000);")
        _, origin, shown, picture, ok = first_visit_figures(driver, url)
        loading_at = shown.get("LoadingScreen", float("nan")) / 1000
        menu_at = shown.get("MainMenu", float("nan")) / 1000
        driver.set_script_timeout(5)
        lcp = driver.execute_async_script(lcp_script)

        def before(seconds):
            by = {}
            for when, name, length in Counted.sent:
                if when - origin <= seconds:
                    by[name] = by.get(name, 0) + length
            return by

        def twice(seconds):
            names = [name for when, name, _ in Counted.sent if when - origin <= seconds]
            return sorted({n for n in names if names.count(n) > 1})

        first_bytes, menu_bytes = before(loading_at), before(menu_at)
        needed_first = sum(v for k, v in first_bytes.items())
        needed_menu = sum(v for k, v in menu_bytes.items())
        floor_first = needed_first / RATE + 2 * LATENCY
        floor_menu = needed_menu / RATE + 3 * LATENCY
        twice_menu = twice(menu_at)
        # Play at once: the play area comes once its content has, and its keys sound.
        wait(driver, "return window.pocketMelody.trace.some(e => e.ev === 'touch-listener' && "
                     "e.layer === 'MainMenu' && e.enabled === true)", 20)
        tapped = time.time()
        tap(driver, 730, 465)
        area = wait(driver, "return window.pocketMelody.trace.some(e => "
                            "e.ev === 'scene-shown' && e.layer === 'PlayArea')", 60)
        area_after = time.time() - tapped
        time.sleep(0.5)
        key = node_centre(driver, "Key_3")
        if key is not None:
            tap(driver, *key)
        time.sleep(0.3)
        sounded = bool(find(trace(driver), "audio", op="play-effect", file="piano_white_key3.mp3"))
        kept = wait(driver, "return navigator.serviceWorker.controller !== null", 60)
        time.sleep(2)
        twice_all = twice(1e9)
        figures.append(
            f"a first visit at 2 pixels a point on a link of {RATE // 1000} kB/s, {LATENCY * 1000:.0f} "
            f"ms an answer: the first picture at {(picture or float('nan')) / 1000:.1f} s (largest "
            f"contentful paint {(lcp or float('nan')) / 1000:.1f} s), the loading screen's first "
            f"frame at {loading_at:.1f} s (floor {floor_first:.1f} s: {needed_first / 1000:.0f} kB), "
            f"the main menu at {menu_at:.1f} s (floor {floor_menu:.1f} s: {needed_menu / 1000:.0f} kB); "
            f"Play tapped at once: the play area {area_after:.1f} s later")
        figures.append("  before the loading screen: " + ", ".join(
            f"{k} {v / 1000:.0f} kB" for k, v in sorted(first_bytes.items(), key=lambda kv: -kv[1])))
        figures.append("  then before the menu: " + ", ".join(
            f"{k} {v / 1000:.0f} kB" for k, v in sorted(menu_bytes.items(), key=lambda kv: -kv[1])
            if k not in first_bytes))
        figures.append(f"  fetched twice before the menu: {twice_menu or 'nothing'}; in the whole "
                       f"visit (the worker keeping the toy): {twice_all or 'nothing'}")
        case("on a slow phone link the loading screen shows within 8 s and the menu within 12 s, "
             "nothing fetched twice before the menu, and Play tapped at once leads to a play area "
             "whose keys sound",
             ok and loading_at <= 8.0 and menu_at <= 12.0 and not twice_menu and bool(area) and
             sounded and bool(kept) and picture is not None and lcp is not None,
             f"loading {loading_at:.1f} s, menu {menu_at:.1f} s, twice {twice_menu}, play area "
             f"{bool(area)}, sounded {sounded}, kept {bool(kept)}, picture {picture}, lcp {lcp}")
    finally:
        driver.quit()
        slow.shutdown()

with tempfile.TemporaryDirectory() as profile:
    slow = slow_server()
    port = slow.server_address[1]
    url = f"http://127.0.0.1:{port}/index.html?trace&store=fresh"
    driver = phone(profile)
    try:
        Counted.failing_until[0] = time.time() + 6.0
        driver.get(url)
        whole = wait(driver, "return window.pocketMelody.restArrived", 90)
        kept = wait(driver, "return navigator.serviceWorker.controller !== null", 90)
        time.sleep(2)
        Counted.failing_until[0] = 0.0
        slow.shutdown()
        slow.server_close()  # the network gone: nothing answers on that address now
        driver.get(url)
        again = wait(driver, "return window.pocketMelody && window.pocketMelody.ready && "
                             "window.pocketMelody.shownAt && window.pocketMelody.shownAt.MainMenu",
                     30)
        case("a first visit whose every package failed for its first 6 s still starts, is kept "
             "whole, and the next visit starts with the server gone",
             bool(whole) and bool(kept) and bool(again),
             f"whole {bool(whole)}, kept {bool(kept)}, offline start {bool(again)}")
    finally:
        driver.quit()

size = sum(os.path.getsize(os.path.join(WEB, f)) for f in ("pocket-melody.js", "pocket-melody.wasm"))
with open(os.path.join(WEB, "pocket-melody.js"), "rb") as a, \
        open(os.path.join(WEB, "pocket-melody.wasm"), "rb") as b:
    zipped = len(gzip.compress(a.read() + b.read(), 9))
figures.append(f"the page's code (wasm and JavaScript, without content): {size / 1024:.0f} KB, "
               f"{zipped / 1024:.0f} KB gzipped")
server.shutdown()
for line in figures:
    print(line)
passed = sum(1 for r in results if r)
print(f"{passed} passed, {len(results) - passed} failed")
sys.exit(0 if passed == len(results) else 1)
