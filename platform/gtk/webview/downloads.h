// Downloads, saved as a careful browser saves them: in the user's download
// folder, under the page's suggested name made safe, never over a file that
// is there already. A download that a frame starts without a user's click or
// key press is refused, and nothing is written.
#pragma once

#include <webkit/webkit.h>

namespace platform::gtk {

// Takes over every download of the session from WebKit's own saving, and
// notes which navigations of the web views a user's gesture made, for the
// downloads they start.
void handle_downloads(WebKitNetworkSession* session);

}  // namespace platform::gtk
