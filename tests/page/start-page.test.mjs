// The embedded start page in headless Chromium, served with the headers our
// local asset origin builds. The product origin never sees a request: the
// probe and the navigation to the product are answered by routes.
//
// Environment: BRISCA_ASSET_DUMP (the asset_dump tool), BRISCA_SHELL_ORIGIN,
// BRISCA_ASSET_HOST, BRISCA_ARTIFACTS_DIR (screenshots), and BRISCA_CHROMIUM,
// the browser's executable (Debian's /usr/bin/chromium when unset).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { loadAssets, startAssetServer } from "./asset-server.mjs";

function required(name) {
  const value = process.env[name];
  assert.ok(value, `${name} must be set`);
  return value;
}

const ORIGIN = required("BRISCA_SHELL_ORIGIN");
const PROBE_URL = `${ORIGIN}/directory/manifest.webmanifest`;
const ARTIFACTS = required("BRISCA_ARTIFACTS_DIR");

let browser;
let server;

before(async () => {
  server = await startAssetServer(loadAssets(required("BRISCA_ASSET_DUMP")), required("BRISCA_ASSET_HOST"));
  mkdirSync(ARTIFACTS, { recursive: true });
  // Playwright starts the browser on a fresh, empty temporary profile.
  browser = await chromium.launch({
    executablePath: process.env.BRISCA_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Records, inside every document, what the page's fetch calls ask for (the
// mode the browser derives for them) and every policy violation.
function recordInPage() {
  window.__probes = [];
  window.__violations = [];
  const pageFetch = window.fetch;
  window.fetch = function (input, init) {
    const request = new Request(input, init);
    window.__probes.push({ url: request.url, mode: request.mode, cache: request.cache, method: request.method });
    return pageFetch.call(this, input, init);
  };
  document.addEventListener("securitypolicyviolation", (event) => {
    window.__violations.push(event.effectiveDirective);
  });
}

// Opens the start page with `query` in a new context. `answer` is how the
// product origin answers the probe: a status, "abort" (no network),
// "refused" (server stopped), "hang" (never answers) or a function that
// answers the route itself; it may be changed while the page is open.
async function openStartPage(t, query, { answer = 200, contextOptions = {}, beforeOpen } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, ...contextOptions });
  t.after(() => context.close());
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  const session = { page, answer, probes: [], productPages: [] };

  await context.route(`${ORIGIN}/**`, (route) => {
    session.productPages.push(route.request().url());
    return route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>Product</title>" });
  });
  await context.route(PROBE_URL, (route) => {
    session.probes.push(route.request());
    if (typeof session.answer === "function") return session.answer(route);
    if (typeof session.answer === "number") return route.fulfill({ status: session.answer, body: "{}" });
    if (session.answer === "abort") return route.abort("internetdisconnected");
    if (session.answer === "refused") return route.abort("connectionrefused");
    return undefined; // "hang": never answered
  });
  await page.addInitScript(recordInPage);
  await beforeOpen?.(page);
  session.address = `${server.origin}/index.html${query}`;
  session.response = await page.goto(session.address, { waitUntil: "commit" });
  return session;
}

// The data-state of every section the page displays.
function displayedScreens(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-state]")]
      .filter((section) => getComputedStyle(section).display !== "none")
      .map((section) => section.dataset.state),
  );
}

const focusedLabel = (page) => page.evaluate(() => document.activeElement?.textContent ?? null);
const pageProbes = (page) => page.evaluate(() => window.__probes);
const screen = (page, state) => page.waitForSelector(`[data-state="${state}"]:not([hidden])`);

function screenshot(page, name) {
  return page.screenshot({ path: join(ARTIFACTS, `start-page-${name}.png`), animations: "disabled" });
}

test("first paint shows only the loading screen, before the script runs", async (t) => {
  let releaseScript;
  const scriptHeld = new Promise((resolve) => (releaseScript = resolve));
  const { page } = await openStartPage(t, "?path=%2Fdirectory", {
    answer: "hang",
    beforeOpen: (p) =>
      p.route(/\/boot\.js$/, async (route) => {
        await scriptHeld;
        await route.continue();
      }),
  });
  await page.waitForSelector(".boot__spinner");
  assert.deepEqual(await displayedScreens(page), ["loading"]);
  assert.equal(await page.evaluate(() => window.__probes.length), 0);
  releaseScript();
  await page.waitForFunction(() => window.__probes.length === 1);
  assert.deepEqual(await displayedScreens(page), ["loading"]);
});

test("the page loads within its policy: own script, style and images, no violation", async (t) => {
  const { page, response } = await openStartPage(t, "?path=%2Fdirectory", { answer: "hang" });
  const policy = response.headers()["content-security-policy"];
  assert.match(policy, /(^|;)\s*script-src 'self'/);
  assert.match(policy, new RegExp(`connect-src 'self' ${ORIGIN.replace(/\./g, "\\.")}(;|$)`));
  await page.waitForLoadState("load");
  const loaded = await page.evaluate(async () => {
    const logo = document.querySelector(".boot__logo");
    const photo = getComputedStyle(document.body, "::before").backgroundImage;
    return { logo: logo.complete && logo.naturalWidth, photo, violations: window.__violations };
  });
  assert.equal(loaded.logo, 175);
  assert.match(loaded.photo, /interchange\.webp/);
  assert.deepEqual(loaded.violations, []);
  const spinnerColour = await page.evaluate(() => getComputedStyle(document.querySelector(".boot__spinner")).borderTopColor);
  assert.equal(spinnerColour, "rgb(255, 255, 255)");
  await screenshot(page, "loading");
});

test("a reachable probe replaces the start page with the route", async (t) => {
  for (const status of [200, 404, 500]) {
    await t.test(`probe answered ${status}`, async (t) => {
      // The probe is answered once the start page has loaded: a navigation
      // during the load would replace the history entry whatever the script did.
      let answerProbe;
      const answered = new Promise((resolve) => (answerProbe = resolve));
      const session = await openStartPage(t, "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind", {
        answer: async (route) => {
          await answered;
          return route.fulfill({ status, body: "{}" });
        },
      });
      const { page } = session;
      await page.waitForLoadState("load");
      await page.waitForFunction(() => window.__probes.length === 1);
      answerProbe();
      await page.waitForURL(`${ORIGIN}/dashboard/carriers?view=find`);
      assert.equal(session.probes.length, 1);
      assert.equal(session.probes[0].method(), "GET");
      assert.deepEqual(session.productPages, [`${ORIGIN}/dashboard/carriers?view=find`]);
      // The start page left no history entry behind: the route took its
      // place, so one step back is the blank page the tab began with.
      assert.equal(await page.evaluate(() => history.length), 2);
      await page.goBack();
      assert.equal(page.url(), "about:blank");
    });
  }
});

test("the probe is one no-cors, no-store GET of the probe path", async (t) => {
  const { page } = await openStartPage(t, "?path=%2Fdirectory", { answer: "hang" });
  await page.waitForFunction(() => window.__probes.length > 0);
  assert.deepEqual(await pageProbes(page), [{ url: PROBE_URL, mode: "no-cors", cache: "no-store", method: "GET" }]);
});

test("an unreachable probe shows the offline screen; Try again probes again", async (t) => {
  for (const answer of ["abort", "refused"]) {
    await t.test(answer, async (t) => {
      const session = await openStartPage(t, "?path=%2Fdirectory%2Fwatches%3Fsort%3Dnew%23row-3", { answer });
      const { page } = session;
      await screen(page, "offline");
      assert.deepEqual(await displayedScreens(page), ["offline"]);
      assert.equal(await focusedLabel(page), "Try again");
      assert.equal(session.probes.length, 1);
      assert.deepEqual(session.productPages, []);
      if (answer === "abort") await screenshot(page, "offline");

      const retry = page.getByRole("button", { name: "Try again" });
      await retry.click();
      await page.waitForFunction(() => window.__probes.length === 2);
      await screen(page, "offline");
      assert.equal(await focusedLabel(page), "Try again");

      session.answer = 200;
      await retry.click();
      await page.waitForURL(`${ORIGIN}/directory/watches?sort=new#row-3`);
      assert.equal(session.probes.length, 3);
    });
  }
});

test("a probe without an answer is aborted after 15 s and shows offline", async (t) => {
  const { page, probes } = await openStartPage(t, "?path=%2Fdirectory", {
    answer: "hang",
    // A paused fake clock: time moves only when the test says so.
    beforeOpen: async (p) => {
      await p.clock.install({ time: 0 });
      await p.clock.pauseAt(1_000);
    },
  });
  await page.waitForFunction(() => window.__probes.length === 1);
  await page.clock.runFor(14_999);
  assert.deepEqual(await displayedScreens(page), ["loading"]);
  await page.clock.runFor(1);
  await screen(page, "offline");
  assert.deepEqual(await displayedScreens(page), ["offline"]);
  assert.equal(await focusedLabel(page), "Try again");
  assert.equal(probes.length, 1);
});

test("sign-in help shows only its screen, makes no request and goes back to sign-in", async (t) => {
  for (const query of ["?reason=browser-sign-in", "?path=%2Fdirectory&reason=browser-sign-in"]) {
    await t.test(query, async (t) => {
      const session = await openStartPage(t, query);
      const { page } = session;
      await page.waitForLoadState("load");
      assert.deepEqual(await displayedScreens(page), ["browser-sign-in"]);
      assert.equal(await focusedLabel(page), "Back to sign in");
      assert.deepEqual(await pageProbes(page), []);
      if (query === "?reason=browser-sign-in") await screenshot(page, "browser-sign-in");

      await page.getByRole("button", { name: "Back to sign in" }).click();
      await page.waitForURL(`${ORIGIN}/sign-in`);
      assert.deepEqual(session.probes, []);
      assert.deepEqual(session.productPages, [`${ORIGIN}/sign-in`]);
    });
  }
});

test("another reason value is ignored and the probe runs", async (t) => {
  const session = await openStartPage(t, "?reason=browser-sign-out");
  await session.page.waitForURL(`${ORIGIN}/directory`);
  assert.equal(session.probes.length, 1);
});

// Names and play states of the two animations (spinner and photo layer).
function animations(page) {
  return page.evaluate(() => ({
    spinner: getComputedStyle(document.querySelector(".boot__spinner")).animationName,
    photo: getComputedStyle(document.body, "::before").animationName,
    running: document.getAnimations().map((animation) => animation.animationName).sort(),
  }));
}

test("reduced motion stops both animations", async (t) => {
  const moving = await openStartPage(t, "?path=%2Fdirectory", { answer: "hang" });
  await moving.page.waitForLoadState("load");
  assert.deepEqual(await animations(moving.page), {
    spinner: "spin",
    photo: "cover-arrive",
    running: ["cover-arrive", "spin"],
  });

  const still = await openStartPage(t, "?path=%2Fdirectory", {
    answer: "hang",
    contextOptions: { reducedMotion: "reduce" },
  });
  await still.page.waitForLoadState("load");
  assert.deepEqual(await animations(still.page), { spinner: "none", photo: "none", running: [] });
  assert.equal(await still.page.evaluate(() => getComputedStyle(document.body, "::before").transform), "none");
});

test("a 360-px viewport keeps 24 px of padding around a full-width column", async (t) => {
  const { page } = await openStartPage(t, "?path=%2Fdirectory", {
    answer: "abort",
    contextOptions: { viewport: { width: 360, height: 740 } },
  });
  await screen(page, "offline");
  const layout = await page.evaluate(() => {
    const body = getComputedStyle(document.body);
    const column = document.querySelector(".boot").getBoundingClientRect();
    return {
      padding: [body.paddingTop, body.paddingRight, body.paddingBottom, body.paddingLeft],
      column: [column.left, column.width],
      scrollWidth: document.documentElement.scrollWidth,
    };
  });
  assert.deepEqual(layout, { padding: ["24px", "24px", "24px", "24px"], column: [24, 312], scrollWidth: 360 });
});

test("the policy blocks an inline script", async (t) => {
  const { page } = await openStartPage(t, "?path=%2Fdirectory", { answer: "hang" });
  await page.waitForLoadState("load");
  const outcome = await page.evaluate(
    () =>
      new Promise((resolve) => {
        document.addEventListener("securitypolicyviolation", (event) =>
          resolve({ directive: event.effectiveDirective, ran: window.__inlineRan === true }),
        );
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true;";
        document.body.append(script);
      }),
  );
  assert.deepEqual(outcome, { directive: "script-src-elem", ran: false });
});
