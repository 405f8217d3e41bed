// The page bridge script in headless Chromium. A local server stands in for
// the product origin (http://product.localhost:PORT); the script is
// assembled for that origin by the bridge_script tool, exactly as window
// creation assembles it. The shell's page-side command object is played by
// a recording stand-in.
//
// Environment: BRISCA_BRIDGE_SCRIPT (the tool), BRISCA_ASSET_DUMP,
// BRISCA_ASSET_HOST, and BRISCA_CHROMIUM (Debian's /usr/bin/chromium when unset).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { chromium } from "playwright-core";
import { loadAssets, startAssetServer } from "./asset-server.mjs";

function required(name) {
  const value = process.env[name];
  assert.ok(value, `${name} must be set`);
  return value;
}

const pages = new Map();
let server;
let secondServer;
let assetServer;
let browser;
let product;
let other;
let productOtherPort;
let bridgeScript;

before(async () => {
  const serve = (request, response) => {
    const body = pages.get(new URL(request.url, "http://unused").pathname);
    if (body === undefined) return response.writeHead(404).end();
    response.writeHead(200, { "Content-Type": "text/html" }).end(body);
  };
  server = createServer(serve);
  secondServer = createServer(serve);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  await new Promise((resolve) => secondServer.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  product = `http://product.localhost:${port}`;
  other = `http://other.localhost:${port}`;
  productOtherPort = `http://product.localhost:${secondServer.address().port}`;
  bridgeScript = execFileSync(required("BRISCA_BRIDGE_SCRIPT"), [product], { encoding: "utf8" });
  assetServer = await startAssetServer(loadAssets(required("BRISCA_ASSET_DUMP")), required("BRISCA_ASSET_HOST"));
  browser = await chromium.launch({
    executablePath: process.env.BRISCA_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
});

after(async () => {
  await browser?.close();
  await assetServer?.close();
  await new Promise((resolve) => server?.close(resolve));
  await new Promise((resolve) => secondServer?.close(resolve));
});

// The stand-in for the shell's command object: records each call and
// answers { reply: name }, or rejects with window.__rejectWith when set.
function commandObject() {
  window.__calls = [];
  const invoke = (name, args) => {
    window.__calls.push({ name, args: args === undefined ? "undefined" : JSON.parse(JSON.stringify(args)) });
    if (window.__rejectWith !== undefined) return Promise.reject(window.__rejectWith);
    return Promise.resolve({ reply: name });
  };
  Object.defineProperty(window, "__BRISCA_IPC__", { value: Object.freeze({ invoke }) });
}

let pageCount = 0;
// Opens `html` at a fresh path of `origin`, with the init scripts in order.
async function open(t, html, { origin = product, initScripts = [commandObject, "bridge"] } = {}) {
  const context = await browser.newContext();
  t.after(() => context.close());
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  for (const script of initScripts) {
    await page.addInitScript(script === "bridge" ? { content: bridgeScript } : script);
  }
  const path = `/page-${++pageCount}.html`;
  pages.set(path, html);
  await page.goto(`${origin}${path}`);
  return page;
}

const PLAIN = "<!doctype html><html><head><title>Product</title></head><body><p>page</p></body></html>";

const marks = (page) =>
  page.evaluate(() => [
    document.documentElement.getAttribute("data-native-shell"),
    document.documentElement.getAttribute("data-native-platform"),
  ]);

test("a product page gets the frozen bridge as a fixed, hidden global and both attributes", async (t) => {
  const page = await open(t, PLAIN);
  const seen = await page.evaluate(() => {
    const descriptor = Object.getOwnPropertyDescriptor(window, "__BRISCA_NATIVE__");
    const bridge = window.__BRISCA_NATIVE__;
    const attempts = {};
    const attempt = (name, fn) => {
      try {
        fn();
        attempts[name] = "ok";
      } catch (error) {
        attempts[name] = error.constructor.name;
      }
    };
    attempt("assign", () => {
      "use strict";
      window.__BRISCA_NATIVE__ = {};
    });
    attempt("delete", () => {
      "use strict";
      delete window.__BRISCA_NATIVE__;
    });
    attempt("redefine", () => Object.defineProperty(window, "__BRISCA_NATIVE__", { value: 1 }));
    attempt("replace member", () => {
      "use strict";
      bridge.info = () => 1;
    });
    attempt("remove member", () => {
      "use strict";
      delete bridge.notify;
    });
    attempt("add member", () => {
      "use strict";
      bridge.extra = 1;
    });
    return {
      descriptor: {
        enumerable: descriptor.enumerable,
        configurable: descriptor.configurable,
        writable: descriptor.writable,
      },
      listed: Object.keys(window).includes("__BRISCA_NATIVE__"),
      forIn: (() => {
        for (const key in window) if (key === "__BRISCA_NATIVE__") return true;
        return false;
      })(),
      same: window.__BRISCA_NATIVE__ === bridge,
      frozen: Object.isFrozen(bridge),
      keys: Object.keys(bridge),
      shell: bridge.shell,
      bridgeVersion: bridge.bridgeVersion,
      platform: bridge.platform,
      types: [typeof bridge.notify, typeof bridge.info],
      infoName: bridge.info.name,
      infoLength: bridge.info.length,
      notifyName: bridge.notify.name,
      attempts,
    };
  });
  assert.deepEqual(seen.descriptor, { enumerable: false, configurable: false, writable: false });
  assert.equal(seen.listed, false);
  assert.equal(seen.forIn, false);
  assert.equal(seen.same, true);
  assert.equal(seen.frozen, true);
  assert.deepEqual(seen.keys, ["shell", "bridgeVersion", "platform", "notify", "info"]);
  assert.equal(seen.shell, "gtk");
  assert.equal(seen.bridgeVersion, 1);
  assert.equal(seen.platform, "windows");
  assert.deepEqual(seen.types, ["function", "function"]);
  assert.equal(seen.infoName, "info");
  assert.equal(seen.infoLength, 0);
  assert.equal(seen.notifyName, "notify");
  assert.deepEqual(seen.attempts, {
    assign: "TypeError",
    delete: "TypeError",
    redefine: "TypeError",
    "replace member": "TypeError",
    "remove member": "TypeError",
    "add member": "TypeError",
  });
  assert.deepEqual(await marks(page), ["gtk", "windows"]);
});

test("no bridge and no attributes off the product origin", async (t) => {
  for (const [name, origin, path] of [
    ["another origin", () => other, ""],
    ["the product host on another port", () => productOtherPort, ""],
    ["the start page", () => assetServer.origin, "/index.html?path=%2F"],
  ]) {
    await t.test(name, async (t) => {
      const page = await open(t, PLAIN, { origin: origin() });
      if (path) await page.goto(`${origin()}${path}`);
      assert.equal(await page.evaluate(() => "__BRISCA_NATIVE__" in window), false);
      assert.deepEqual(await marks(page), [null, null]);
    });
  }
});

test("a window that already has the property keeps it and gets no attributes", async (t) => {
  for (const value of [undefined, null, 0, { fake: true }]) {
    await t.test(String(JSON.stringify(value)), async (t) => {
      const page = await open(t, PLAIN, {
        initScripts: [
          { content: `window.__BRISCA_NATIVE__ = ${value === undefined ? "undefined" : JSON.stringify(value)};` },
          commandObject,
          "bridge",
        ],
      });
      const seen = await page.evaluate(() => ({
        value: window.__BRISCA_NATIVE__ === undefined ? "undefined" : window.__BRISCA_NATIVE__,
        writable: Object.getOwnPropertyDescriptor(window, "__BRISCA_NATIVE__").writable,
      }));
      assert.deepEqual(seen, { value: value === undefined ? "undefined" : value, writable: true });
      assert.deepEqual(await marks(page), [null, null]);
    });
  }
});

test("attributes set before the root element arrives appear at DOMContentLoaded", async (t) => {
  // The script runs before the parser has made the root element; the page's
  // own markup even carries other values for both attributes.
  const page = await open(
    t,
    `<!doctype html><html data-native-shell="page" data-native-platform="page"><head>
<script>window.__atParse = [document.documentElement.getAttribute("data-native-shell"),
  document.documentElement.getAttribute("data-native-platform")];</script></head><body></body></html>`,
  );
  assert.deepEqual(await page.evaluate(() => window.__atParse), ["page", "page"]);
  assert.deepEqual(await marks(page), ["gtk", "windows"]);
});

test("a page that removes the attributes after DOMContentLoaded keeps them removed", async (t) => {
  const page = await open(
    t,
    `<!doctype html><html><head><script>
document.addEventListener("DOMContentLoaded", () => {
  document.documentElement.removeAttribute("data-native-shell");
  document.documentElement.removeAttribute("data-native-platform");
});
</script></head><body></body></html>`,
  );
  await page.waitForLoadState("load");
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
  assert.deepEqual(await marks(page), [null, null]);
});

// Runs each input through notify and reports how it settled.
async function notifyOutcomes(page, inputs) {
  return page.evaluate(async (inputs) => {
    const outcomes = [];
    for (const make of inputs) {
      const input = (0, eval)(make);
      const result = input === "__missing__" ? window.__BRISCA_NATIVE__.notify() : window.__BRISCA_NATIVE__.notify(input);
      outcomes.push(
        await result.then(
          (value) => ({ resolved: value }),
          (error) => ({ rejected: error.constructor.name, message: error.message }),
        ),
      );
    }
    return { outcomes, calls: window.__calls };
  }, inputs);
}

test("notify refuses inputs without a title string and sends nothing", async (t) => {
  const page = await open(t, PLAIN);
  const inputs = ['"__missing__"', "null", "undefined", "0", "''", "'Load ready'", "({})", "({ title: 5 })",
    "({ title: null })", "({ title: new String('x') })", "({ body: 'b' })"];
  const { outcomes, calls } = await notifyOutcomes(page, inputs);
  for (const outcome of outcomes) {
    assert.deepEqual(outcome, { rejected: "TypeError", message: "notify needs a title string" });
  }
  assert.deepEqual(calls, []);
});

test("notify forwards the title and a string body only", async (t) => {
  const page = await open(t, PLAIN);
  const { outcomes, calls } = await notifyOutcomes(page, [
    "({ title: 'T', body: 'B' })",
    "({ title: '' })",
    "({ title: 'T', body: 5 })",
    "({ title: 'T', body: null })",
    "({ title: 'T', body: { text: 'x' } })",
    "({ title: 'T', body: 'B', icon: 'x', silent: true })",
    "Object.assign(Object.create({ body: 'inherited' }), { title: 'T' })",
    // A title that changes between reads: the one read is the one sent.
    "(() => { let reads = 0; return { get title() { return ++reads === 1 ? 'T' : 5; } }; })()",
  ]);
  for (const outcome of outcomes) assert.deepEqual(outcome, { resolved: { reply: "native_notify" } });
  assert.deepEqual(calls.map((c) => c.name), Array(8).fill("native_notify"));
  assert.deepEqual(calls.map((c) => c.args), [
    { request: { title: "T", body: "B" } },
    { request: { title: "" } },
    { request: { title: "T" } },
    { request: { title: "T" } },
    { request: { title: "T" } },
    { request: { title: "T", body: "B" } },
    { request: { title: "T", body: "inherited" } },
    { request: { title: "T" } },
  ]);
});

test("info calls native_info without arguments; failures reach the page unchanged", async (t) => {
  const page = await open(t, PLAIN);
  const seen = await page.evaluate(async () => {
    const bridge = window.__BRISCA_NATIVE__;
    const value = await bridge.info();
    window.__rejectWith = "Command native_info not allowed by ACL";
    const refused = await bridge.info().catch((error) => error);
    window.__rejectWith = "title is required";
    const failed = await bridge.notify({ title: "" }).catch((error) => error);
    return { value, refused, failed, calls: window.__calls };
  });
  assert.deepEqual(seen.value, { reply: "native_info" });
  assert.equal(seen.refused, "Command native_info not allowed by ACL");
  assert.equal(seen.failed, "title is required");
  assert.deepEqual(seen.calls[0], { name: "native_info", args: "undefined" });
});

test("without the shell's command object the bridge is not ready, and looks again at each call", async (t) => {
  const page = await open(t, PLAIN, { initScripts: ["bridge"] });
  const seen = await page.evaluate(async () => {
    const bridge = window.__BRISCA_NATIVE__;
    const settle = (promise) =>
      promise.then((value) => ({ value }), (error) => ({ type: error.constructor.name, message: error.message }));
    const before = [await settle(bridge.info()), await settle(bridge.notify({ title: "T" })), await settle(bridge.notify(null))];
    window.__BRISCA_IPC__ = { invoke: "not a function" };
    const notCallable = await settle(bridge.info());
    window.__BRISCA_IPC__ = { invoke: (name) => Promise.resolve({ late: name }) };
    const later = await settle(bridge.info());
    return { before, notCallable, later };
  });
  const notReady = { type: "Error", message: "Brisca app bridge is not ready" };
  assert.deepEqual(seen.before, [notReady, notReady, { type: "TypeError", message: "notify needs a title string" }]);
  assert.deepEqual(seen.notCallable, notReady);
  assert.deepEqual(seen.later, { value: { late: "native_info" } });
});

test("page scripts that replace Promise or Error later do not change the bridge's answers", async (t) => {
  const replacing = `<!doctype html><script>window.Promise = function () { throw new Error("replaced"); };
window.Error = function () {}; window.TypeError = function () {};</script>`;
  const notReady = { type: "Error", message: "Brisca app bridge is not ready" };
  const noTitle = { type: "TypeError", message: "notify needs a title string" };
  for (const [name, initScripts, expected] of [
    ["with the command object", [commandObject, "bridge"], [noTitle]],
    ["without the command object", ["bridge"], [noTitle, notReady, notReady]],
  ]) {
    await t.test(name, async (t) => {
      const page = await open(t, replacing, { initScripts });
      const seen = await page.evaluate(async (calls) => {
        const bridge = window.__BRISCA_NATIVE__;
        const outcomes = [];
        for (const call of calls) {
          try {
            outcomes.push({ value: await (0, eval)(call)(bridge) });
          } catch (error) {
            outcomes.push({ type: Object.getPrototypeOf(error).constructor.name, message: error.message });
          }
        }
        return outcomes;
      }, ["(b) => b.notify(5)", "(b) => b.info()", "(b) => b.notify({ title: 'T' })"].slice(0, expected.length));
      assert.deepEqual(seen, expected);
    });
  }
});
