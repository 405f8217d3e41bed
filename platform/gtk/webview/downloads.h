// Downloads, saved as a careful browser saves them: in the user's download
// folder, under the page's suggested name made safe, never over a file that
// is there already. A download that a frame starts without a user's click or
// key press is refused, and nothing is written.
#pragma once

#include <webkit/webkit.h>

namespace platform::gtk {

// Notes which of the view's navigations a user's gesture made, for the
// downloads they start. It decides nothing, so it is connected before the
// view's other decide-policy handlers, which end the emission.
void watch_download_gestures(WebKitWebView* view);

// Takes over every download of the session from WebKit's own saving.
void handle_downloads(WebKitNetworkSession* session);

}  // namespace platform::gtk
