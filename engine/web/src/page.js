// The page's side of the browser platform: what the C++ of engine/web/src/WebPlatform.cpp calls
// in the page (declared there as extern "C"), linked in with emscripten's --js-library. Plain
// JavaScript, read by `node --check` in the test command.
mergeInto(LibraryManager.library, {
  pmp_option: function(name) {
    const o = window.pocketMelody || {};
    return o[UTF8ToString(name)] ? 1 : 0;
  },
  // A text the page set (window.pocketMelody[NAME]: the language it chose), into the buffer of
  // `size` bytes; its length in bytes, 0 where there is none.
  pmp_text_option: function(name, buffer, size) {
    const text = (window.pocketMelody || {})[UTF8ToString(name)];
    if (typeof text !== "string" || size <= 0) return 0;
    return stringToUTF8(text, buffer, size);
  },
  // ?NAME=X: the level from 0 to 1, or -1 when there is none (or it is no such number).
  pmp_level_option: function(name) {
    const text = (window.pocketMelody || {})[UTF8ToString(name)];
    const level = text === null || text === undefined || text === "" ? NaN : Number(text);
    return level >= 0 && level <= 1 ? level : -1;
  },
  pmp_trace_line: function(line) {
    const text = UTF8ToString(line);
    const event = JSON.parse(text);
    window.pocketMelody.trace.push(event);
    // When each screen came, on the page's clock (ms since the visit began): its figures.
    if (event.ev === "scene-shown") {
      (window.pocketMelody.shownAt = window.pocketMelody.shownAt || {})[event.layer] =
          performance.now();
    }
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
  pmp_audio_start: function(guardCeilingDb, guardWindow, guardAttack, guardRelease) {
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
    // The effects and the music each on a bus of their own; then, as the desktop's mixer does
    // it, the loudness guard over the effects (a toddler's mashing held near ordinary play,
    // the music untouched), one gain (the parents' sound level times the toy's gain staging)
    // and a limiter that looks 2 ms ahead: nothing passes -1 dBFS. Both are AudioWorklets of
    // the page's own (pmp-guard, pmp-limiter); until they are loaded (a moment after the start)
    // the browser's compressor, set as a limiter, stands in for them.
    A.effectsBus = A.context.createGain();
    A.musicBus = A.context.createGain();
    A.master = A.context.createGain();
    A.limiter = A.context.createDynamicsCompressor();
    A.limiter.threshold.value = -3;
    A.limiter.knee.value = 2;
    A.limiter.ratio.value = 20;
    A.limiter.attack.value = 0.001;
    A.limiter.release.value = 0.06;
    A.effectsBus.connect(A.master);
    A.musicBus.connect(A.master);
    A.master.connect(A.limiter).connect(A.context.destination);
    A.outputPeak = () => Promise.resolve(null);  // no tap until the worklets come
    // The two processors, run in the audio worklet's own scope (this function's source is its
    // module): nothing on the audio thread allocates once a processor is made.
    A.worklets = function() {
      // pmp-guard: input 0 the effects, input 1 the music; out: the effects turned down while
      // their power, metered over the window, is above the ceiling (down with the attack's time
      // constant, back up so many dB a second), plus the music as it is.
      class Guard extends AudioWorkletProcessor {
        constructor(options) {
          super();
          const o = options.processorOptions;
          const perFrame = (seconds) => 1 - Math.exp(-1 / (seconds * o.rate));
          this.ceiling = Math.pow(10, o.ceilingDb / 10);
          this.meter = perFrame(o.window);
          this.attack = perFrame(o.attack);
          this.release = Math.pow(10, o.releaseDbPerSecond / (20 * o.rate));
          this.power = 0;
          this.gain = 1;
        }
        process(inputs, outputs) {
          const effects = inputs[0];
          const music = inputs[1];
          const out = outputs[0];
          const frames = out[0].length;
          const channel = (input, c) => input.length === 0 ? null : input[Math.min(c, input.length - 1)];
          const el = channel(effects, 0), er = channel(effects, 1);
          const ml = channel(music, 0), mr = channel(music, 1);
          for (let i = 0; i < frames; i++) {
            const l = el ? el[i] : 0, r = er ? er[i] : 0;
            this.power += ((l * l + r * r) * 0.5 - this.power) * this.meter;
            const wanted = this.power > this.ceiling ? Math.sqrt(this.ceiling / this.power) : 1;
            if (wanted < this.gain) {
              this.gain += (wanted - this.gain) * this.attack;
            } else if (this.gain < 1) {
              this.gain = Math.min(this.gain * this.release, wanted, 1);
            }
            out[0][i] = l * this.gain + (ml ? ml[i] : 0);
            out[1][i] = r * this.gain + (mr ? mr[i] : 0);
          }
          return true;
        }
      }
      // pmp-limiter: the output delayed by twice the attack; the gain, stereo linked, is at most
      // the least any frame in that delay needs to stay under the ceiling, falls towards it by
      // at most 1/attack-frames a frame and recovers with the release's time constant. A frame
      // still over the ceiling after it (none should be) is clipped to it. It keeps the loudest
      // sample it sent, for a tap that asks.
      class Limiter extends AudioWorkletProcessor {
        constructor(options) {
          super();
          const o = options.processorOptions;
          this.ceiling = o.ceiling * 0.99999;
          this.step = 1 / Math.max(1, o.attack * o.rate);
          this.releaseRate = 1 - Math.exp(-1 / (o.release * o.rate));
          this.delay = Math.max(1, Math.round(2 * o.attack * o.rate));
          const size = this.delay + 1;
          this.size = size;
          this.left = new Float32Array(size);
          this.right = new Float32Array(size);
          this.needs = new Float32Array(size);  // each held frame's gain to stay under
          this.window = new Float64Array(size + 1);  // frames of a sliding minimum
          this.head = 0;
          this.tail = 0;
          this.at = 0;
          this.gain = 1;
          this.peak = 0;
          this.port.onmessage = () => {
            this.port.postMessage(this.peak);
            this.peak = 0;
          };
        }
        process(inputs, outputs) {
          const input = inputs[0];
          const out = outputs[0];
          const frames = out[0].length;
          const il = input.length > 0 ? input[0] : null;
          const ir = input.length > 1 ? input[1] : il;
          const n = this.size;
          for (let i = 0; i < frames; i++) {
            const slot = this.at % n;
            const l = il ? il[i] : 0, r = ir ? ir[i] : 0;
            const level = Math.max(Math.abs(l), Math.abs(r));
            // What leaves now is the frame `delay` frames back; the new frame takes its slot
            // after it is read.
            const outSlot = (this.at + 1) % n;
            const sendL = this.left[outSlot], sendR = this.right[outSlot];
            this.left[slot] = l;
            this.right[slot] = r;
            this.needs[slot] = level > this.ceiling ? this.ceiling / level : 1;
            // The sliding minimum over the frames held (the new one and the delay's).
            const ring = this.window.length;
            while (this.tail !== this.head &&
                   this.needs[this.window[(this.tail - 1 + ring) % ring] % n] >= this.needs[slot]) {
              this.tail = (this.tail - 1 + ring) % ring;
            }
            this.window[this.tail] = this.at;
            this.tail = (this.tail + 1) % ring;
            while (this.window[this.head] <= this.at - n) this.head = (this.head + 1) % ring;
            const least = this.needs[this.window[this.head] % n];
            if (least < this.gain) {
              this.gain = Math.max(least, this.gain - this.step);
            } else {
              this.gain = Math.min(least, this.gain + (1 - this.gain) * this.releaseRate);
            }
            let yl = sendL * this.gain, yr = sendR * this.gain;
            yl = Math.max(-this.ceiling, Math.min(this.ceiling, yl));
            yr = Math.max(-this.ceiling, Math.min(this.ceiling, yr));
            out[0][i] = yl;
            out[1][i] = yr;
            this.peak = Math.max(this.peak, Math.abs(yl), Math.abs(yr));
            this.at++;
          }
          return true;
        }
      }
      registerProcessor("pmp-guard", Guard);
      registerProcessor("pmp-limiter", Limiter);
    };
    if (A.context.audioWorklet) {
      const source = "(" + A.worklets.toString() + ")();";
      const module = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
      A.context.audioWorklet.addModule(module).then(() => {
        const rate = A.context.sampleRate;
        const guard = new AudioWorkletNode(A.context, "pmp-guard", {
          numberOfInputs: 2, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: {ceilingDb: guardCeilingDb, window: guardWindow,
                             attack: guardAttack, releaseDbPerSecond: guardRelease, rate}});
        const limiter = new AudioWorkletNode(A.context, "pmp-limiter", {
          numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: {ceiling: 0.8912509, attack: 0.001, release: 0.06, rate}});
        A.effectsBus.disconnect();
        A.musicBus.disconnect();
        A.master.disconnect();
        A.effectsBus.connect(guard, 0, 0);
        A.musicBus.connect(guard, 0, 1);
        guard.connect(A.master).connect(limiter).connect(A.context.destination);
        A.guard = guard;
        A.limiter = limiter;
        // The output's loudest sample since the last asking (a measurement's tap).
        A.outputPeak = () => new Promise((resolve) => {
          limiter.port.onmessage = (event) => resolve(event.data);
          limiter.port.postMessage("peak");
        });
      }).catch((e) => console.warn("the page's limiter did not load (" + e + "): the browser's "
                                   + "compressor limits the sound"));
    }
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
        // The page may still be fetching it (the notes come behind the menu, the music with
        // it): it is decoded once its part has come.
        const page = window.pocketMelody;
        if (!page.restArrived) {
          return (A.pending[name] = new Promise((done) => {
            (page.onArrived = page.onArrived || []).push(done);
          }).then(() => {
            delete A.pending[name];
            return A.decode(name);
          }));
        }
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
      A.through(source, gain).connect(panner).connect(A.effectsBus);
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
      A.through(source, 1).connect(A.musicBus);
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
        A.through(source, 1).connect(A.musicBus);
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
