// The page's side of the browser platform: what the C++ of engine/web/src/WebPlatform.cpp calls
// in the page (declared there as extern "C"), linked in with emscripten's --js-library. Plain
// JavaScript, read by `node --check` in the test command.
mergeInto(LibraryManager.library, {
  pmp_option: function(name) {
    const o = window.pocketMelody || {};
    return o[UTF8ToString(name)] ? 1 : 0;
  },
  // ?NAME=X: the level from 0 to 1, or -1 when there is none (or it is no such number).
  pmp_level_option: function(name) {
    const text = (window.pocketMelody || {})[UTF8ToString(name)];
    const level = text === null || text === undefined || text === "" ? NaN : Number(text);
    return level >= 0 && level <= 1 ? level : -1;
  },
  pmp_trace_line: function(line) {
    const text = UTF8ToString(line);
    window.pocketMelody.trace.push(JSON.parse(text));
    console.log(text);
  },
  pmp_console: function(warning, line) { (warning ? console.warn : console.log)(UTF8ToString(line)); },
  pmp_css_width: function() { return document.getElementById("canvas").clientWidth; },
  pmp_css_height: function() { return document.getElementById("canvas").clientHeight; },
  pmp_pixel_ratio: function() { return window.devicePixelRatio || 1; },
  pmp_set_canvas_pixels: function(w, h) {
    const canvas = document.getElementById("canvas");
    canvas.width = w;
    canvas.height = h;
  },
  // The page's local storage. A browser may refuse it (a full quota, storage switched off, a
  // private mode): a read then finds nothing (-1) and a write says it failed (0), never throws.
  pmp_store_get: function(key, out, size) {
    try {
      const v = localStorage.getItem(UTF8ToString(key));
      if (v === null || lengthBytesUTF8(v) >= size) return -1;
      stringToUTF8(v, out, size);
      return 1;
    } catch (e) {
      return -1;
    }
  },
  pmp_store_set: function(key, value) {
    try {
      localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },
  // The host's four calls: a share through the browser's share sheet where it has one; the others
  // (and share elsewhere) as hooks a page can set on window.pocketMelody.hooks; logged otherwise.
  pmp_host_call: function(method) {
    const name = UTF8ToString(method);
    const hook = window.pocketMelody.hooks[name];
    if (hook) {
      hook();
      return;
    }
    if (name === "Share" && navigator.share) {
      navigator.share({title: document.title, url: location.href}).catch(() => {});
      return;
    }
    console.log("host: " + name);
  },
  // Web Audio: an interactive (lowest latency) context, resumed by the first touch; effects are
  // buffer sources started at once, each with its rate, pan and gain; the music loops on its own.
  pmp_audio_start: function() {
    const A = window.pocketMelody.audio = {
      context: new (window.AudioContext || window.webkitAudioContext)({latencyHint: "interactive"}),
      buffers: {},
      pending: {},
      effects: [],
      music: null,
      musicName: "",
      musicOffset: 0,
      musicStarted: 0,
      musicLoop: false,
      musicState: "stopped",
    };
    // Everything plays through one gain (the parents' sound level times the toy's gain
    // staging), then the browser's compressor set as a limiter: nothing passes -1 dBFS.
    A.master = A.context.createGain();
    A.limiter = A.context.createDynamicsCompressor();
    A.limiter.threshold.value = -3;
    A.limiter.knee.value = 2;
    A.limiter.ratio.value = 20;
    A.limiter.attack.value = 0.001;
    A.limiter.release.value = 0.06;
    A.master.connect(A.limiter).connect(A.context.destination);
    // Nothing stops in one sample (a click): a source stopped fades out over 8 ms through its
    // own gain first, and music that resumes fades in as long.
    A.fade = 0.008;
    A.through = (source, level) => {
      const gain = A.context.createGain();
      gain.gain.value = level;
      source.fadeGain = gain;
      source.connect(gain);
      return gain;
    };
    A.fadeOut = (source) => {
      const now = A.context.currentTime;
      const gain = source.fadeGain.gain;
      gain.cancelScheduledValues(now);
      gain.setValueAtTime(gain.value, now);
      gain.linearRampToValueAtTime(0, now + A.fade);
      try {
        source.stop(now + A.fade);
      } catch (e) {
      }
    };
    A.fadeIn = (source) => {
      const now = A.context.currentTime;
      source.fadeGain.gain.setValueAtTime(0, now);
      source.fadeGain.gain.linearRampToValueAtTime(1, now + A.fade);
    };
    // Decoded once, from the content the page downloaded into its file system.
    A.decode = (name) => {
      if (A.buffers[name] || A.pending[name]) {
        return A.pending[name] || Promise.resolve(A.buffers[name]);
      }
      let bytes;
      try {
        bytes = FS.readFile("/content/" + name);
      } catch (e) {
        console.warn("sound not found: " + name);
        return (A.pending[name] = Promise.resolve(null));
      }
      const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
      return (A.pending[name] = A.context.decodeAudioData(copy)
        .then((buffer) => {
          A.buffers[name] = buffer;
          return buffer;
        })
        .catch(() => {
          console.warn("cannot decode sound " + name);
          return null;
        }));
    };
    const resume = () => {
      if (A.context.state !== "running") A.context.resume();
    };
    for (const type of ["pointerdown", "touchstart", "keydown", "mousedown"]) {
      window.addEventListener(type, resume, { capture: true });
    }
  },
  pmp_audio_decode: function(file) { window.pocketMelody.audio.decode(UTF8ToString(file)); },
  pmp_audio_play: function(file, loop, pitch, pan, gain) {
    const A = window.pocketMelody.audio;
    const name = UTF8ToString(file);
    const start = (buffer) => {
      if (!buffer) return -1;
      const source = A.context.createBufferSource();
      source.buffer = buffer;
      source.loop = !!loop;
      source.playbackRate.value = pitch;
      const panner = A.context.createStereoPanner();
      panner.pan.value = pan;
      A.through(source, gain).connect(panner).connect(A.master);
      source.start();
      A.effects.push(source);
      source.onended = () => {
        A.effects = A.effects.filter((s) => s !== source);
      };
      return performance.now() - window.pocketMelody.lastInputTime;
    };
    if (A.buffers[name]) return start(A.buffers[name]);
    // Not decoded ahead (a long effect): it starts once decoded.
    A.decode(name).then(start);
    return -2;
  },
  pmp_audio_stop_effects: function() {
    const A = window.pocketMelody.audio;
    for (const s of A.effects) A.fadeOut(s);
    A.effects = [];
  },
  pmp_audio_music: function(file, loop) {
    const A = window.pocketMelody.audio;
    const name = UTF8ToString(file);
    if (A.music) {
      A.fadeOut(A.music);
      A.music = null;
    }
    A.musicName = name;
    A.musicLoop = !!loop;
    A.musicOffset = 0;
    A.musicState = "playing";
    const generation = A.musicGeneration = (A.musicGeneration || 0) + 1;
    A.decode(name).then((buffer) => {
      if (!buffer || A.musicGeneration !== generation || A.musicState !== "playing") return;
      const source = A.context.createBufferSource();
      source.buffer = buffer;
      source.loop = A.musicLoop;
      A.through(source, 1).connect(A.master);
      source.start(0, A.musicOffset);
      A.musicStarted = A.context.currentTime - A.musicOffset;
      source.onended = () => {
        if (A.music === source && !A.musicLoop) A.musicState = "ended";
      };
      A.music = source;
    });
  },
  pmp_audio_music_control: function(op) {
    const A = window.pocketMelody.audio;
    if (op === 0) {  // stop
      A.musicState = "stopped";
      A.musicGeneration = (A.musicGeneration || 0) + 1;
      if (A.music) {
        A.fadeOut(A.music);
        A.music = null;
      }
    } else if (op === 1 && A.musicState === "playing") {  // pause: keep the place
      A.musicState = "paused";
      if (A.music) {
        const length = A.music.buffer.duration;
        A.musicOffset = (A.context.currentTime + A.fade - A.musicStarted) % length;
        A.fadeOut(A.music);
        A.music = null;
      }
    } else if (op === 2 && A.musicState === "paused") {  // resume where it was
      const name = A.musicName, offset = A.musicOffset, loop = A.musicLoop;
      A.musicState = "playing";
      const generation = A.musicGeneration = (A.musicGeneration || 0) + 1;
      A.pending[name].then((buffer) => {
        if (!buffer || A.musicGeneration !== generation) return;
        const source = A.context.createBufferSource();
        source.buffer = buffer;
        source.loop = loop;
        A.through(source, 1).connect(A.master);
        A.fadeIn(source);
        source.start(0, offset);
        A.musicStarted = A.context.currentTime - offset;
        A.music = source;
      });
    }
  },
  // The page's sound stops while it is hidden and goes on where it was when shown: the audio
  // context's clock stands still meanwhile. The game's own music request is left as it is.
  pmp_audio_hidden: function(hidden) {
    const A = window.pocketMelody.audio;
    if (!A) return;
    (hidden ? A.context.suspend() : A.context.resume()).catch(() => {});
  },
  pmp_audio_volume: function(level) {
    const A = window.pocketMelody.audio;
    A.master.gain.setValueAtTime(level, A.context.currentTime);
  },
  // Keeping a child in: from the first touch (the gesture the browser wants for it) the page asks
  // for full screen and for the screen to stay awake, where the browser offers them, and asks for
  // the wake lock again whenever the page is shown anew (a browser lets it go when hidden).
  // window.pocketMelody.stayIn says what was asked and what the browser answered.
  pmp_stay_in: function() {
    const P = window.pocketMelody;
    if (P.stayIn) return;
    const S = P.stayIn = {fullscreen: "not offered", wakeLock: "not offered"};
    const ask = () => {
      const root = document.documentElement;
      if (root.requestFullscreen && !document.fullscreenElement) {
        S.fullscreen = "asked";
        root.requestFullscreen({navigationUI: "hide"})
            .then(() => { S.fullscreen = "granted"; })
            .catch((e) => { S.fullscreen = "refused: " + e.name; });
      }
      if (navigator.wakeLock && navigator.wakeLock.request) {
        S.wakeLock = "asked";
        navigator.wakeLock.request("screen")
            .then(() => { S.wakeLock = "granted"; })
            .catch((e) => { S.wakeLock = "refused: " + e.name; });
      }
    };
    // The touch's own end (or the click) is the gesture a browser grants full screen in.
    for (const type of ["touchend", "click"]) {
      window.addEventListener(type, ask, { capture: true, once: true });
    }
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible" && S.wakeLock === "granted") {
        navigator.wakeLock.request("screen").catch(() => {});
      }
    });
  },
  pmp_audio_music_playing: function() { return window.pocketMelody.audio.musicState === "playing" ? 1 : 0; },
  pmp_export_api: function() {
    window.pocketMelody.viewToClient = (x, y) => {
      const p = Module.ccall("pmp_view_to_client_x", "number", [ "number", "number" ], [ x, y ]);
      const q = Module.ccall("pmp_view_to_client_y", "number", [ "number", "number" ], [ x, y ]);
      return {x: p, y: q};
    };
    window.pocketMelody.dump = () => Module.ccall("pmp_dump", null, [], []);
  },
  pmp_mark_ready: function() { window.pocketMelody.ready = true; },
  // Whether the page asks for animation frames (window.pocketMelody.frameLoop), and how often it
  // stopped asking (frameLoopStops): the play area at rest asks for none.
  pmp_frame_loop: function(on) {
    const P = window.pocketMelody;
    P.frameLoop = !!on;
    if (!on) P.frameLoopStops = (P.frameLoopStops || 0) + 1;
  },
  // What the engine's frames cost in script time: window.pocketMelody.frameStats() since the last
  // resetFrameStats().
  pmp_frame_time: function(ms) {
    const s = window.pocketMelody.stats || (window.pocketMelody.stats = { frames: 0, total: 0, worst: 0 });
    s.frames += 1; s.total += ms; s.worst = Math.max(s.worst, ms);
    if (!window.pocketMelody.frameStats) {
      window.pocketMelody.frameStats = () => {
        const t = window.pocketMelody.stats;
        return { frames: t.frames, meanMs: t.frames ? t.total / t.frames: 0, worstMs: t.worst };
      };
      window.pocketMelody.resetFrameStats = () => {
        window.pocketMelody.stats = { frames: 0, total: 0, worst: 0 };
      };
    }
  },
});
