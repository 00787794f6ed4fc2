#!/usr/bin/python3
"""The browser build's benchmarks, each beside its reference in the same run, in headless
Chromium against one quillaro-server serving the site:

- cold start: the game's first frame against a minimal page that loads the same two fonts and
  draws one Thai text on a canvas (median of interleaved runs, each in a fresh profile);
- idle CPU: the game resting on its home screen and on a board against the minimal page
  resting, over the same seconds: the CPU time of the whole browser (every process of that
  Chromium, from /proc) and of the page's renderer process (Chromium's Performance.getMetrics
  ProcessTime), as a share of one core;
- peak memory: the peak resident size (VmHWM) of the page's renderer process, and the JS heap
  plus the wasm memory, against the minimal page's;
- the share and feed taps: the longest main-thread task (animation frame, input handler,
  timer or picture callback) in the second after a real tap, against the frame budget 1/60 s;
- bytes over the wire (counted by a relay in front of the server): a first visit, and a second
  visit once the service worker holds the site;
- main-thread time of the board's animation frames, and the drawing a still screen does.

Usage: run.py --server BIN --site DIR [--runs N] [--idle-seconds S] [--shots DIR] [--json]
"""
import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'web'))
import browser_test as bt  # noqa: E402  the suite's server, browser and page helpers

MINIMAL = """<!doctype html><meta charset="utf-8"><canvas id="c" width="640" height="200"></canvas><script>
Promise.all([new FontFace('S', 'url(fonts/NotoSans-Regular.ttf)').load(),
             new FontFace('T', 'url(fonts/NotoSansThai-Regular.ttf)').load()]).then(function (f) {
  f.forEach(function (x) { document.fonts.add(x); });
  var g = document.getElementById('c').getContext('2d');
  g.font = '44px S, T'; g.fillText('\\u0e17\\u0e32\\u0e22\\u0e04\\u0e33 Quillaro', 20, 100);
  window.firstFrame = performance.now();
});
</script>"""


class Relay:
    """A TCP relay that counts the bytes the server sends."""

    def __init__(self, port):
        self.port, self.sent = port, 0
        self.lock = threading.Lock()
        self.sock = socket.socket()
        self.sock.bind(('127.0.0.1', 0))
        self.sock.listen(64)
        self.address = 'http://127.0.0.1:%d' % self.sock.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            s = socket.create_connection(('127.0.0.1', self.port))
            threading.Thread(target=self.pipe, args=(c, s, False), daemon=True).start()
            threading.Thread(target=self.pipe, args=(s, c, True), daemon=True).start()

    def pipe(self, a, b, count):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                if count:
                    with self.lock:
                        self.sent += len(data)
                b.sendall(data)
        except OSError:
            pass
        finally:
            for x in (a, b):
                try:
                    x.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def take(self):
        with self.lock:
            n, self.sent = self.sent, 0
        return n


BUDGET_MS = 1000.0 / 60

# Each main-thread callback of the page timed as it runs: animation frames, input handlers,
# timers and picture encodings. Only the share and frame runs carry it.
TIMING = '''
  window.benchTasks = [];
  var timed = function (kind, f) {
    return function () {
      var a = performance.now();
      try { return f.apply(this, arguments); } finally { window.benchTasks.push([kind, a, performance.now() - a]); }
    };
  };
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (f) { return raf(timed('frame', f)); };
  var later = window.setTimeout.bind(window);
  window.setTimeout = function (f, ms) { return typeof f === 'function' ? later(timed('timer', f), ms) : later(f, ms); };
  var listen = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, f, o) {
    return listen.call(this, type, typeof f === 'function' ? timed(type, f) : f, o);
  };
  var toBlob = HTMLCanvasElement.prototype.toBlob;
  HTMLCanvasElement.prototype.toBlob = function (f, type, q) { return toBlob.call(this, timed('encoded', f), type, q); };
'''


def first_frame(d, address, page):
    d.get(address + '/' + page)
    end = time.time() + 30
    while time.time() < end:
        t = d.execute_script('return window.firstFrame || (window.quillaro && quillaro.firstFrame && quillaro.firstFrame())')
        if t:
            return t
        time.sleep(0.02)
    raise RuntimeError('no first frame on ' + page)


def timed_chromium(profile):
    d = bt.chromium(profile)
    d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': TIMING})
    return d


# [SECTION] the browser's processes

def children():
    kids = {}
    for pid in os.listdir('/proc'):
        if pid.isdigit():
            try:
                with open('/proc/%s/stat' % pid) as f:
                    ppid = int(f.read().rsplit(')', 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            kids.setdefault(ppid, []).append(int(pid))
    return kids


def browser_pids(d):
    """Every process of the Chromium that this driver started."""
    kids, out, todo = children(), [], [d.service.process.pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out[1:]  # not the driver itself


def cpu_seconds(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
    except (OSError, IndexError, ValueError):
        return 0.0


def peak_kb(pid):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def is_renderer(pid):
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            return b'--type=renderer' in f.read()
    except OSError:
        return False


def metrics(d):
    return {m['name']: m['value'] for m in d.execute_cdp_cmd('Performance.getMetrics', {})['metrics']}


def page_renderer(d):
    """The renderer process that holds the page: the one whose CPU time is the page's ProcessTime."""
    spent = metrics(d)['ProcessTime']
    renderers = [p for p in browser_pids(d) if is_renderer(p)]
    return min(renderers, key=lambda p: abs(cpu_seconds(p) - spent))


# [SECTION] measuring a page

def rest(d, seconds):
    """CPU over `seconds` of the page left alone: whole browser and page renderer, in cores."""
    pids = browser_pids(d)
    m0, b0, t0 = metrics(d), sum(cpu_seconds(p) for p in pids), time.time()
    time.sleep(seconds)
    m1, b1, t1 = metrics(d), sum(cpu_seconds(p) for p in pids), time.time()
    wall = t1 - t0
    return {'browser': (b1 - b0) / wall, 'renderer': (m1['ProcessTime'] - m0['ProcessTime']) / wall,
            'main_thread': (m1['ThreadTime'] - m0['ThreadTime']) / wall}


def memory(d):
    m = metrics(d)
    wasm = d.execute_script('return window.quillaro ? quillaro.memory().wasm : 0')
    return {'renderer_peak_mb': peak_kb(page_renderer(d)) / 1024, 'heap_mb': (m['JSHeapUsedSize'] + wasm) / 2 ** 20}


def resting(tmp, server, which, seconds, run):
    """A fresh browser on one page, left to rest: its CPU over `seconds` and its memory."""
    d = bt.chromium(os.path.join(tmp, 'idle-%s-%d' % (which, run)))
    try:
        d.execute_cdp_cmd('Performance.enable', {'timeDomain': 'threadTicks'})
        if which == 'minimal':
            first_frame(d, server.address, 'minimal.html')
        else:
            p = bt.Page(d, server.address, '?seed=1')
            t = bt.Browser('run')
            t.tmp = tmp
            p.wait_screen('room1', 30)
            if which == 'board':
                t.to_board(p)
        time.sleep(3)  # what follows a screen's arrival (its entrance, its sound, its save) is over
        cpu = rest(d, seconds)
        cpu.update(memory(d))
        return cpu
    finally:
        d.quit()


def tap_cost(tmp, server, name, run):
    """The longest main-thread task in the second after a real tap on `name` on a board."""
    d = timed_chromium(os.path.join(tmp, 'tap-%s-%d' % (name, run)))
    try:
        d.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': tmp})
        p = bt.Page(d, server.address, '?seed=1')
        t = bt.Browser('run')
        t.tmp = tmp
        t.to_board(p)
        time.sleep(1.0)
        d.execute_script('window.benchTasks.splice(0)')
        p.tap_object(name)
        time.sleep(1.0)
        tasks = d.execute_script('return window.benchTasks.splice(0)')
        longest = max(tasks, key=lambda x: x[2])
        return longest[2], longest[0]
    finally:
        d.quit()


def median_of(runs, key):
    return statistics.median(r[key] for r in runs)


# [SECTION] the report

def line(out, figure, page, ref, unit, goal):
    ratio = page / ref if ref > 0 else float('inf')
    out.append('  %-34s %10.3g %-5s / %10.3g %-5s = %7.2f x   (goal %s)' % (figure, page, unit, ref, unit, ratio, goal))


def report(results):
    out = ['web benchmarks (median of %d runs each; page / reference):' % results['runs']]
    if 'first_frame_ms' in results:
        ff = results['first_frame_ms']
        line(out, 'cold start: first frame', ff['game'], ff['minimal'], 'ms', '<= 1.2 x')
    if 'idle' in results:
        idle = results['idle']
        for screen in ('home', 'board'):
            for what, label in (('browser', 'whole browser'), ('renderer', 'renderer process')):
                line(out, 'idle CPU, %s: %s' % (screen, label), idle[screen][what] * 100,
                     idle['minimal'][what] * 100, '%core', '<= 1.5 x')
        for screen in ('home', 'board'):
            line(out, 'peak memory, %s: renderer VmHWM' % screen, idle[screen]['renderer_peak_mb'],
                 idle['minimal']['renderer_peak_mb'], 'MB', '<= 2 x')
            line(out, 'memory, %s: JS heap + wasm' % screen, idle[screen]['heap_mb'], idle['minimal']['heap_mb'],
                 'MB', '-')
    for name, tap in results.get('taps', {}).items():
        line(out, 'tap on %s: longest task' % name, tap['ms'], BUDGET_MS, 'ms', '<= 1 frame; a %s' % tap['task'])
    if 'bytes' in results:
        b = results['bytes']
        out.append('  bytes over the wire: first visit %d (budget %d), second visit %d'
                   % (b['first_visit'], b['budget_first'], b['second_visit']))
    if 'board_frames_ms' in results:
        f, st = results['board_frames_ms'], results['still_screen']
        out.append('  board animation frames: %d, median %.2f ms, p95 %.2f, max %.2f (budget %.2f)'
                   % (f['frames'], f['median'], f['p95'], f['max'], BUDGET_MS))
        out.append('  still screen: %d animation frames, %d drawn in 2 s' % (st['frames'], st['frames_drawn_in_2s']))
    return '\n'.join(out)


# [SECTION] the groups

def cold_start(tmp, server, runs):
    """First frames, game and minimal page interleaved, each in a fresh profile."""
    game, minimal = [], []
    for i in range(runs):
        for page, into in (('?seed=1', game), ('minimal.html', minimal)):
            d = bt.chromium(os.path.join(tmp, 'p%d%s' % (i, page[0])))
            try:
                into.append(first_frame(d, server.address, page))
            finally:
                d.quit()
    return {'game': statistics.median(game), 'minimal': statistics.median(minimal), 'all_game': game,
            'all_minimal': minimal}


def idle(tmp, server, runs, seconds):
    """The three pages at rest, interleaved, each in a fresh browser."""
    out = {'minimal': [], 'home': [], 'board': []}
    for i in range(runs):
        for which in out:
            out[which].append(resting(tmp, server, which, seconds, i))
    return {w: {k: median_of(r, k) for k in r[0]} for w, r in out.items()}


def taps(tmp, server, runs):
    """The share button and the feed button of a board."""
    out = {}
    for name in ('obj_sharefiarn', 'help4'):
        costs = sorted(tap_cost(tmp, server, name, i) for i in range(runs))
        ms, task = costs[len(costs) // 2]
        out[name] = {'ms': ms, 'task': task, 'all_ms': [c[0] for c in costs]}
    return out


def wire_bytes(tmp, server):
    """A first visit through a counting relay, then a second once the worker holds the site."""
    relay = Relay(int(server.address.rsplit(':', 1)[1]))
    d = bt.chromium(os.path.join(tmp, 'bytes'))
    try:
        relay.take()
        d.get(relay.address + '/?seed=1')
        d.execute_async_script('var done = arguments[0]; navigator.serviceWorker.ready.then(function () { done(); });')
        time.sleep(2)
        first = relay.take()
        d.get(relay.address + '/?seed=1')
        end = time.time() + 30
        while time.time() < end and not d.execute_script('return !!window.quillaro && quillaro.framesDrawn() > 0'):
            time.sleep(0.05)
        time.sleep(2)
        return {'first_visit': first, 'second_visit': relay.take(), 'budget_first': 3 * 1024 * 1024}
    finally:
        d.quit()


def board_frames(tmp, server):
    """The board's animation frames as keys are tapped; then what a still screen does."""
    d = timed_chromium(os.path.join(tmp, 'frames'))
    try:
        p = bt.Page(d, server.address, '?seed=1')
        t = bt.Browser('run')
        t.tmp = tmp
        s = t.to_board(p)
        time.sleep(0.5)
        d.execute_script('window.benchTasks.splice(0)')
        for k in [k for k in p.find(s, 'obj_key') if k['on'] == 0][:4]:
            p.tap_object('obj_key', p.index_of(s, k))
            time.sleep(0.3)

        def frames():
            return sorted(x[2] for x in d.execute_script('return window.benchTasks.splice(0)') if x[0] == 'frame')
        busy = frames()
        time.sleep(1.5)
        frames()
        drawn = d.execute_script('return quillaro.framesDrawn()')
        time.sleep(2)
        still = frames()
        drawn = d.execute_script('return quillaro.framesDrawn()') - drawn
        return ({'frames': len(busy), 'median': statistics.median(busy),
                 'p95': busy[max(0, int(len(busy) * 0.95) - 1)], 'max': busy[-1]},
                {'frames': len(still), 'frames_drawn_in_2s': drawn})
    finally:
        d.quit()


def shots(tmp, server, folder):
    """A phone's view of the start screen, a board and the ranking."""
    os.makedirs(folder, exist_ok=True)
    d = bt.chromium(os.path.join(tmp, 'shots'), phone=True)
    try:
        p = bt.Page(d, server.address, '?seed=1', touch=True)
        time.sleep(1.5)
        d.save_screenshot(os.path.join(folder, 'start.png'))
        t = bt.Browser('run')
        t.tmp = tmp
        t.to_board(p)
        time.sleep(1)
        d.save_screenshot(os.path.join(folder, 'board.png'))
        p.command('goto room_rank')
        p.command('settle')
        time.sleep(1)
        d.save_screenshot(os.path.join(folder, 'ranking.png'))
    finally:
        d.quit()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--server', required=True)
    ap.add_argument('--site', required=True)
    ap.add_argument('--game', default='')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--idle-seconds', type=float, default=5)
    ap.add_argument('--shots', default='')
    ap.add_argument('--only', default='cold,idle,taps,bytes,frames', help='the groups to run, comma-separated')
    ap.add_argument('--json', action='store_true', help='print the figures as JSON too')
    args = ap.parse_args()
    only = set(args.only.split(','))
    tmp = tempfile.mkdtemp(prefix='quillaro-bench-web-')
    site = os.path.join(tmp, 'site')
    shutil.copytree(args.site, site)
    with open(os.path.join(site, 'minimal.html'), 'w') as f:
        f.write(MINIMAL)
    bt.ARGS = argparse.Namespace(server=args.server, site=site, game=args.game)
    server = bt.Server(tmp)
    results = {'runs': args.runs}
    try:
        if 'cold' in only:
            results['first_frame_ms'] = cold_start(tmp, server, args.runs)
        if 'idle' in only:
            results['idle'] = idle(tmp, server, args.runs, args.idle_seconds)
        if 'taps' in only:
            results['taps'] = taps(tmp, server, args.runs)
        if 'bytes' in only:
            results['bytes'] = wire_bytes(tmp, server)
        if 'frames' in only:
            results['board_frames_ms'], results['still_screen'] = board_frames(tmp, server)
        if args.shots:
            shots(tmp, server, args.shots)
    finally:
        server.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    print(report(results))
    if args.json:
        print(json.dumps(results, indent=2))


if __name__ == '__main__':
    main()
