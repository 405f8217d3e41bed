#include "command_channel_scripts.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/command.h"
#include "platform/command_request.h"

namespace platform::gtk {

namespace {

// A name as a JavaScript string literal.
std::string literal(std::string_view text) { return nlohmann::json(text).dump(); }

}  // namespace

// A request over the size cap is dropped before it is copied out of the page;
// the native side checks again, in bytes. The request is parsed here only
// when its post fails, to name it in the refusal.
std::string relay_script() {
  return R"JS((() => {
  const handler = window.webkit.messageHandlers[)JS" +
         literal(COMMAND_HANDLER) + R"JS(];
  const doc = document;
  const reply = (detail) => doc.dispatchEvent(new CustomEvent()JS" +
         literal(REPLY_EVENT) +
         R"JS(, { detail }));
  const refuse = (text, error) => {
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    reply(JSON.stringify({ id, ok: false, error: String(error && error.message || error) }));
  };
  doc.addEventListener()JS" +
         literal(REQUEST_EVENT) + R"JS(, (event) => {
    const text = event.detail;
    if (event.target !== doc || typeof text !== 'string' || text.length > )JS" +
         std::to_string(MAX_COMMAND_REQUEST_BYTES) + R"JS() return;
    handler.postMessage(location.href + '\n' + text).then(reply, (error) => refuse(text, error));
  }, true);
})();)JS";
}

// UTF-8 takes at most three bytes for a UTF-16 unit, so only a text longer
// than a third of the cap is encoded to count its bytes.
std::string page_object_script() {
  const std::string name = literal(PAGE_COMMAND_OBJECT);
  const std::string cap = std::to_string(MAX_COMMAND_REQUEST_BYTES);
  return R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, )JS" +
         name + R"JS()) return;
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
  doc.addEventListener()JS" +
         literal(REPLY_EVENT) + R"JS(, (event) => {
    if (typeof event.detail !== 'string') return;
    let reply;
    try { reply = parse(event.detail); } catch (_) { return; }
    const call = reply && pending.get(reply.id);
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
    if (text.length * 3 > )JS" +
         cap + R"JS( && encode.call(encoder, text).length > )JS" + cap + R"JS() {
      reject()JS" +
         literal(MALFORMED_COMMAND_REQUEST) +
         R"JS();
      return;
    }
    pending.set(id, { resolve, reject });
    dispatch.call(doc, new CustomEvent()JS" +
         literal(REQUEST_EVENT) + R"JS(, { detail: text }));
  });
  Object.defineProperty(window, )JS" +
         name + R"JS(, {
    value: Object.freeze({ invoke }), enumerable: false, writable: false, configurable: false,
  });
})();)JS";
}

}  // namespace platform::gtk
