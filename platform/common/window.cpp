#include "platform/window.h"

namespace platform {

std::string_view page_load_event_name(PageLoadEvent event) {
  return event == PageLoadEvent::Started ? "Started" : "Finished";
}

}  // namespace platform
