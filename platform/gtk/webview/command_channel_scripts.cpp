#include "command_channel_scripts.h"

#include <string>

#include "platform/command.h"
#include "platform/command_request.h"

namespace platform::gtk {

// Requests and replies travel as JSON texts in CustomEvents on the top-level
// document. Only scripts that can reach this document can dispatch there: its
// own and those of same-origin frames, which could call the command object
// directly anyway. Cross-origin frames cannot, and no frame other than the
// top one gets either script. A request over the size cap is dropped before
// it is parsed or copied out of the page; the native side checks again.
std::string relay_script() {
  const std::string cap = std::to_string(MAX_COMMAND_REQUEST_BYTES);
  return R"JS((() => {
  const handler = window.webkit.messageHandlers.brisca_ipc;
  const doc = document;
  const reply = (detail) => doc.dispatchEvent(new CustomEvent('brisca-ipc:reply', { detail }));
  doc.addEventListener('brisca-ipc:request', (event) => {
    if (event.target !== doc || typeof event.detail !== 'string' ||
        event.detail.length > )JS" +
         cap + R"JS() return;
    let id;
    try { id = JSON.parse(event.detail).id; } catch (_) { return; }
    handler.postMessage({ request: event.detail, href: location.href }).then(
      reply,
      (error) => reply(JSON.stringify({ id, ok: false, error: String(error && error.message || error) })));
  }, true);
})();)JS";
}

std::string page_object_script() {
  const std::string name(PAGE_COMMAND_OBJECT);
  return R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, ')JS" +
         name + R"JS(')) return;
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encoder = new TextEncoder();
  const encode = TextEncoder.prototype.encode;
  const pending = new Map();
  let nextId = 1;
  const base64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  doc.addEventListener('brisca-ipc:reply', (event) => {
    if (typeof event.detail !== 'string') return;
    let reply;
    try { reply = parse(event.detail); } catch (_) { return; }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value); else call.reject(reply.error);
  }, true);
  const invoke = (name, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    const request = { id, cmd: String(name) };
    if (args instanceof ArrayBuffer) {
      request.bytes = base64(new Uint8Array(args));
    } else if (ArrayBuffer.isView(args)) {
      request.bytes = base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    } else {
      request.args = args === undefined ? {} : args;
    }
    let text;
    try { text = stringify(request); } catch (error) { reject(error); return; }
    if (encode.call(encoder, text).length > )JS" +
         std::to_string(MAX_COMMAND_REQUEST_BYTES) + R"JS() {
      reject(')JS" +
         std::string(MALFORMED_COMMAND_REQUEST) + R"JS(');
      return;
    }
    pending.set(id, { resolve, reject });
    dispatch.call(doc, new CustomEvent('brisca-ipc:request', { detail: text }));
  });
  Object.defineProperty(window, ')JS" +
         name + R"JS(', {
    value: Object.freeze({ invoke }), enumerable: false, writable: false, configurable: false,
  });
})();)JS";
}

}  // namespace platform::gtk
