"""The real program on pages of the product origin, served by the local stand-in
(harness/product_site.py) inside the namespace of run_product_suite.sh: the page
bridge and its commands, and the navigation policy on real navigations."""
import json
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import config
from harness.product_site import (AWAY_HOST, FRAME_HOST, OTHER_HOST, PRODUCT, PRODUCT_HOST, PROBE_PATH,
                                  SIGN_IN_HOST, Site)
from harness.recorder import Recorder
from harness.screen import load_region, screenshot
from harness.shell import Shell
from harness.start_page import action_blue, navy
from harness.waiting import wait_until
from harness.windows import find_windows, wait_for_window

# A button over the whole page, for a real click. It reports each press with a beacon, which
# outlives a navigation that the click starts, so a click that the window did not get (not yet
# placed on a loaded machine) is known and made again.
CLICK_TARGET = ('<button id=go style="position:fixed;inset:0;background:#000080" onpointerdown="'
                'navigator.sendBeacon(\'/result\', JSON.stringify({step: \'pressed\'}))">go</button>')

# Ways a product page leaves for another site, each judged before anything is sent there.
LEAVING = [
    ("one-time link", f'<a id=out href="https://{OTHER_HOST}/once?token=s3cret">out</a>',
     "document.getElementById('out').click();", f"https://{OTHER_HOST}/once?token=s3cret"),
    ("location", "", f"location = 'https://{OTHER_HOST}/assigned';", f"https://{OTHER_HOST}/assigned"),
    ("form post", f'<form id=f method=post action="https://{OTHER_HOST}/post"><input name=a value=1></form>',
     "document.getElementById('f').submit();", f"https://{OTHER_HOST}/post"),
    ("meta refresh", f'<meta http-equiv=refresh content="0;url=https://{OTHER_HOST}/refreshed">', "",
     f"https://{OTHER_HOST}/refreshed"),
    ("redirect chain", "", "location = '/bounce';", f"https://{OTHER_HOST}/hop"),
]

# New-window requests made with a click: (name, the button's script, what the browser gets or None).
NEW_WINDOWS = [
    ("noopener noreferrer", f"window.open('https://{OTHER_HOST}/nw', '_blank', 'noopener,noreferrer')",
     f"https://{OTHER_HOST}/nw"),
    ("blank link without referrer",
     f"Object.assign(document.createElement('a'), {{href: 'https://{OTHER_HOST}/nr', target: '_blank', "
     "rel: 'noreferrer'}).click()", f"https://{OTHER_HOST}/nr"),
    ("mail", "window.open('mailto:dispatch@example.com')", "mailto:dispatch@example.com"),
    ("http from https", f"window.open('http://{OTHER_HOST}/plain')", f"http://{OTHER_HOST}/plain"),
    ("about:blank", "window.open('about:blank')", None),
]

# The first window's route; its start page then opens this path on the product origin.
FIRST_PAGE = "/dashboard/carriers"

# Every page reports to /result on its own origin; flag(name) waits until the test raises it.
PAGE_SCRIPT = """
const pause = ms => new Promise(done => setTimeout(done, ms));
let cancelledFetches = 0;  // a refused main-frame load stops the page's fetches in flight
async function report(step, data) {
  const body = JSON.stringify({step, href: location.href, ...data});
  for (;;) {
    try {
      await fetch('/result', {method: 'POST', body});
      return;
    } catch (error) {
      cancelledFetches++;
    }
    await pause(25);
  }
}
async function flag(name) {
  for (;;) {
    try {
      if ((await fetch('/flag?' + name, {cache: 'no-store'})).status === 200) return;
    } catch (error) {
      cancelledFetches++;
    }
    await pause(25);
  }
}
async function settle(promise) {
  try { return {value: await promise}; } catch (error) { return {error: String(error && error.message || error)}; }
}
"""


def page(script: str, body: str = "") -> str:
    return (f"<!doctype html><html><head><meta charset=utf-8><title>e2e</title><script>{PAGE_SCRIPT}</script>"
            f"</head><body>{body}<script>addEventListener('load', async () => {{ {script} }});</script>"
            "</body></html>")


def log_text() -> str:
    return config.log_file().read_text(errors="replace") if config.log_file().exists() else ""


def toplevel_windows(pid: int) -> list[str]:
    """Visible X windows of the program's process."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                          text=True, timeout=20).stdout.split()


def decoded(value):
    return json.loads(value) if isinstance(value, str) else value


class NotificationWatch:
    """Notify calls on the session bus and the daemon's answers to them (dbus-monitor)."""

    def __init__(self):
        self.output = config.artifacts() / f"bus-{int(time.time() * 1000)}.txt"
        self._file = open(self.output, "wb")
        self.process = subprocess.Popen(
            ["dbus-monitor", "--session", "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
             "type='method_return'"], stdout=self._file, stderr=subprocess.DEVNULL)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self._file.close()

    def answered_titles(self) -> list[str]:
        """Titles of the Notify calls that the daemon answered with an id."""
        self._file.flush()
        messages, current = [], None
        for line in self.output.read_text(errors="replace").splitlines():
            if line.startswith(("method call", "method return", "signal", "error")):
                current = {"head": line, "body": []}
                messages.append(current)
            elif current is not None:
                current["body"].append(line.strip())
        calls = {}
        for message in messages:
            fields = dict(part.split("=", 1) for part in message["head"].split() if "=" in part)
            if message["head"].startswith("method call") and "member=Notify" in message["head"]:
                strings = [line[len("string "):].strip('"') for line in message["body"] if line.startswith("string ")]
                # app_name, app_icon, summary, body, ...
                if len(strings) >= 3:
                    calls[(fields.get("sender"), fields.get("serial"))] = strings[2]
            elif message["head"].startswith("method return"):
                key = (fields.get("destination"), fields.get("reply_serial"))
                if key in calls and any(line.startswith("uint32 ") for line in message["body"]):
                    calls[key] = ("answered", calls[key])
        return [value[1] for value in calls.values() if isinstance(value, tuple)]


class ProductPages(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.addCleanup(self.site.stop)
        self.recorder = Recorder()
        config.log_file().unlink(missing_ok=True)

    def keep_site_record(self):
        """What the site saw and the screen at the end, for a failure's reader."""
        record = {"requests": self.site.requests(), "results": self.site.results()}
        (config.artifacts() / f"site-{self._testMethodName}.json").write_text(json.dumps(record, indent=1))
        screenshot(config.artifacts() / f"end-{self._testMethodName}.png")

    def start(self, first_page: str) -> Shell:
        self.site.page(PRODUCT_HOST, FIRST_PAGE, first_page)
        shell = Shell()
        self.addCleanup(shell.stop)
        self.addCleanup(self.keep_site_record)
        wait_for_window(config.PRODUCT_NAME)
        return shell

    def test_a_product_page_calls_info_and_notify_through_the_bridge(self):
        watch = NotificationWatch()
        self.addCleanup(watch.stop)
        self.start(page("""
          const native = window.__BRISCA_NATIVE__;
          const info = await settle(native.info());
          const notes = [];
          for (let n = 1; n <= 6; n++) notes.push(await settle(native.notify({title: 'e2e note ' + n, body: 'hello'})));
          await report('bridge', {info, notes, shell: native.shell});
        """))
        result = self.site.wait_for_result("bridge")
        self.assertEqual(result["href"], f"{PRODUCT}{FIRST_PAGE}?view=find")
        info = decoded(result["info"]["value"])
        self.assertEqual(list(info), ["shell", "bridgeVersion", "appVersion", "platform"])
        self.assertEqual((info["shell"], info["bridgeVersion"]), (result["shell"], 1))
        outcomes = [decoded(note.get("value", note)) for note in result["notes"]]
        self.assertEqual(outcomes, [{"shown": True, "reason": None}] * 5 + [{"shown": False, "reason": "rate-limited"}])
        wait_until(lambda: sorted(watch.answered_titles()) == [f"e2e note {n}" for n in range(1, 6)], timeout=15,
                   what="the notification daemon to answer the five shown notifications")

    def test_links_to_another_site_go_to_the_browser_and_a_rapid_second_is_dropped(self):
        self.site.page(OTHER_HOST, "/first", "first")
        self.site.page(OTHER_HOST, "/second", "second")
        self.start(page("""
          document.getElementById('first').click();
          await flag('second');
          document.getElementById('second').click();
          await flag('done');
          await report('stayed', {cancelledFetches});
        """, f'<a id=first href="https://{OTHER_HOST}/first">first</a>'
             f'<a id=second href="https://{OTHER_HOST}/second">second</a>'))
        self.assertEqual(self.recorder.wait_for(1), [f"https://{OTHER_HOST}/first"])
        self.site.raise_flag("second")
        wait_until(lambda: f'[WARN] dropped a rapid external open for host Some("{OTHER_HOST}")' in log_text(),
                   timeout=15, what="the throttle's warning in the log file")
        self.site.raise_flag("done")
        stayed = self.site.wait_for_result("stayed")
        self.assertEqual(stayed["href"], f"{PRODUCT}{FIRST_PAGE}?view=find")
        # WebKit stops the page's fetch in flight when the page starts a navigation, even one
        # stopped before it is sent; no later refusal cancels more.
        self.assertLessEqual(stayed["cancelledFetches"], 2)
        self.assertEqual(self.recorder.opened(), [f"https://{OTHER_HOST}/first"])
        self.assertEqual(self.site.requests_to(OTHER_HOST), [])

    def test_a_page_leaving_for_another_site_sends_nothing_there(self):
        self.site.redirect(PRODUCT_HOST, "/bounce", f"https://{OTHER_HOST}/hop")
        self.site.redirect(OTHER_HOST, "/hop", f"https://{AWAY_HOST}/end")
        self.leave_for_another_site(LEAVING)

    def test_without_a_usable_filter_store_a_page_leaving_still_sends_nothing_there(self):
        """A file where the compiled navigation filters are kept, as a full disk or a read-only home would."""
        store = config.data_home() / config.IDENTIFIER / "webview" / "cache" / "navigation-filters"
        shutil.rmtree(store, ignore_errors=True)
        store.parent.mkdir(parents=True, exist_ok=True)
        store.write_text("not a folder")
        self.addCleanup(store.unlink)
        cases = [case for case in LEAVING if case[0] in ("one-time link", "location", "form post")]
        self.leave_for_another_site(cases)
        # One warning for each copy, saying where the filter was made; the private folder is gone.
        warnings = [line for line in log_text().splitlines() if "could not" in line and "navigation filter" in line]
        self.assertEqual(len(warnings), len(cases), warnings)
        self.assertTrue(all("[WARN]" in line and "private temporary folder" in line for line in warnings), warnings)
        self.assertEqual(list(Path(tempfile.gettempdir()).glob("brisca-navigation-filter-*")), [])

    def leave_for_another_site(self, cases):
        """Each case in a copy of its own: the browser gets the address, and the other sites nothing."""
        for name, markup, script, handed_off in cases:
            with self.subTest(name):
                before = len(self.recorder.opened())
                self.site.page(PRODUCT_HOST, FIRST_PAGE, page(script, markup))
                shell = Shell()
                try:
                    wait_until(lambda: len(self.recorder.opened()) > before, timeout=20,
                               what=f"the {name} to reach the browser")
                except AssertionError as error:
                    raise AssertionError(f"{error}; the program's log:\n{log_text()}") from None
                finally:
                    shell.stop()
                self.assertEqual(self.recorder.opened()[before:], [handed_off])
                self.assertEqual(self.site.requests_to(OTHER_HOST, AWAY_HOST), [])
        self.keep_site_record()

    def click_page(self):
        """A real click in the middle of the window, made again until the page reports the press."""
        pressed = len([r for r in self.site.results() if r.get("step") == "pressed"])
        for attempt in range(5):
            geometry = wait_for_window(config.PRODUCT_NAME).geometry()
            subprocess.run(["xdotool", "mousemove", str(geometry.x + geometry.width // 2),
                            str(geometry.y + geometry.height // 2), "click", "1"], timeout=20, check=True)
            try:
                wait_until(lambda: len([r for r in self.site.results() if r.get("step") == "pressed"]) > pressed,
                           timeout=10, what="the page to report the press")
                return
            except AssertionError:
                if attempt == 4:
                    raise

    def test_new_windows_asked_for_with_a_click_reach_the_browser_or_load_in_place(self):
        for name, action, handed_off in NEW_WINDOWS:
            with self.subTest(name):
                self.site.page(PRODUCT_HOST, FIRST_PAGE, page(
                    f"document.getElementById('go').onclick = () => {{ {action}; }}; await report('ready');",
                    CLICK_TARGET))
                ready = len([r for r in self.site.results() if r.get("step") == "ready"])
                shell = Shell()
                # Stopped before the next case's copy starts, or that copy would hand over to this one.
                try:
                    self.new_window_by_click(shell, name, ready, handed_off)
                except AssertionError as error:
                    raise AssertionError(f"{error}; the program's log:\n{log_text()}") from None
                finally:
                    shell.stop()
        self.assertEqual(self.site.requests_to(OTHER_HOST), [])

    def new_window_by_click(self, shell, name, ready, handed_off):
        before = len(self.recorder.opened())
        wait_until(lambda: len([r for r in self.site.results() if r.get("step") == "ready"]) > ready,
                   timeout=30, what="the page to be ready")
        self.click_page()
        if handed_off:
            wait_until(lambda: len(self.recorder.opened()) > before, timeout=20,
                       what=f"the {name} request to reach the browser")
            self.assertEqual(self.recorder.opened()[before:], [handed_off])
        else:
            shot = config.artifacts() / "about-blank.png"
            window = wait_for_window(config.PRODUCT_NAME)

            def blank():
                screenshot(shot)
                return load_region(shot, window.geometry()).fraction(lambda r, g, b: min(r, g, b) > 240) > 0.8

            wait_until(blank, timeout=20, interval=0.5, what="about:blank in the window")
            self.assertEqual(self.recorder.opened()[before:], [])
        self.assertEqual(len(toplevel_windows(shell.process.pid)), 1)

    def test_new_window_requests_for_product_pages_load_in_the_same_window(self):
        shell = self.start(page("window.open('/directory/opened?by=window-open', '_blank');"))
        self.site.page(PRODUCT_HOST, "/directory/opened", page("""
          if (location.search === '?by=window-open') {
            await report('window.open');
            document.getElementById('blank').click();
          } else {
            await report('blank link');
          }
        """, '<a id=blank target=_blank href="/directory/opened?by=blank-link">blank</a>'))
        self.assertEqual(self.site.wait_for_result("window.open")["href"],
                         f"{PRODUCT}/directory/opened?by=window-open")
        self.assertEqual(self.site.wait_for_result("blank link")["href"], f"{PRODUCT}/directory/opened?by=blank-link")
        # A window shows once its load starts, so one that took either page was on screen before it reported.
        self.assertEqual(len(toplevel_windows(shell.process.pid)), 1)
        self.assertEqual(len(find_windows(config.PRODUCT_NAME)), 1)
        self.assertEqual(self.recorder.opened(), [])

    def test_a_redirect_to_a_doubled_location_ends_on_the_repaired_path(self):
        self.site.redirect(PRODUCT_HOST, "/moved", "/dashboard,%20/dashboard?view=find#top")
        self.site.page(PRODUCT_HOST, "/dashboard", page("await report('repaired');"))
        self.start(page("location.href = '/moved';"))
        result = self.site.wait_for_result("repaired")
        self.assertEqual(result["href"], f"{PRODUCT}/dashboard?view=find#top")
        self.assertIn((PRODUCT_HOST, "/dashboard?view=find"), self.site.requests())
        self.assertEqual(self.recorder.opened(), [])

    def test_a_sign_in_provider_page_shows_the_sign_in_help_screen(self):
        self.site.page(SIGN_IN_HOST, "/signin", "a sign-in form")
        self.start(page("location.href = 'https://accounts.google.com/signin';"))
        window = wait_for_window(config.PRODUCT_NAME)
        shot = config.artifacts() / "product-sign-in-help.png"

        def help_screen_shown():
            screenshot(shot)
            image = load_region(shot, window.geometry())
            return image.fraction(navy) > 0.5 and image.count(action_blue) > 2000

        wait_until(help_screen_shown, timeout=20, interval=0.5, what="the sign-in help screen")
        probes = self.site.requests().count((PRODUCT_HOST, PROBE_PATH))
        # Its "Back to sign in" button has the focus and leads to the product's sign-in page, without a probe.
        window.key("Return")
        self.site.wait_for_request(PRODUCT_HOST, "/sign-in")
        self.assertEqual(self.site.requests().count((PRODUCT_HOST, PROBE_PATH)), probes)
        self.assertEqual(self.recorder.opened(), [])
        self.assertEqual(self.site.requests_to(SIGN_IN_HOST), [])

    def test_a_frame_moves_the_window_only_on_a_click(self):
        # Its reload right after is the frame's own, not the page's.
        self.site.page(FRAME_HOST, "/mover", page(f"""
          await flag('go');
          top.location.href = '{PRODUCT}/dashboard/moved';
          location.reload();
        """))
        self.site.page(PRODUCT_HOST, "/dashboard/moved", page("await report('moved');"))
        self.start(page("await flag('done'); await report('stayed');",
                        f'<iframe src="https://{FRAME_HOST}/mover"></iframe>'))
        # The frame moves only once the page polls for "done": WebKit stops the page's fetch in
        # flight when the main frame starts a navigation, and flag() outlives that, report() not.
        self.site.wait_for_request(PRODUCT_HOST, "/flag?done")
        self.site.raise_flag("go")
        wait_until(lambda: "[WARN] refused a frame's navigation of the window without a click" in log_text(),
                   timeout=15, what="the refusal's warning in the log file")
        self.site.raise_flag("done")
        self.assertEqual(self.site.wait_for_result("stayed")["href"], f"{PRODUCT}{FIRST_PAGE}?view=find")
        self.assertNotIn("moved", [r.get("step") for r in self.site.results()])

    def test_frames_load_in_the_page_and_open_nothing_without_a_click(self):
        """A frame of another origin, and a sandboxed srcdoc frame, which sends the page's Referer."""
        self.site.page(FRAME_HOST, "/embed", page(f"""
          await report('frame', {{bridge: 'window.__BRISCA_NATIVE__' in window}});
          document.getElementById('out').click();
        """, f'<a id=out href="https://{OTHER_HOST}/from-frame">out</a>'))
        self.site.page(OTHER_HOST, "/from-frame", page("await report('frame moved on');"))
        # window.open returns once the program has judged it; the frame then tells the page.
        sandboxed = (f'<iframe sandbox="allow-scripts allow-popups" '
                     f'srcdoc="<script>window.open(\'https://{OTHER_HOST}/from-srcdoc\');'
                     f'parent.postMessage(\'srcdoc tried\', \'*\')</script>"></iframe>')
        heard = "<script>addEventListener('message', e => e.data === 'srcdoc tried' && report('srcdoc tried'));</script>"
        by_click = f"https://{OTHER_HOST}/by-click"
        self.start(page(f"document.getElementById('go').onclick = () => window.open('{by_click}');"
                        "await flag('done'); await report('stayed');",
                        f'{heard}<iframe src="https://{FRAME_HOST}/embed"></iframe>{sandboxed}{CLICK_TARGET}'))
        self.assertEqual(self.site.wait_for_result("frame")["bridge"], False)
        self.assertEqual(self.site.wait_for_result("frame moved on")["href"], f"https://{OTHER_HOST}/from-frame")
        self.site.wait_for_result("srcdoc tried")
        # A click's new window goes to the browser after anything the frames sent there, and the
        # shared throttle would drop it behind one of theirs: the browser gets exactly this one.
        self.click_page()
        wait_until(lambda: self.recorder.opened(), timeout=20, what="the click's window to reach the browser")
        self.assertEqual(self.recorder.opened(), [by_click])
        self.site.raise_flag("done")
        self.assertEqual(self.site.wait_for_result("stayed")["href"], f"{PRODUCT}{FIRST_PAGE}?view=find")


if __name__ == "__main__":
    unittest.main()
