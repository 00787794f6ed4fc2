#!/usr/bin/python3
"""The browser build's benchmarks, each beside its yardstick in the same run:

- first frame: the game's page against a minimal page that loads the same two fonts and draws
  one Thai text on a canvas, both from the same server (median of interleaved runs, fresh
  profiles);
- bytes over the wire (counted by a relay in front of the server): a first visit, and a second
  visit once the service worker holds the site;
- main-thread time of the board's animation frames (Chromium's trace) against the budget, and
  the drawing a still screen does;
- wasm memory plus the JS heap.

Usage: run.py --server BIN --site DIR [--runs N] [--shots DIR]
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


def first_frame(d, address, page):
    d.get(address + '/' + page)
    end = time.time() + 30
    while time.time() < end:
        t = d.execute_script('return window.firstFrame || (window.quillaro && quillaro.firstFrame && quillaro.firstFrame())')
        if t:
            return t
        time.sleep(0.02)
    raise RuntimeError('no first frame on ' + page)


def trace_chromium(profile):
    o = bt.webdriver.ChromeOptions()
    for a in ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile, '--window-size=390,844',
              '--enable-precise-memory-info']:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument('--no-sandbox')
    o.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
    o.add_experimental_option('perfLoggingPrefs', {'traceCategories': 'devtools.timeline', 'enableNetwork': False})
    d = bt.webdriver.Chrome(service=bt.Service(shutil.which('chromedriver')), options=o)
    d.set_script_timeout(60)
    # Each animation-frame callback timed on the main thread, should the trace hold none.
    d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
      window.rafTimes = [];
      var raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = function (f) {
        return raf(function (t) { var a = performance.now(); f(t); window.rafTimes.push(performance.now() - a); });
      };'''})
    return d


def animation_frames(d):
    """Durations (ms) of the renderer main thread's animation-frame tasks in the trace so far."""
    out = []
    for entry in d.get_log('performance'):
        m = json.loads(entry['message'])['message']
        if m.get('method') != 'Tracing.dataCollected':
            continue
        e = m['params']
        if e.get('name') == 'FireAnimationFrame' and e.get('ph') == 'X':
            out.append(e.get('dur', 0) / 1000.0)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--server', required=True)
    ap.add_argument('--site', required=True)
    ap.add_argument('--game', default='')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--shots', default='')
    args = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix='quillaro-bench-web-')
    site = os.path.join(tmp, 'site')
    shutil.copytree(args.site, site)
    with open(os.path.join(site, 'minimal.html'), 'w') as f:
        f.write(MINIMAL)
    bt.ARGS = argparse.Namespace(server=args.server, site=site, game=args.game)
    server = bt.Server(tmp)
    relay = Relay(int(server.address.rsplit(':', 1)[1]))
    results = {}
    try:
        # [First frame] interleaved, each run in a fresh profile.
        game, minimal = [], []
        for i in range(args.runs):
            for page, into in (('?seed=1', game), ('minimal.html', minimal)):
                d = bt.chromium(os.path.join(tmp, 'p%d%s' % (i, page[0])))
                try:
                    into.append(first_frame(d, server.address, page))
                finally:
                    d.quit()
        results['first_frame_ms'] = {'game': statistics.median(game), 'minimal': statistics.median(minimal),
                                     'ratio': statistics.median(game) / statistics.median(minimal)}

        # [Bytes] a first visit through the relay, then a second once the worker holds the site.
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
            second = relay.take()
            results['bytes'] = {'first_visit': first, 'second_visit': second, 'budget_first': 3 * 1024 * 1024}
        finally:
            d.quit()

        # [Frames] the board's animation frames in Chromium's trace; a still screen's drawing.
        d = trace_chromium(os.path.join(tmp, 'trace'))
        try:
            p = bt.Page(d, server.address, '?seed=1')
            t = bt.Browser('run')
            t.tmp = tmp
            s = t.to_board(p)
            animation_frames(d)  # what came before the board
            d.execute_script('window.rafTimes.splice(0)')
            keys = [k for k in p.find(s, 'obj_key') if k['on'] == 0][:4]
            for k in keys:
                p.tap_object('obj_key', p.index_of(s, k))
                time.sleep(0.3)
            busy = animation_frames(d) or d.execute_script('return window.rafTimes.splice(0)')
            drawn_before = d.execute_script('return quillaro.framesDrawn()')
            time.sleep(2)
            still = animation_frames(d) or d.execute_script('return window.rafTimes.splice(0)')
            drawn_after = d.execute_script('return quillaro.framesDrawn()')
            busy.sort()
            still.sort()
            results['board_frames_ms'] = {'frames': len(busy), 'median': statistics.median(busy),
                                          'p95': busy[int(len(busy) * 0.95) - 1], 'max': busy[-1], 'budget': 2.0}
            results['still_screen'] = {'frames': len(still), 'median_ms': statistics.median(still) if still else 0,
                                       'frames_drawn_in_2s': drawn_after - drawn_before}
            mem = d.execute_script('return quillaro.memory()')
            results['memory_mb'] = {'wasm': mem['wasm'] / 2 ** 20, 'js_heap': mem['js'] / 2 ** 20,
                                    'total': (mem['wasm'] + mem['js']) / 2 ** 20, 'budget': 64}
        finally:
            d.quit()

        # [Screenshots] a phone's view of the start screen, a board and the ranking.
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            d = bt.chromium(os.path.join(tmp, 'shots'), phone=True)
            try:
                p = bt.Page(d, server.address, '?seed=1', touch=True)
                time.sleep(1.5)
                d.save_screenshot(os.path.join(args.shots, 'start.png'))
                t = bt.Browser('run')
                t.tmp = tmp
                t.to_board(p)
                time.sleep(1)
                d.save_screenshot(os.path.join(args.shots, 'board.png'))
                p.command('goto room_rank')
                p.command('settle')
                time.sleep(1)
                d.save_screenshot(os.path.join(args.shots, 'ranking.png'))
            finally:
                d.quit()
    finally:
        server.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    print(json.dumps(results, indent=2))


if __name__ == '__main__':
    main()
