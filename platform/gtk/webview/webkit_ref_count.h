// WebKit's boxed reference-counted types for GObjectPtr.
#pragma once

#include <webkit/webkit.h>

#include "gobject_ptr.h"

namespace platform::gtk {

// Specializations of RefCount that forward ref and unref to each WebKit type's own counting
// function, for user scripts, script-message replies and content filters. These are boxed types
// rather than GObjects, so the GObject reference calls do not apply to them.
template <>
struct RefCount<WebKitUserScript> {
  static void ref(WebKitUserScript* script) { webkit_user_script_ref(script); }
  static void unref(WebKitUserScript* script) { webkit_user_script_unref(script); }
};

template <>
struct RefCount<WebKitScriptMessageReply> {
  static void ref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_ref(reply); }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};

template <>
struct RefCount<WebKitUserContentFilter> {
  static void ref(WebKitUserContentFilter* filter) { webkit_user_content_filter_ref(filter); }
  static void unref(WebKitUserContentFilter* filter) { webkit_user_content_filter_unref(filter); }
};

}  // namespace platform::gtk
