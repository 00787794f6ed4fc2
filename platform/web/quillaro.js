// The page side of the browser front end (an emscripten --js-library). It draws the frames it
// is handed, plays sounds, stores files, fetches, and turns the page's events into calls of
// the game's entry points. It decides nothing about the game.
// [SECTION] boot  [SECTION] drawing  [SECTION] text  [SECTION] sound  [SECTION] files
// [SECTION] network  [SECTION] input  [SECTION] share and links  [SECTION] driver

var LibraryQuillaro = {
  $QW__postset: 'QW.init();',
  $QW: {
    app: 0,
    init: function () {
      QW.sprites = {};   // name -> [{src, w, h, ox, oy, img, at: {scale: {raster, tints}}}]
      QW.runtime = {};   // images loaded at run time: name -> {bitmap, w, h}
      QW.sounds = {};
      QW.layouts = new Map();
      QW.frame = null;   // the last frame drawn: {ops, clear}
      QW.drawn = 0;
      QW.missing = new Set();  // art frames the last frame drew without, still on their way
      QW.artWaits = [];        // called once none is
      // What the first frame needs but the game does not decide, asked for while the wasm
      // still compiles: the fonts, and the save lock and then the saved files. The game starts
      // on its files; its frames are drawn once the fonts are in too.
      QW.fonts = QW.loadFonts().then(function () { QW.fontsIn = true; QW.repaint(); });
      QW.early = QW.lock().then(function (got) { return got && QW.openStore().then(function () { return true; }); });
      QW.early.catch(function () {});  // reported by boot
    },

    // [SECTION] boot

    // A string or bytes in wasm memory for the length of one call.
    withUTF8: function (str, fn) {
      var n = lengthBytesUTF8(str) + 1, p = _malloc(n);
      stringToUTF8(str, p, n);
      try { return fn(p); } finally { _free(p); }
    },
    withBytes: function (bytes, fn) {
      var p = _malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, p);
      try { return fn(p, bytes.length); } finally { _free(p); }
    },

    params: function () { return new URLSearchParams(location.search); },

    // One game per save: a second tab waits for the first to close. True when this page holds it.
    lock: function () {
      if (!navigator.locks) return Promise.resolve(true);
      return new Promise(function (resolve) {
        navigator.locks.request('quillaro-save', {ifAvailable: true}, function (lock) {
          resolve(!!lock);
          if (lock) return new Promise(function () {});  // held for the page's life
        });
      });
    },

    boot: async function () {
      var status = document.getElementById('status');
      var say = function (t) { if (status) status.textContent = t; };
      // Marks for the benchmark's account of where the start goes.
      performance.mark('quillaro-main');
      var failed = function (e) { QW.failed = true; say('Quillaro could not start: ' + e); };
      QW.fonts.catch(failed);
      try {
        if (!(await QW.early)) { say('Quillaro is already running in another tab.'); return; }
      } catch (e) {
        failed(e);
        return;
      }
      performance.mark('quillaro-saves');
      var files = _qw_files_new();
      QW.loadedFiles.forEach(function (f) {
        QW.withUTF8(f.name, function (name) {
          if (f.bytes) QW.withBytes(f.bytes, function (p, n) { _qw_files_loaded(files, name, p, n); });
          else QW.withUTF8(f.reason, function (why) { _qw_files_unreadable(files, name, why); });
        });
      });
      var p = QW.params();
      var given = /^\d{1,20}$/.test(p.get('seed') || '') ? p.get('seed') : String(Math.floor(Math.random() * 4503599627370496));
      var seed = BigInt.asUintN(64, BigInt(given)), half = BigInt(4294967296);
      QW.driver = p.get('driver') === '1';
      QW.app = QW.withUTF8(location.origin, function (origin) {
        // ?set=KEY=VALUE, as the desktop's --set: build settings for this run.
        var sets = p.getAll('set').join('\n');
        return QW.withUTF8(sets, function (s) {
          return _qw_create(files, Number(seed / half), Number(seed % half), QW.driver ? 1 : 0, origin, s);
        });
      });
      performance.mark('quillaro-created');
      QW.canvas = document.getElementById('screen');
      QW.ctx = QW.canvas.getContext('2d', {alpha: false});
      QW.resize();
      window.addEventListener('resize', QW.resize);
      QW.listen();
      _qw_start(QW.app);
      QW.expose();
      if (!QW.failed) say('');
      document.body.classList.add('running');
      // Frames are asked for while the game moves; at rest it asks for none until woken.
      QW.tick = function (t) {
        if (_qw_step(QW.app, t)) requestAnimationFrame(QW.tick);
        else QW.rest();
      };
      // The first frame at once, so that its art is asked for before the next animation frame.
      if (_qw_step(QW.app, performance.now())) requestAnimationFrame(QW.tick);
      else QW.rest();
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
    },

    // The game rests. On a screen coarser than the game's pixels, its art is rasterised at
    // those pixels meanwhile, for a picture of it to share.
    rest: function () {
      QW.resting = true;
      if (!QW.frame || !(QW.view.scale < 1) || !window.requestIdleCallback) return;
      var ops = QW.frame.ops;
      requestIdleCallback(function () {
        ops.forEach(function (op) { if (op.k === 0) QW.picture(op.name, op.frame, 1, -1); });
      });
    },

    loadFonts: function () {
      var faces = [
        ['Quillaro Sans', 'fonts/NotoSans-Regular.ttf', 'normal'], ['Quillaro Sans', 'fonts/NotoSans-Bold.ttf', 'bold'],
        ['Quillaro Thai', 'fonts/NotoSansThai-Regular.ttf', 'normal'], ['Quillaro Thai', 'fonts/NotoSansThai-Bold.ttf', 'bold']];
      return Promise.all(faces.map(function (f) {
        var face = new FontFace(f[0], 'url(' + f[1] + ')', {weight: f[2]});
        document.fonts.add(face);
        return face.load();
      }));
    },

    // Art is fetched when a frame first draws it, and the rest once the first screen is up, so
    // that the first frame waits only for its own. A frame drawn without some of its art is
    // drawn again once that has come.
    loadArt: function (f) {
      if (f.done) return f.done;
      var img = new Image();
      img.src = f.src;
      f.done = img.decode().then(function () { f.img = img; }, function () { f.failed = true; }).then(function () {
        if (!QW.missing.delete(f) || QW.missing.size) return;
        QW.repaint();
        if (!QW.missing.size) QW.artWaits.splice(0).forEach(function (done) { done(); });
      });
      return f.done;
    },

    // The art frames a frame draws, asked for before it can be drawn.
    wantArt: function (ops) {
      ops.forEach(function (op) {
        var frames = op.k === 0 && !QW.runtime[op.name] && QW.sprites[op.name];
        if (!frames || !frames.length) return;
        var n = frames.length, f = frames[((op.frame % n) + n) % n];
        if (f.img || f.failed) return;
        QW.missing.add(f);
        QW.loadArt(f);
      });
    },

    // Every art frame not yet asked for, a few at a time.
    loadAllArt: function () {
      var todo = [];
      Object.keys(QW.sprites).forEach(function (name) { QW.sprites[name].forEach(function (f) { todo.push(f); }); });
      var next = function () { var f = todo.shift(); if (f) QW.loadArt(f).then(next); };
      for (var i = 0; i < 4; i++) next();
    },

    // Resolves once the art the last frame drew without has come.
    artSettled: function () {
      return new Promise(function (resolve) { if (QW.missing.size) QW.artWaits.push(resolve); else resolve(); });
    },

    // [SECTION] drawing

    // Calls drawn into a w x h picture, of which the (x, y, cw, ch) part is kept: a canvas.
    raster: function (calls, w, h, clear, x, y, cw, ch) {
      var c = document.createElement('canvas');
      c.width = w; c.height = h;
      QW.paint(c.getContext('2d'), calls, clear, 1, 0, 0, w, h);
      if (x === 0 && y === 0 && cw === w && ch === h) return c;
      var out = document.createElement('canvas');
      out.width = Math.max(1, cw); out.height = Math.max(1, ch);
      out.getContext('2d').drawImage(c, -x, -y);
      return out;
    },

    resize: function () {
      var c = QW.canvas, dpr = window.devicePixelRatio || 1;
      var w = c.clientWidth, h = c.clientHeight;
      c.width = Math.max(1, Math.round(w * dpr));
      c.height = Math.max(1, Math.round(h * dpr));
      QW.dpr = dpr;
      _qw_resize(QW.app, c.width, c.height, dpr);
      QW.view = {x: _qw_view_x(QW.app), y: _qw_view_y(QW.app), scale: _qw_view_scale(QW.app)};  // device pixels
      QW.repaint();
    },

    repaint: function () {
      if (!QW.frame || !QW.ctx) return;
      if (!QW.fontsIn) { QW.wantArt(QW.frame.ops); return; }  // no text can be drawn yet
      var v = QW.view;
      if (!QW.drawn) performance.mark('quillaro-first-draw');
      QW.missing.clear();
      QW.paint(QW.ctx, QW.frame.ops, QW.frame.clear, v.scale, v.x, v.y, QW.canvas.width, QW.canvas.height);
      QW.drawn++;
      // The first frame is the first drawn with all its art; then the rest of the art comes.
      if (!QW.firstFrameAt && !QW.missing.size) {
        QW.firstFrameAt = performance.now();
        setTimeout(function () {
          QW.loadAllArt();
          _qw_prepare_sounds(QW.app);
          // The first wrapped text need not wait for the word dictionary.
          Array.from(QW.segmenter('word').segment('\u0e17\u0e32\u0e22\u0e04\u0e33 quillaro'));
        }, 0);
      }
    },

    color: function (c, alpha) {
      var a = ((c & 255) / 255) * (alpha === undefined ? 1 : alpha);
      return 'rgba(' + ((c >>> 24) & 255) + ',' + ((c >>> 16) & 255) + ',' + ((c >>> 8) & 255) + ',' + a + ')';
    },

    // The calls as numbers and strings, into objects (see web_renderer.cpp for the layout).
    parse: function (ptr, count, strings) {
      var n = HEAPF64.subarray(ptr >> 3, (ptr >> 3) + count), ops = [], i = 0;
      var str = function () {
        var off = n[i++], len = n[i++];
        return UTF8ArrayToString(HEAPU8.subarray(strings + off, strings + off + len), 0, len);
      };
      while (i < count) {
        var kind = n[i++];
        if (kind === 0) {
          var name = str();
          ops.push({k: 0, name: name, frame: n[i], x: n[i + 1], y: n[i + 2], sx: n[i + 3], sy: n[i + 4], angle: n[i + 5],
                    alpha: n[i + 6], tint: n[i + 7], w: n[i + 8], h: n[i + 9]});
          i += 10;
        } else if (kind === 1) {
          var text = str(), font = str();
          ops.push({k: 1, text: text, font: font, x: n[i], y: n[i + 1], ha: n[i + 2], va: n[i + 3], color: n[i + 4],
                    alpha: n[i + 5], sep: n[i + 6], wrap: n[i + 7], clip: n[i + 8]});
          i += 9;
        } else if (kind === 2) {
          ops.push({k: 2, x1: n[i], y1: n[i + 1], x2: n[i + 2], y2: n[i + 3], color: n[i + 4], outline: n[i + 5]});
          i += 6;
        } else {
          ops.push({k: 3, x1: n[i], y1: n[i + 1], x2: n[i + 2], y2: n[i + 3], r: n[i + 4], color: n[i + 5]});
          i += 6;
        }
      }
      return ops;
    },

    // Draws a frame: the 640 x 1136 screen at k device pixels per screen pixel, its top-left
    // at (ox, oy) of a w x h target; outside it, black bars.
    paint: function (ctx, ops, clear, k, ox, oy, w, h) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      if (ox > 0 || oy > 0) { ctx.fillStyle = '#000'; ctx.fillRect(0, 0, w, h); }
      ctx.setTransform(k, 0, 0, k, ox, oy);
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, 0, 640, 1136);
      ctx.clip();
      if ((clear & 255) === 0) ctx.clearRect(0, 0, 640, 1136);
      else { ctx.fillStyle = QW.color(clear); ctx.fillRect(0, 0, 640, 1136); }
      for (var i = 0; i < ops.length; i++) {
        var op = ops[i];
        if (op.k === 0) QW.sprite(ctx, op, k);
        else if (op.k === 1) QW.text(ctx, op);
        else if (op.k === 2) QW.rect(ctx, op);
        else QW.roundRect(ctx, op);
      }
      ctx.restore();
    },

    rect: function (ctx, op) {
      var x = Math.min(op.x1, op.x2), y = Math.min(op.y1, op.y2), w = Math.abs(op.x2 - op.x1), h = Math.abs(op.y2 - op.y1);
      ctx.globalAlpha = 1;
      ctx.fillStyle = QW.color(op.color);
      if (!op.outline) { ctx.fillRect(x, y, w, h); return; }
      // One screen pixel wide at any scale.
      ctx.fillRect(x, y, w, 1); ctx.fillRect(x, y + h - 1, w, 1);
      ctx.fillRect(x, y + 1, 1, h - 2); ctx.fillRect(x + w - 1, y + 1, 1, h - 2);
    },

    roundRect: function (ctx, op) {
      var x = Math.min(op.x1, op.x2), y = Math.min(op.y1, op.y2), w = Math.abs(op.x2 - op.x1), h = Math.abs(op.y2 - op.y1);
      ctx.globalAlpha = 1;
      ctx.fillStyle = QW.color(op.color);
      ctx.beginPath();
      ctx.roundRect(x, y, w, h, Math.max(0, Math.min(op.r, w / 2, h / 2)));
      ctx.fill();
    },

    // An image frame rasterised at k device pixels per screen pixel (once per scale), tinted.
    picture: function (name, frame, k, tint) {
      var run = QW.runtime[name];
      if (run) return run.bitmap ? {img: run.bitmap, w: run.w, h: run.h, ox: 0, oy: 0} : null;
      var frames = QW.sprites[name];
      if (!frames || !frames.length) return null;
      var n = frames.length, f = frames[((frame % n) + n) % n];
      if (!f.img) {
        if (!f.failed) { QW.missing.add(f); QW.loadArt(f); }
        return null;
      }
      // One raster a scale: the screen's, and 1 for pictures drawn to share, which a screen
      // raster at least as fine serves as well.
      f.at = f.at || {};
      var r = f.at[k];
      if (!r && k === 1) r = Object.keys(f.at).filter(function (s) { return Number(s) >= 1; }).map(function (s) { return f.at[s]; })[0];
      if (!r) {
        var c = document.createElement('canvas');
        c.width = Math.max(1, Math.round(f.w * k));
        c.height = Math.max(1, Math.round(f.h * k));
        c.getContext('2d').drawImage(f.img, 0, 0, c.width, c.height);
        if (k !== 1) Object.keys(f.at).forEach(function (old) { if (Number(old) !== 1) delete f.at[old]; });
        r = f.at[k] = {raster: c, tints: {}};
      }
      var img = r.raster;
      if ((tint >>> 8) !== 0xffffff) {
        var key = tint >>> 8;
        if (!r.tints[key]) {
          var t = document.createElement('canvas');
          t.width = img.width; t.height = img.height;
          var g = t.getContext('2d');
          g.drawImage(img, 0, 0);
          g.globalCompositeOperation = 'multiply';
          g.fillStyle = QW.color(tint | 255);
          g.fillRect(0, 0, t.width, t.height);
          g.globalCompositeOperation = 'destination-in';
          g.drawImage(img, 0, 0);
          r.tints[key] = t;
        }
        img = r.tints[key];
      }
      return {img: img, w: f.w, h: f.h, ox: f.ox, oy: f.oy};
    },

    sprite: function (ctx, op, k) {
      var p = QW.picture(op.name, op.frame, k, op.tint);
      var a = op.alpha * ((op.tint & 255) / 255);
      if (!p || a <= 0 || op.sx === 0 || op.sy === 0) return;
      var sx = Math.abs(op.sx), sy = Math.abs(op.sy);
      if (op.w > 0 && op.h > 0 && p.w > 0 && p.h > 0) { sx = op.w / p.w; sy = op.h / p.h; }
      ctx.save();
      ctx.globalAlpha = Math.min(1, a);
      ctx.translate(op.x, op.y);
      if (op.angle) ctx.rotate(-op.angle * Math.PI / 180);  // the game turns counter-clockwise
      if (op.sx < 0 || op.sy < 0) ctx.scale(op.sx < 0 ? -1 : 1, op.sy < 0 ? -1 : 1);
      ctx.drawImage(p.img, -p.ox * sx, -p.oy * sy, p.w * sx, p.h * sy);
      ctx.restore();
    },

    // [SECTION] text

    fonts: null,  // game font name -> {css, ascent, descent, step}
    fontSpec: function (name) {
      if (!QW.fonts) QW.fonts = {};
      if (QW.fonts[name]) return QW.fonts[name];
      var spec = QW.fontSpecs[name] || QW.fontSpecs['font_ui'];
      if (!spec) return null;
      var weight = spec.bold ? 'bold ' : '';
      var m = QW.measurer(), asc = 0, desc = 0;
      // The taller of the two faces, as the desktop's text engine pairs them.
      [['"Quillaro Sans"', 'Hg'], ['"Quillaro Thai"', '\u0e01']].forEach(function (f) {
        m.font = weight + spec.px + 'px ' + f[0];
        var t = m.measureText(f[1]);
        asc = Math.max(asc, Math.round(t.fontBoundingBoxAscent));
        desc = Math.max(desc, Math.round(t.fontBoundingBoxDescent));
      });
      return (QW.fonts[name] = {css: weight + spec.px + 'px "Quillaro Sans", "Quillaro Thai"', ascent: asc, descent: desc, step: asc + desc});
    },

    measurer: function () {
      if (!QW.measureCtx) QW.measureCtx = document.createElement('canvas').getContext('2d');
      return QW.measureCtx;
    },

    // One segmenter of each kind for the page's life: making one (Thai words load a dictionary)
    // costs more than a frame.
    segmenters: {},
    segmenter: function (granularity) {
      return QW.segmenters[granularity] || (QW.segmenters[granularity] = new Intl.Segmenter('th', {granularity: granularity}));
    },

    // Lines of a text: "#" and newlines break; a wrap width wraps at word boundaries (Thai
    // words too); a clip width keeps one line and cuts it to fit, ending in "…".
    layout: function (op) {
      var key = op.font + '\u0001' + op.sep + '\u0001' + op.wrap + '\u0001' + op.clip + '\u0001' + op.text;
      var hit = QW.layouts.get(key);
      if (hit) return hit;
      var f = QW.fontSpec(op.font);
      if (!f) return null;
      var m = QW.measurer();
      m.font = f.css;
      var width = function (s) { return Math.round(m.measureText(s).width); };
      var lines = [];
      if (op.clip > 0) {
        var line = op.text.split(/[#\n]/)[0];
        if (width(line) > op.clip) {
          var cuts = Array.from(QW.segmenter('grapheme').segment(line), function (s) { return s.index; }).slice(1);
          var lo = 0, hi = cuts.length, best = '\u2026';
          while (lo < hi) {
            var mid = (lo + hi + 1) >> 1, cand = line.slice(0, cuts[mid - 1]) + '\u2026';
            if (width(cand) <= op.clip) { lo = mid; best = cand; } else hi = mid - 1;
          }
          line = best;
        }
        lines.push(line);
      } else {
        op.text.split(/[#\n]/).forEach(function (para) {
          if (!(op.wrap > 0) || width(para) <= op.wrap) { lines.push(para); return; }
          var words = Array.from(QW.segmenter('word').segment(para), function (s) { return s.segment; });
          var cur = '';
          words.forEach(function (w) {
            if (cur && /\S/.test(w) && width((cur + w).trimEnd()) > op.wrap) { lines.push(cur.trimEnd()); cur = w.trimStart(); }
            else cur += w;
          });
          lines.push(cur.trimEnd());
        });
      }
      var out = {font: f, lines: lines.map(function (s) { return {text: s, width: width(s)}; })};
      out.width = out.lines.reduce(function (a, l) { return Math.max(a, l.width); }, 0);
      out.step = op.sep > 0 ? Math.round(op.sep) : f.step;
      out.height = (out.lines.length - 1) * out.step + f.ascent + f.descent;
      if (QW.layouts.size > 4000) QW.layouts.clear();
      QW.layouts.set(key, out);
      return out;
    },

    text: function (ctx, op) {
      var a = ((op.color & 255) / 255) * op.alpha;
      if (a <= 0 || !op.text) return;
      var l = QW.layout(op);
      if (!l) return;
      var top = op.va === 0 ? 0 : op.va === 1 ? l.height / 2 : l.height;
      var anchor = op.ha === 0 ? 0 : op.ha === 1 ? Math.floor(l.width / 2) : l.width;
      var left = Math.round(op.x) - anchor, y0 = Math.round(op.y - top);
      ctx.globalAlpha = 1;
      ctx.font = l.font.css;
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = QW.color(op.color, op.alpha);
      for (var i = 0; i < l.lines.length; i++) {
        var line = l.lines[i];
        var dx = op.ha === 0 ? 0 : op.ha === 1 ? Math.floor((l.width - line.width) / 2) : l.width - line.width;
        ctx.fillText(line.text, left + dx, y0 + i * l.step + l.font.ascent);
      }
    },

    // [SECTION] sound

    audio: null,
    startAudio: function () {
      if (QW.audio || !window.AudioContext) {
        if (QW.audio && QW.audio.state === 'suspended' && !QW.audioResting) QW.audio.resume();
        return;
      }
      QW.restAudio();
      _qw_prepare_sounds(QW.app);
      QW.audio = new AudioContext();
      Object.keys(QW.sounds).forEach(function (name) {
        var s = QW.sounds[name];
        var b = QW.audio.createBuffer(1, s.samples.length, s.rate);
        var ch = b.getChannelData(0);
        for (var i = 0; i < s.samples.length; i++) ch[i] = s.samples[i] / 32768;
        s.buffer = b;
      });
    },

    // A second after the last sound the audio device is let go (a running context renders
    // silence all the while); the next sound takes it again.
    restAudio: function () {
      clearTimeout(QW.audioRest);
      QW.audioRest = setTimeout(function () {
        if (!QW.audio || QW.audio.state !== 'running' || (QW.channels || []).some(Boolean)) return;
        QW.audioResting = true;
        QW.audio.suspend();
      }, 1000);
    },

    // [SECTION] files

    openStore: function () {
      QW.loadedFiles = [];
      return new Promise(function (resolve, reject) {
        var open = indexedDB.open('quillaro', 1);
        open.onupgradeneeded = function () { open.result.createObjectStore('files'); };
        open.onerror = function () { reject(open.error); };
        open.onsuccess = function () {
          QW.db = open.result;
          var store = QW.db.transaction('files', 'readonly').objectStore('files');
          var req = store.openCursor();
          req.onerror = function () { reject(req.error); };
          req.onsuccess = function () {
            var cur = req.result;
            if (!cur) { resolve(); return; }
            var v = cur.value;
            if (v instanceof ArrayBuffer) QW.loadedFiles.push({name: String(cur.key), bytes: new Uint8Array(v)});
            else QW.loadedFiles.push({name: String(cur.key), reason: 'not a file'});
            cur.continue();
          };
        };
      });
    },

    // [SECTION] input

    listen: function () {
      var c = QW.canvas, app = QW.app, field = document.getElementById('typing');
      var at = function (e) { var r = c.getBoundingClientRect(); return [e.clientX - r.left, e.clientY - r.top]; };
      var pointer = function (phase) {
        return function (e) {
          e.preventDefault();
          if (phase === 0) { QW.startAudio(); try { c.setPointerCapture(e.pointerId); } catch (x) {} }
          var p = at(e);
          _qw_pointer(app, phase, e.pointerType === 'mouse' ? 0 : 1, e.pointerId, p[0], p[1]);
        };
      };
      c.addEventListener('pointerdown', pointer(0));
      c.addEventListener('pointermove', pointer(1));
      c.addEventListener('pointerup', pointer(2));
      c.addEventListener('pointercancel', pointer(3));
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      // A lost focus ends the touch held, as a keyboard is reset on blur.
      window.addEventListener('blur', function () { _qw_pointer(app, 3, 0, 0, 0, 0); });
      document.addEventListener('visibilitychange', function () { _qw_hidden(app, document.hidden ? 1 : 0); });
      var keys = {Escape: 1, Backspace: 2, Enter: 3, ArrowLeft: 4, ArrowRight: 5, Home: 6, End: 7};
      window.addEventListener('keydown', function (e) {
        QW.startAudio();
        var k = keys[e.key];
        if (e.key === 'Backspace') e.preventDefault();  // never the browser's "back"
        if (!k || e.isComposing || e.ctrlKey || e.metaKey || e.altKey) return;
        e.preventDefault();
        _qw_key(app, k, e.repeat ? 1 : 0);
      });
      // Typed text arrives through the hidden field, where input methods compose.
      field.addEventListener('beforeinput', function (e) {
        if (e.isComposing || e.inputType === 'insertCompositionText') return;
        e.preventDefault();
        if (e.inputType === 'insertText' && e.data) QW.withUTF8(e.data, function (p) { _qw_text(app, p); });
        else if (e.inputType === 'deleteContentBackward') _qw_key(app, 2, 0);
        else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') _qw_key(app, 3, 0);
      });
      field.addEventListener('compositionupdate', function (e) {
        QW.withUTF8(e.data || '', function (p) { _qw_composition(app, p); });
      });
      field.addEventListener('compositionend', function (e) {
        QW.withUTF8('', function (p) { _qw_composition(app, p); });
        if (e.data) QW.withUTF8(e.data, function (p) { _qw_text(app, p); });
        field.value = '';
      });
      // The browser's Back button is the back key, and never leaves the page.
      history.pushState({quillaro: 1}, '');
      window.addEventListener('popstate', function () {
        history.pushState({quillaro: 1}, '');
        _qw_key(app, 1, 0);
      });
    },

    // [SECTION] driver

    // window.quillaro: the driver's language and what tests read of the page.
    expose: function () {
      var app = QW.app;
      var run = function (line) {
        return QW.withUTF8(line, function (p) {
          var out = _qw_command(app, p), text = UTF8ToString(out);
          _free(out);
          return text;
        });
      };
      var direct = function (line) {
        try {
          var text = run(String(line));
          if (text.startsWith('error: ')) return Promise.reject(new Error(text.slice(7).trimEnd()));
          return Promise.resolve(text);
        } catch (e) {
          return Promise.reject(e);
        }
      };
      var api = {
        // One line of the headless driver's language; resolves to what it prints, or rejects
        // with its error. `settle` waits for real replies between frames, as a player would.
        command: function (line) {
          var w = String(line).trim().split(/\s+/);
          if (w[0] === 'settle' && w.length <= 2) {
            var most = w.length > 1 ? Number(w[1]) : 600;
            if (!(most >= 0) || Math.floor(most) !== most) return Promise.reject(new Error('bad frame count: ' + w[1]));
            return new Promise(function (resolve) {
              var i = 0;
              var next = function () {
                if (i++ >= most || !_qw_busy(app)) { resolve(''); return; }
                run('frames 1');
                setTimeout(next, 1000 / 60);
              };
              next();
            });
          }
          // A picture of the screen is taken once the art it shows has come.
          if (w[0] === 'shot') return QW.artSettled().then(function () { return direct(line); });
          return direct(line);
        },
        framesDrawn: function () { return QW.drawn; },
        // When the first frame was drawn, in ms since the page's navigation began.
        firstFrame: function () { return QW.firstFrameAt || 0; },
        // Where the screen lands on the canvas, in CSS pixels: left, top, CSS pixels a screen pixel.
        view: function () { return [QW.view.x / QW.dpr, QW.view.y / QW.dpr, QW.view.scale / QW.dpr]; },
        // Where `tapobj NAME I` would tap, in screen pixels; null when there is no such object.
        centre: function (name, index) {
          var xy = _malloc(16);
          try {
            var found = QW.withUTF8(String(name), function (p) { return _qw_centre(app, p, index || 0, xy, xy + 8); });
            return found ? [HEAPF64[xy >> 3], HEAPF64[(xy >> 3) + 1]] : null;
          } finally {
            _free(xy);
          }
        },
        backing: function () { return [QW.canvas.width, QW.canvas.height, QW.dpr]; },
        // The boxes of the last frame's texts, in screen pixels: where antialiasing differs.
        textBoxes: function () {
          if (!QW.frame) return [];
          return QW.frame.ops.filter(function (op) { return op.k === 1; }).map(function (op) {
            var l = QW.layout(op);
            if (!l) return null;
            var top = op.va === 0 ? 0 : op.va === 1 ? l.height / 2 : l.height;
            var anchor = op.ha === 0 ? 0 : op.ha === 1 ? Math.floor(l.width / 2) : l.width;
            return [Math.round(op.x) - anchor, Math.round(op.y - top), l.width, l.height];
          }).filter(Boolean);
        },
        // A text drawn by the game's own text path, black on white, as a PNG data address.
        textImage: function (text, font, scale) {
          var k = scale || 1, c = document.createElement('canvas');
          c.width = 640 * k; c.height = 200 * k;
          var ctx = c.getContext('2d');
          ctx.fillStyle = '#fff'; ctx.fillRect(0, 0, c.width, c.height);
          ctx.setTransform(k, 0, 0, k, 0, 0);
          QW.text(ctx, {text: text, font: font, x: 40, y: 40, ha: 0, va: 0, color: 255, alpha: 1, sep: -1, wrap: -1, clip: -1});
          return c.toDataURL('image/png');
        },
        memory: function () {
          return {wasm: HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0};
        },
      };
      window.quillaro = api;
      window.dispatchEvent(new Event('quillaro-ready'));
    },

    // [SECTION] network

    // fetch with the desktop client's limits; calls done(status, bytes, cut) once. With `keep`
    // at 0 or more, a longer body is kept up to there and the rest is never read: cut.
    fetchLimited: function (url, connectMs, totalMs, maxBody, done, keep) {
      var ctl = new AbortController(), reason = 0, cuts = keep >= 0;
      var stop = function (why) { reason = why; ctl.abort(); };
      var connect = setTimeout(function () { stop(-28); }, connectMs);
      var total = setTimeout(function () { stop(-28); }, totalMs);
      var finish = function (status, bytes, cut) { clearTimeout(connect); clearTimeout(total); done(status, bytes, !!cut); };
      var most = cuts ? Math.min(keep, maxBody) : maxBody;
      fetch(url, {redirect: 'manual', signal: ctl.signal, credentials: 'same-origin', cache: 'no-store'}).then(async function (r) {
        clearTimeout(connect);
        if (r.type === 'opaqueredirect') { finish(300, new Uint8Array(0)); return; }
        var announced = Number(r.headers.get('content-length') || 0);
        if (!cuts && announced > maxBody) { stop(-63); finish(-63, null); return; }
        var reader = r.body ? r.body.getReader() : null, parts = [], size = 0, cut = false;
        while (reader) {
          var c = await reader.read();
          if (c.done) break;
          if (size + c.value.length > most) {
            if (!cuts) { stop(-63); finish(-63, null); return; }
            parts.push(c.value.subarray(0, most - size));
            size = most;
            cut = true;
            reader.cancel().catch(function () {});  // the rest is never read
            break;
          }
          size += c.value.length;
          parts.push(c.value);
        }
        var all = new Uint8Array(size), at = 0;
        parts.forEach(function (p) { all.set(p, at); at += p.length; });
        finish(r.status, all, cut);
      }).catch(function () { finish(reason || -7, null); });
    },
  },

  qw_http_get: function (id, url, connectMs, totalMs, maxBody, keep) {
    QW.fetchLimited(UTF8ToString(url), connectMs, totalMs, maxBody, function (status, bytes, cut) {
      if (bytes && bytes.length) QW.withBytes(bytes, function (p, n) { _qw_http_done(QW.app, id, status, p, n, cut ? 1 : 0); });
      else _qw_http_done(QW.app, id, status, 0, 0, 0);
    }, keep);
  },

  qw_image_get: function (url, sprite, totalMs, maxBody) {
    var name = UTF8ToString(sprite);
    QW.fetchLimited(UTF8ToString(url), totalMs, totalMs, maxBody, function (status, bytes) {
      var end = function (ok) { QW.withUTF8(name, function (s) { _qw_image_done(QW.app, s, ok ? 1 : 0); }); };
      if (status !== 200 || !bytes) { end(false); return; }
      createImageBitmap(new Blob([bytes], {type: 'image/png'})).then(function (bitmap) {
        QW.runtime[name] = {bitmap: bitmap, w: bitmap.width, h: bitmap.height};
        end(true);
        QW.repaint();
      }, function () { end(false); });
    });
  },

  qw_file_put: function (name, bytes, length) {
    var key = UTF8ToString(name), value = HEAPU8.slice(bytes, bytes + length).buffer;
    var fail = function (e) {
      QW.withUTF8(key, function (n) { QW.withUTF8(String(e && e.name || 'not stored'), function (r) { _qw_file_failed(QW.app, n, r); }); });
    };
    try {
      // One transaction per file: it lands whole or not at all.
      var tx = QW.db.transaction('files', 'readwrite');
      tx.objectStore('files').put(value, key);
      tx.onerror = function () { fail(tx.error); };
      tx.onabort = function () { fail(tx.error); };
    } catch (e) {
      fail(e);
    }
  },

  // [SECTION] drawing entry points

  qw_draw: function (ops, count, strings, clear) {
    QW.frame = {ops: QW.parse(ops, count, strings), clear: clear};
    QW.repaint();
  },

  qw_raster: function (ops, count, strings, w, h, clear, x, y, cw, ch, length) {
    var out = QW.raster(QW.parse(ops, count, strings), w, h, clear, x, y, cw, ch);
    var bin = atob(out.toDataURL('image/png').split(',')[1]);
    var p = _malloc(bin.length);
    for (var i = 0; i < bin.length; i++) HEAPU8[p + i] = bin.charCodeAt(i);
    HEAP32[length >> 2] = bin.length;
    return p;
  },

  // Drawn now, as the frame stands; encoded by the browser while the frames go on.
  qw_raster_later: function (id, ops, count, strings, w, h, clear, x, y, cw, ch) {
    var calls = QW.parse(ops, count, strings);  // as the frame stands; drawn after it
    var done = function (bytes) {
      if (bytes && bytes.length) QW.withBytes(bytes, function (p, n) { _qw_picture_done(QW.app, id, p, n); });
      else _qw_picture_done(QW.app, id, 0, 0);
    };
    setTimeout(function () {
      QW.raster(calls, w, h, clear, x, y, cw, ch).toBlob(function (blob) {
        if (!blob) { done(null); return; }
        blob.arrayBuffer().then(function (b) { done(new Uint8Array(b)); }, function () { done(null); });
      }, 'image/png');
    }, 0);
    return 1;
  },

  qw_sprite_png: function (name, bytes, length) {
    var key = UTF8ToString(name), data = HEAPU8.slice(bytes, bytes + length);
    QW.runtime[key] = {bitmap: null, w: 0, h: 0};
    createImageBitmap(new Blob([data], {type: 'image/png'})).then(function (bitmap) {
      if (!QW.runtime[key]) return;
      QW.runtime[key] = {bitmap: bitmap, w: bitmap.width, h: bitmap.height};
      QW.repaint();
    }, function () {});
  },

  qw_sprite_release: function (name) { delete QW.runtime[UTF8ToString(name)]; },

  qw_art: function (name, file, frame, w, h, ox, oy) {
    var key = UTF8ToString(name);
    (QW.sprites[key] = QW.sprites[key] || [])[frame] = {src: 'art/' + UTF8ToString(file), w: w, h: h, ox: ox, oy: oy};
  },

  qw_font: function (name, px, bold) {
    QW.fontSpecs = QW.fontSpecs || {};
    QW.fontSpecs[UTF8ToString(name)] = {px: px, bold: !!bold};
  },

  qw_boot: function () { QW.boot(); },

  qw_wake: function () {
    if (!QW.resting) return;
    QW.resting = false;
    requestAnimationFrame(QW.tick);
  },

  // [SECTION] sound entry points

  qw_sound_add: function (name, samples, count, rate) {
    QW.sounds[UTF8ToString(name)] = {samples: HEAP16.slice(samples >> 1, (samples >> 1) + count), rate: rate};
  },

  qw_sound_play: function (name, channel, loop) {
    var s = QW.sounds[UTF8ToString(name)];
    if (!QW.audio || !s || !s.buffer || (QW.audio.state !== 'running' && !QW.audioResting)) return 0;
    if (QW.audioResting) { QW.audioResting = false; QW.audio.resume(); }
    QW.channels = QW.channels || [];
    var old = QW.channels[channel];
    if (old) { old.onended = null; try { old.stop(); } catch (e) {} }
    var src = QW.audio.createBufferSource();
    src.buffer = s.buffer;
    src.loop = !!loop;
    src.connect(QW.audio.destination);
    src.onended = function () {
      if (QW.channels[channel] === src) { QW.channels[channel] = null; _qw_sound_ended(QW.app, channel); }
      QW.restAudio();
    };
    QW.channels[channel] = src;
    src.start();
    return 1;
  },

  // [SECTION] share and links

  qw_open_url: function (address) {
    window.open(UTF8ToString(address), '_blank', 'noopener,noreferrer');
  },

  qw_share_png: function (bytes, length, text) {
    var data = HEAPU8.slice(bytes, bytes + length), words = UTF8ToString(text);
    var file = new File([data], 'quillaro.png', {type: 'image/png'});
    var done = function (how) { _qw_share_done(QW.app, how); };
    if (navigator.canShare && navigator.canShare({files: [file]})) {
      navigator.share({files: [file], text: words || undefined}).then(function () { done(1); }, function () { done(0); });
      return;
    }
    var a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = 'quillaro.png';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
    done(2);
  },

  // [SECTION] input

  qw_want_text: function (on) {
    var field = document.getElementById('typing');
    if (!field) return;
    if (on && document.activeElement !== field) field.focus({preventScroll: true});
    if (!on && document.activeElement === field) field.blur();
  },
};

autoAddDeps(LibraryQuillaro, '$QW');
mergeInto(LibraryManager.library, LibraryQuillaro);
