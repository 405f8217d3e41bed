// Runs boot.js against a stand-in page built from index.html: fake DOM,
// location, fetch and timers. Run with: node --test bootstrap/boot.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const source = readFileSync(new URL("boot.js", import.meta.url), "utf8");
const markup = readFileSync(new URL("index.html", import.meta.url), "utf8");

// The build rewrites the one origin line; do the same with a test origin so
// that any address not built from ORIGIN shows up.
const ORIGIN_LINE = /^const ORIGIN = "[^"]*";$/gm;
const ORIGIN = "https://product.test";
const script = new vm.Script(source.replace(ORIGIN_LINE, `const ORIGIN = "${ORIGIN}";`), {
  filename: "boot.js",
});
const PROBE = `${ORIGIN}/directory/manifest.webmanifest`;
const DEFAULT = `${ORIGIN}/directory`;

function attributes(text) {
  return new Map([...text.matchAll(/([\w-]+)(?:="([^"]*)")?/g)].map(([, name, value]) => [name, value ?? ""]));
}

class FakeElement {
  constructor(page, attrs, label = "") {
    this.page = page;
    this.attrs = attrs;
    this.label = label;
    this.buttons = [];
    this.clicks = [];
  }
  getAttribute(name) {
    return this.attrs.has(name) ? this.attrs.get(name) : null;
  }
  get hidden() {
    return this.attrs.has("hidden");
  }
  set hidden(value) {
    if (value) this.attrs.set("hidden", "");
    else this.attrs.delete("hidden");
  }
  querySelector(selector) {
    assert.equal(selector, "button", "the fake page knows only the selectors boot.js uses");
    return this.buttons[0] ?? null;
  }
  addEventListener(type, listener) {
    assert.equal(type, "click");
    this.clicks.push(listener);
  }
  focus() {
    this.page.focused = this;
  }
  click() {
    for (const listener of this.clicks) listener();
  }
}

// The page's sections and buttons, taken from the real markup.
function fakeDocument(page) {
  const sections = [...markup.matchAll(/<section\b([^>]*)>([\s\S]*?)<\/section>/g)].map(([, attrs, body]) => {
    const section = new FakeElement(page, attributes(attrs));
    section.buttons = [...body.matchAll(/<button\b([^>]*)>([^<]*)<\/button>/g)].map(
      ([, buttonAttrs, label]) => new FakeElement(page, attributes(buttonAttrs), label),
    );
    return section;
  });
  const buttons = sections.flatMap((section) => section.buttons);
  return {
    sections,
    querySelectorAll(selector) {
      assert.equal(selector, "[data-state]");
      return sections;
    },
    querySelector(selector) {
      const action = /^\[data-action="([\w-]+)"\]$/.exec(selector);
      assert.ok(action, `unexpected selector ${selector}`);
      return buttons.find((button) => button.getAttribute("data-action") === action[1]) ?? null;
    },
  };
}

// Opens the page with `search` as its query. `answers` says, request by
// request, how the probe ends: a status (a response), "fail" or "hang";
// the last one repeats.
function openPage(search, answers = [200]) {
  const page = { requests: [], timers: [], replaced: [], focused: null };
  page.document = fakeDocument(page);
  page.fetch = (url, options) => {
    const answer = answers[Math.min(page.requests.length, answers.length - 1)];
    page.requests.push({ url, options });
    return new Promise((resolve, reject) => {
      options.signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      if (answer === "fail") queueMicrotask(() => reject(new TypeError("Failed to fetch")));
      else if (answer !== "hang") queueMicrotask(() => resolve({ status: answer, type: "opaque" }));
    });
  };
  const sandbox = {
    document: page.document,
    location: { search, replace: (url) => page.replaced.push(url) },
    fetch: page.fetch,
    AbortController,
    URL,
    URLSearchParams,
    setTimeout: (fn, delay) => page.timers.push({ fn, delay, cleared: false }) - 1,
    clearTimeout: (id) => {
      page.timers[id].cleared = true;
    },
  };
  sandbox.window = sandbox;
  script.runInContext(vm.createContext(sandbox));
  page.visible = () => page.document.sections.filter((s) => !s.hidden).map((s) => s.getAttribute("data-state"));
  page.button = (action) => page.document.querySelector(`[data-action="${action}"]`);
  return page;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
const query = (value) => `?${new URLSearchParams({ path: value })}`;

test("the product origin sits on exactly one line that the build rewrites", () => {
  assert.equal(source.match(ORIGIN_LINE)?.length, 1);
});

test("the route is validated as a path on the product origin", async (t) => {
  const cases = [
    ["carrier page", "?path=%2Fdirectory%2Ftrucking-companies%2Fcarrier-usdot-80806", "/directory/trucking-companies/carrier-usdot-80806"],
    ["route with its query, as the shell encodes it", "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind", "/dashboard/carriers?view=find"],
    ["query and fragment kept", query("/x?q=1#top"), "/x?q=1#top"],
    ["dot segments resolved", query("/a/./b/../c"), "/a/c"],
    ["dot segments above the root", query("/.."), "/"],
    ["empty query mark dropped", query("/x?"), "/x"],
    ["empty fragment mark dropped", query("/x#"), "/x"],
    ["plus is a blank, sent percent-encoded", "?path=%2Fa+b", "/a%20b"],
    ["non-ASCII percent-encoded as UTF-8", query("/café"), "/caf%C3%A9"],
    ["first of repeated keys counts", "?path=%2Fone&path=%2Ftwo", "/one"],
    ["invalid UTF-8 after a slash stays on the origin", "?path=%2F%FF", "/%EF%BF%BD"],
    ["scheme-relative", query("//evil.example/x"), "/directory"],
    ["scheme-relative to the product host itself", query("//product.test/x"), "/directory"],
    ["absolute address", query("https://evil.example/x"), "/directory"],
    ["slash then backslash", query("/\\evil.example/x"), "/directory"],
    ["backslash later in the path", query("/a\\b"), "/directory"],
    ["script scheme", query("javascript:alert(1)"), "/directory"],
    ["data scheme", query("data:text/html,hi"), "/directory"],
    ["relative path", query("directory/x"), "/directory"],
    ["empty value", "?path=", "/directory"],
    ["no path key", "?view=find", "/directory"],
    ["no query at all", "", "/directory"],
    ["scheme-relative after a tab is dropped", query("/\t/evil.example/x"), "/directory"],
    ["scheme-relative after a newline is dropped", query("/\n/evil.example/x"), "/directory"],
    ["unparsable host after a tab is dropped", query("/\t/[::"), "/directory"],
    ["invalid UTF-8 without a slash", "?path=%FF%FE", "/directory"],
    ["huge non-path", query("x".repeat(1_000_000)), "/directory"],
    ["huge scheme-relative", query(`//${"a".repeat(1_000_000)}.example/`), "/directory"],
  ];
  for (const [name, search, route] of cases) {
    await t.test(name, async () => {
      const page = openPage(search);
      await settle();
      assert.deepEqual(page.replaced, [ORIGIN + route]);
    });
  }
});

test("a huge path on the product origin is kept whole", async () => {
  const path = `/${"a".repeat(1_000_000)}`;
  const page = openPage(query(path));
  await settle();
  assert.deepEqual(page.replaced, [ORIGIN + path]);
});

test("only the loading screen shows while the probe runs, focus untouched", () => {
  const page = openPage("?path=%2Fx", ["hang"]);
  assert.deepEqual(page.visible(), ["loading"]);
  assert.equal(page.focused, null);
  assert.deepEqual(page.replaced, []);
});

test("one no-cors, no-store probe with an abort signal and a 15 s time-out", async () => {
  const page = openPage("?path=%2Fx");
  assert.equal(page.requests.length, 1);
  const [{ url, options }] = page.requests;
  assert.equal(url, PROBE);
  assert.deepEqual(Object.keys(options).sort(), ["cache", "mode", "signal"]);
  assert.equal(options.mode, "no-cors");
  assert.equal(options.cache, "no-store");
  assert.deepEqual(page.timers.map((timer) => timer.delay), [15000]);
  await settle();
  assert.equal(page.requests.length, 1);
  assert.equal(page.timers[0].cleared, true);
});

test("any response counts as reachable, whatever its status", async (t) => {
  for (const status of [0, 200, 404, 500]) {
    await t.test(`status ${status}`, async () => {
      const page = openPage("?path=%2Fdashboard", [status]);
      await settle();
      assert.deepEqual(page.replaced, [`${ORIGIN}/dashboard`]);
      assert.equal(page.timers[0].cleared, true);
    });
  }
});

test("a failed probe shows only the offline screen with focus on Try again", async () => {
  const page = openPage("?path=%2Fdashboard", ["fail"]);
  await settle();
  assert.deepEqual(page.visible(), ["offline"]);
  assert.equal(page.focused, page.button("retry"));
  assert.equal(page.focused.label, "Try again");
  assert.deepEqual(page.replaced, []);
  assert.equal(page.timers[0].cleared, true);
});

test("Try again probes again and opens the same route", async () => {
  const page = openPage("?path=%2Fdashboard%3Fview%3Dfind%23row-3", ["fail", "fail", 200]);
  await settle();
  page.button("retry").click();
  assert.deepEqual(page.visible(), ["loading"]);
  await settle();
  assert.deepEqual(page.visible(), ["offline"]);
  page.button("retry").click();
  await settle();
  assert.equal(page.requests.length, 3);
  assert.ok(page.requests.every((request) => request.url === PROBE));
  assert.deepEqual(page.replaced, [`${ORIGIN}/dashboard?view=find#row-3`]);
});

test("a probe without an answer is aborted after 15 s and shows offline", async () => {
  const page = openPage("?path=%2Fx", ["hang"]);
  await settle();
  assert.deepEqual(page.visible(), ["loading"]);
  const [timer] = page.timers;
  assert.equal(timer.delay, 15000);
  timer.fn();
  assert.equal(page.requests[0].options.signal.aborted, true);
  await settle();
  assert.deepEqual(page.visible(), ["offline"]);
  assert.deepEqual(page.replaced, []);
  assert.equal(timer.cleared, true);
});

test("sign-in help shows its screen, makes no request and leads back to sign-in", async (t) => {
  for (const search of ["?reason=browser-sign-in", "?path=%2Fx&reason=browser-sign-in", "?reason=browser-sign-in&path=%2Fx"]) {
    await t.test(search, async () => {
      const page = openPage(search);
      await settle();
      assert.deepEqual(page.visible(), ["browser-sign-in"]);
      assert.equal(page.focused, page.button("sign-in"));
      assert.equal(page.focused.label, "Back to sign in");
      assert.deepEqual(page.replaced, []);
      page.button("sign-in").click();
      await settle();
      assert.deepEqual(page.replaced, [`${ORIGIN}/sign-in`]);
      assert.equal(page.requests.length, 0);
      assert.equal(page.timers.length, 0);
    });
  }
});

test("the offline reason shows the offline screen without a probe; retry opens the route", async (t) => {
  for (const [search, route] of [
    ["?reason=offline", DEFAULT],
    ["?path=%2Fx&reason=offline", `${ORIGIN}/x`],
    ["?path=%2Fx%3Fview%3Dfind%23row-3&reason=offline", `${ORIGIN}/x?view=find#row-3`],
  ]) {
    await t.test(search, async () => {
      const page = openPage(search);
      await settle();
      assert.deepEqual(page.visible(), ["offline"]);
      assert.equal(page.focused, page.button("retry"));
      assert.equal(page.requests.length, 0);
      page.button("retry").click();
      await settle();
      assert.equal(page.requests.length, 1);
      assert.deepEqual(page.replaced, [route]);
    });
  }
});

test("any other reason value is ignored and the probe runs", async (t) => {
  for (const search of ["?reason=other", "?reason=Browser-Sign-In", "?reason=browser-sign-in+", "?reason="]) {
    await t.test(search, async () => {
      const page = openPage(search);
      await settle();
      assert.equal(page.requests.length, 1);
      assert.deepEqual(page.replaced, [DEFAULT]);
    });
  }
});
