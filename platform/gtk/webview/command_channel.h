// Page commands of one web view. The whole protocol, from the page's call to
// its answer:
//
// Call. A script of the top-level document calls
//   window.__BRISCA_IPC__.invoke(name, args)        (PAGE_COMMAND_OBJECT)
// and gets a promise. The command object (page_object_script, page world)
// writes the request text {"id": n, "cmd": name, "args": args} (or "bytes":
// base64 for an ArrayBuffer or typed array), refuses one over
// MAX_COMMAND_REQUEST_BYTES of UTF-8 with MALFORMED_COMMAND_REQUEST, and
// dispatches it as the detail of a REQUEST_EVENT on the document.
//
// Relay. relay_script, in the named world COMMAND_WORLD of the top-level
// document, takes REQUEST_EVENTs whose target is the document and whose
// detail is a string of at most the cap in UTF-16 units, and posts
//   location.href + "\n" + request text
// to the handler COMMAND_HANDLER, registered in that world only: no page
// script and no frame can post to it, or alter the address, which the URL
// writer never lets hold a line feed. Who may send a REQUEST_EVENT: the
// document's own scripts and those of same-origin frames, which could call
// the command object anyway; cross-origin frames cannot reach the document,
// and neither script is added to any frame but the top one.
//
// Native side (on_message, on the event-loop thread). A message that is not
// such a string, a request that decode_command_request refuses (size cap,
// nesting limit, id and name rules) or an address that does not parse is
// rejected with MALFORMED_COMMAND_REQUEST. Otherwise the host's
// dispatch_page_command runs the access check with the window's label and
// the address, then reads the body, then calls the command handler; a
// refusal rejects with "Command {} not allowed by ACL", an unknown command
// with "Command {} not found".
//
// Reply. The call's InvokeResolver answers once (OnceResolver): the handler's
// reply text or its error value goes back to the relay as the envelope
//   {"id": n, "ok": true, "value": reply}  or  {"id": n, "ok": false, "error": e}
// which the relay dispatches as the detail of a REPLY_EVENT; the command
// object settles the pending call of that id. A reply that is not JSON
// rejects the call with MALFORMED_COMMAND_REPLY instead. A second answer is
// ignored; a call whose resolver is released unanswered is rejected with
// UNANSWERED_COMMAND. When the post itself fails, the relay reads the id from
// the request and rejects the call with the failure's message.
//
// Cancellation. Once the calling web view has gone (its window closed), an
// answer is dropped: it touches no WebKit object. An answer that comes after
// its page has been left cannot settle a call of the next page, although ids
// start again at 1 in every document: it settles the promise of its own post,
// which belongs to the old document's relay, and that relay dispatches the
// REPLY_EVENT on the document it captured when it ran, never on a later one.
//
// Timeout. The channel has none: a call stays open until its handler
// answers or releases it. A handler that waits on something slow bounds the
// wait itself.
#pragma once

#include <memory>

#include <webkit/webkit.h>

namespace platform::gtk {

class WebViewWindow;

// Registers the handler and adds the relay and command-object scripts;
// call before any other script is added so the object exists first.
void install_command_channel(WebKitUserContentManager* manager,
                             const std::shared_ptr<WebViewWindow>& window);

}  // namespace platform::gtk
