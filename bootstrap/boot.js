"use strict";

// The build writes the configured product origin into this one line.
const ORIGIN = "https://directory.briscatms.com";
const DEFAULT_PATH = "/directory";
const PROBE_PATH = "/directory/manifest.webmanifest";
const PROBE_TIMEOUT_MS = 15000;

// Any page may link here, so the route is checked again: it must stay a
// path on the product origin. The origin comparison also catches values
// that turn scheme-relative once the parser drops tabs and newlines.
function safePath(raw) {
  if (typeof raw !== "string" || !raw.startsWith("/") || raw.startsWith("//") || raw.includes("\\")) {
    return DEFAULT_PATH;
  }
  let url;
  try {
    url = new URL(raw, ORIGIN);
  } catch {
    return DEFAULT_PATH;
  }
  if (url.origin !== ORIGIN) {
    return DEFAULT_PATH;
  }
  return url.pathname + url.search + url.hash;
}

function show(state) {
  let shown = null;
  for (const section of document.querySelectorAll("[data-state]")) {
    const match = section.getAttribute("data-state") === state;
    section.hidden = !match;
    if (match && shown === null) {
      shown = section;
    }
  }
  const button = shown === null ? null : shown.querySelector("button");
  if (button !== null) {
    button.focus();
  }
}

// Any answer proves the network path works, an opaque one or an error
// status included; the body is never read.
async function reachable() {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    await fetch(ORIGIN + PROBE_PATH, { mode: "no-cors", cache: "no-store", signal: controller.signal });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

async function start(path) {
  show("loading");
  if (await reachable()) {
    location.replace(ORIGIN + path);
  } else {
    show("offline");
  }
}

const params = new URLSearchParams(location.search);
const target = safePath(params.get("path"));

document.querySelector('[data-action="retry"]').addEventListener("click", () => start(target));
document.querySelector('[data-action="sign-in"]').addEventListener("click", () => location.replace(ORIGIN + "/sign-in"));

const reason = params.get("reason");
if (reason === "browser-sign-in") {
  show("browser-sign-in");
} else if (reason === "offline") {
  // The window's pages kept failing: wait for the user to try again.
  show("offline");
} else {
  start(target);
}
