#!/usr/bin/python3
"""The browser front end in headless Chromium, against quillaro-server --web on loopback.

Usage: browser_test.py --server BIN --game BIN --site DIR [unittest arguments]
"""
import argparse
import base64
import http.server
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ARGS = None
SCORE_CODE = 'qlrscor'


def b64(text):
    return base64.b64encode(text.encode()).decode()


class Server:
    """A real quillaro-server on a free loopback port, serving the site, with SQLite."""

    def __init__(self, folder):
        self.log = open(os.path.join(folder, 'server.log'), 'ab')
        self.proc = subprocess.Popen([ARGS.server, '--listen', '127.0.0.1:0', '--db',
                                      'sqlite:' + os.path.join(folder, 'scores.sqlite'), '--web', ARGS.site],
                                     stdout=subprocess.PIPE, stderr=self.log)
        line = self.proc.stdout.readline().decode().strip()
        if not line.startswith('listening on '):
            self.stop()
            raise RuntimeError('the server did not start: ' + line)
        self.address = 'http://' + line[len('listening on '):]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stdout.close()
        self.log.close()


class ListServer:
    """A score server of another origin that answers every top-list request with `body`, with
    or without announcing its length, and every other request with nothing."""

    def __init__(self):
        outer = self
        self.body, self.announce = b'', True

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = outer.body if '/end.php' in self.path else b''
                self.send_response(200)
                self.send_header('Access-Control-Allow-Origin', '*')
                if outer.announce:
                    self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass  # the page stopped reading: what it wanted was in

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.address = 'http://127.0.0.1:%d' % self.httpd.server_address[1]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(profile, phone=False):
    o = webdriver.ChromeOptions()
    o.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    for a in ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
              '--window-size=390,844', '--enable-precise-memory-info']:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument('--no-sandbox')  # Chromium refuses to start sandboxed as root
    if phone:
        o.add_experimental_option('mobileEmulation', {
            'deviceMetrics': {'width': 390, 'height': 844, 'pixelRatio': 3.0, 'touch': True},
            'userAgent': 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) '
                         'Chrome/120.0 Mobile Safari/537.36'})
    o.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    d = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'), options=o)
    d.set_script_timeout(60)
    return d


class Page:
    """One tab of the game, talked to through window.quillaro and real input events."""

    def __init__(self, driver, address, query='', touch=False):
        self.d, self.address, self.touch = driver, address, touch
        self.open(query)

    def open(self, query=''):
        self.d.get(self.address + '/' + query)
        self.wait_ready(drawn='driver=1' not in query)

    def wait_ready(self, seconds=30, drawn=True):
        """Until the game runs, and has drawn its first frame unless its clock is stopped."""
        end = time.time() + seconds
        while time.time() < end:
            if self.d.execute_script('return !!window.quillaro && (!arguments[0] || quillaro.framesDrawn() > 0)', drawn):
                return
            time.sleep(0.05)
        raise AssertionError('the page never drew its first frame; console: %s' % self.console())

    def console(self):
        return [e['message'] for e in self.d.get_log('browser')]

    def command(self, line):
        out = self.d.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'quillaro.command(arguments[0]).then(done, function (e) { done("error: " + e.message); });', line)
        if out.startswith('error: '):
            raise AssertionError('%s: %s' % (line, out))
        return out

    def state(self):
        return json.loads(self.command('state'))

    def wait_screen(self, screen, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            s = self.state()
            if s['screen'] == screen:
                return s
            time.sleep(0.1)
        raise AssertionError('never reached %s (at %s)' % (screen, s['screen']))

    def to_page(self, x, y):
        vx, vy, k, left, top = self.d.execute_script(
            'var v = quillaro.view(), r = document.getElementById("screen").getBoundingClientRect();'
            'return [v[0], v[1], v[2], r.left, r.top];')
        return left + vx + x * k, top + vy + y * k

    def tap(self, x, y):
        """A real tap at screen point (x, y): a touch on a phone, else the mouse."""
        px, py = self.to_page(x, y)
        if self.touch:
            self.d.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': px, 'y': py}]})
            time.sleep(0.08)
            self.d.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
        else:
            for t in ('mousePressed', 'mouseReleased'):
                self.d.execute_cdp_cmd('Input.dispatchMouseEvent',
                                       {'type': t, 'x': px, 'y': py, 'button': 'left', 'clickCount': 1})
                time.sleep(0.08)
        time.sleep(0.08)

    def tap_object(self, name, index=0):
        """A real tap where `tapobj NAME INDEX` would tap."""
        xy = self.d.execute_script('return quillaro.centre(arguments[0], arguments[1])', name, index)
        if xy is None:
            raise AssertionError('no %s #%d on %s' % (name, index, self.state()['screen']))
        self.tap(*xy)

    @staticmethod
    def find(state, name):
        return [o for o in state['objects'] if o['object'] == name]

    @staticmethod
    def index_of(state, obj):
        same = Page.find(state, obj['object'])
        return same.index(obj)

    def typed(self, text):
        self.d.switch_to.active_element.send_keys(text)

    def screen_png(self):
        return Image.open(io.BytesIO(base64.b64decode(self.command('shot screen.png').split(',', 1)[1]))).convert('RGB')


class Browser(unittest.TestCase):
    phone = False

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='quillaro-browser-')
        self.server = Server(self.tmp)
        self.d = chromium(os.path.join(self.tmp, 'profile'), self.phone)

    def tearDown(self):
        try:
            self.d.quit()
        finally:
            self.server.stop()
            shutil.rmtree(self.tmp, ignore_errors=True)

    def page(self, query=''):
        return Page(self.d, self.server.address, query, touch=self.phone)

    def to_board(self, p):
        """Start screen to home to map to board, by taps."""
        s = p.wait_screen('room1', 30)
        p.tap_object('object9')
        s = p.wait_screen('room_map')
        p.tap_object('btn_go_game')
        return p.wait_screen('room0')

    def solve_by_taps(self, p, s):
        for slot in [o for o in p.find(s, 'obj_aws') if o['on'] == 0 and o['key']]:
            key = next(k for k in p.find(s, 'obj_key') if k['on'] == 0 and k['key'] == slot['key'])
            p.tap_object('obj_key', p.index_of(s, key))
            s = p.state()
        return s

    @staticmethod
    def levels(state):
        """Levels solved, Thai and English boards together."""
        return state['save'].get('lv', 0) + state['save'].get('lv_en', 0)

    def wait_levels(self, p, value, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            s = p.state()
            if self.levels(s) == value:
                return s
            time.sleep(0.1)
        self.fail('the levels solved never became %s: %s' % (value, s['save']))


    def headless(self, name, lines):
        """The headless driver on the same seed and settings as the page; its last state."""
        r = subprocess.run([ARGS.game, '--headless', '--seed', '7', '--save-dir', os.path.join(self.tmp, name),
                            '--no-lock', '--set', 'ad_standins=0'], input='\n'.join(lines + ['state', 'quit']) + '\n',
                           text=True, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        shutil.rmtree(os.path.join(self.tmp, name), ignore_errors=True)
        return json.loads(r.stdout.strip().splitlines()[-1])

    def headless_shot(self, name, script, http_fail=False):
        """The headless driver's shot after the script; with http_fail every request fails, as
        it does without a network."""
        fails = []
        while http_fail and self.headless(name, script + fails)['http_pending'] and len(fails) < 64:
            fails.append('http fail')
        out = os.path.join(self.tmp, name + '.png')
        self.headless(name, script + fails + ['frames 5', 'shot ' + out])
        with Image.open(out) as im:
            return im.convert('RGB')

    def assert_same_screen(self, web, ref, boxes):
        """The same layout: outside the texts only art edges differ, inside them only their
        antialiasing."""
        self.assertEqual(web.size, (640, 1136))
        self.assertEqual(ref.size, (640, 1136))
        diff = ImageChops.difference(web, ref).convert('L').point(lambda v: 255 if v > 48 else 0)
        mask = Image.new('L', diff.size, 0)
        for x, y, w, h in boxes:
            mask.paste(255, (int(x) - 3, int(y) - 3, int(x + w) + 3, int(y + h) + 3))
        outside = sum(1 for v in ImageChops.multiply(diff, ImageChops.invert(mask)).getdata() if v)
        self.assertLess(outside, 640 * 1136 * 0.005, 'pixels differing outside texts: %d' % outside)
        inside = sum(1 for v in ImageChops.multiply(diff, mask).getdata() if v)
        self.assertLess(inside, sum(1 for v in mask.getdata() if v) * 0.25, 'pixels differing in texts: %d' % inside)


class Desktop(Browser):
    def test_page_loads_and_draws_its_first_frame_at_the_device_pixels(self):
        p = self.page()
        w, h, dpr = self.d.execute_script('return quillaro.backing()')
        cw, ch = self.d.execute_script('var c = document.getElementById("screen"); return [c.clientWidth, c.clientHeight];')
        self.assertEqual((w, h), (round(cw * dpr), round(ch * dpr)))
        # The start screen is drawn: the middle of the canvas is not the black of the bars.
        centre = self.d.execute_script(
            'var c = document.getElementById("screen"); return Array.from(c.getContext("2d")'
            '.getImageData(c.width / 2, c.height / 2, 1, 1).data);')
        self.assertNotEqual(centre[:3], [0, 0, 0])
        self.assertEqual(p.state()['screen'], 'room_start')
        self.assertEqual([m for m in p.console() if 'SEVERE' in m or 'rror' in m], [])

    def test_a_resting_screen_asks_for_no_frames_and_a_tap_wakes_it(self):
        self.d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
          window.framesAsked = 0;
          var raf = window.requestAnimationFrame.bind(window);
          window.requestAnimationFrame = function (f) { window.framesAsked++; return raf(f); };'''})
        p = self.page('?seed=1')
        p.wait_screen('room1', 30)
        time.sleep(1.5)
        asked = self.d.execute_script('return window.framesAsked')
        time.sleep(1)
        self.assertEqual(self.d.execute_script('return window.framesAsked'), asked)
        p.tap_object('object9')
        p.wait_screen('room_map')
        self.assertGreater(self.d.execute_script('return window.framesAsked'), asked)

    def test_a_level_solved_by_taps_then_one_by_typing_and_a_reload_keeps_them(self):
        p = self.page('?seed=3')
        s = self.to_board(p)
        first = self.levels(s)
        self.solve_by_taps(p, s)
        self.wait_levels(p, first + 1)
        # The next board, played from the keyboard: the hidden field has the focus.
        p.typed('\n')
        s = p.wait_screen('room0')
        end = time.time() + 10
        while time.time() < end and not any(o['on'] == 0 and o['key'] for o in p.find(s, 'obj_aws')):
            time.sleep(0.2)
            s = p.state()
        self.assertEqual(self.d.execute_script('return document.activeElement.id'), 'typing')
        for slot in [o for o in p.find(s, 'obj_aws') if o['on'] == 0 and o['key']]:
            p.typed(slot['key'])
            time.sleep(0.1)
        self.wait_levels(p, first + 2)
        self.d.refresh()
        p.wait_ready()
        self.assertEqual(self.levels(p.state()), first + 2)

    def test_the_ranking_comes_from_the_server(self):
        urllib.request.urlopen(self.server.address + '/app/facebookscore/name.php?fid=1&sCode=%s&sScore=%s&sUser=%s'
                               % (SCORE_CODE, b64('300'), b64('Top'))).read()
        p = self.page('?seed=1')
        s = p.wait_screen('room1', 30)
        p.command('goto room_rank')
        p.command('settle')
        time.sleep(0.5)
        rows = json.dumps(p.state()['objects'], ensure_ascii=False)
        self.assertIn('Top', rows)
        self.assertIn('300', rows)

    def test_a_top_list_reply_is_kept_only_as_far_as_the_rows_can_use_it(self):
        useful = 11 * (32 + 1 + 20 + 1 + 64 * 4 + 1)  # eleven pieces as the score server stores them
        lists = ListServer()
        self.addCleanup(lists.stop)

        def top(pieces):
            return ''.join('id%d,%d,player %d|' % (i, 100 - i, i) for i in range(pieces))

        def long_piece_10(bar):
            """Pieces 0 to 9, then piece 10 with its "|" at byte `bar`, then more."""
            body = top(10) + 'id10,7,'
            return body + 'n' * (bar - len(body)) + '|' + ',' * 5000

        cases = (('the last kept byte ends piece 10', long_piece_10(useful - 1), 10),
                 ('the first dropped byte would end it', long_piece_10(useful), 9),
                 ('a list past the cap', top(11) + ',' * (2 << 20), 10))
        p = self.page('?seed=1&set=base_address=' + lists.address)
        p.wait_screen('room1', 30)
        for what, body, shown in cases:
            for announce in (True, False):
                with self.subTest(what, announced=announce):
                    lists.body, lists.announce = body.encode(), announce
                    p.command('goto room_rank')
                    p.command('settle')
                    rows = p.find(p.state(), 'obj_rank2')
                    self.assertEqual(len(rows), 10)
                    got = [r['number'] for r in rows if len(r['name_list']) >= r['num'] + 3]
                    self.assertEqual(got, list(range(1, shown + 1)))
                    if shown == 10 and what.startswith('the last'):
                        self.assertEqual(rows[9]['name_list'][32], 'n' * (useful - 1 - len(top(10) + 'id10,7,')))

    def test_a_share_is_downloaded_where_the_browser_cannot_share_files(self):
        self.d.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': self.tmp})
        p = self.page('?seed=1')
        s = self.to_board(p)
        p.command('tapobj obj_sharefiarn')
        end = time.time() + 10
        while time.time() < end and not os.path.exists(os.path.join(self.tmp, 'quillaro.png')):
            time.sleep(0.1)
        with Image.open(os.path.join(self.tmp, 'quillaro.png')) as im:
            self.assertGreater(im.size[0], 100)

    def test_it_plays_offline_once_the_worker_is_installed_and_says_so_as_the_desktop_does(self):
        script = ['frames 240', 'goto room_rank', 'frames 2']
        ref = self.headless_shot('offline', script, http_fail=True)
        p = self.page('?seed=7&driver=1&set=ad_standins=0')
        self.d.execute_async_script('var done = arguments[0]; navigator.serviceWorker.ready.then(function () { done(); });')
        self.server.stop()  # nothing answers any more: the page and its files come from the cache
        self.d.refresh()
        p.wait_ready(drawn=False)
        for line in script + ['settle', 'frames 5']:
            p.command(line)
        s = p.state()
        self.assertEqual(s['screen'], 'room_rank')
        self.assertEqual(s['http_pending'], [])  # every request has failed: none waits
        self.assert_same_screen(p.screen_png(), ref, self.d.execute_script('return quillaro.textBoxes()'))

    def test_screens_match_the_headless_shots_of_the_same_script(self):
        for screen, script in (('map', ['frames 240', 'goto room_map', 'frames 40']),
                               ('board', ['frames 240', 'goto room0', 'frames 40', 'tapobj obj_key 2', 'frames 5'])):
            with self.subTest(screen):
                ref = self.headless_shot(screen, script)
                p = self.page('?seed=7&driver=1&set=ad_standins=0')
                for line in script + ['frames 5']:
                    p.command(line)
                self.assert_same_screen(p.screen_png(), ref, self.d.execute_script('return quillaro.textBoxes()'))
                # Each script starts from an empty store, deleted while no game holds it open.
                self.d.get(self.server.address + '/manifest.webmanifest')
                self.d.execute_async_script('var done = arguments[0]; indexedDB.deleteDatabase("quillaro").onsuccess = done;')

    def test_thai_marks_stack(self):
        p = self.page()

        def ink(text):
            url = self.d.execute_script('return quillaro.textImage(arguments[0], "font_key", 4)', text)
            im = Image.open(io.BytesIO(base64.b64decode(url.split(',', 1)[1]))).convert('L')
            return im.point(lambda v: 255 if v < 128 else 0)

        # Each word beside itself without its tone mark: the mark must sit wholly above the
        # marks below it, never on them.
        for word, without in (('น้ำ', 'นำ'), ('ผึ้ง', 'ผึง'), ('ตั๋ว', 'ตัว')):
            full, bare = ink(word), ink(without)
            self.assertIsNotNone(bare.getbbox(), word)
            mark = ImageChops.subtract(full, bare)
            box = mark.getbbox()
            self.assertIsNotNone(box, word)
            top_of_bare = bare.getbbox()[1]
            self.assertLessEqual(box[3], top_of_bare + 2, '%s: its tone mark reaches row %d, below the top %d'
                                 % (word, box[3], top_of_bare))


class Phone(Browser):
    phone = True

    def test_a_phone_plays_by_touch_at_three_device_pixels(self):
        p = self.page('?seed=5')
        w, h, dpr = self.d.execute_script('return quillaro.backing()')
        self.assertEqual((dpr, w, h), (3, 1170, 2532))
        s = self.to_board(p)
        first = self.levels(s)
        self.solve_by_taps(p, s)
        self.wait_levels(p, first + 1)
        # The page never scrolled or zoomed under the finger.
        self.assertEqual(self.d.execute_script('return [window.scrollX, window.scrollY, visualViewport.scale]'), [0, 0, 1])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for a in ('--server', '--game', '--site'):
        parser.add_argument(a, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
