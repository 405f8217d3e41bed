/*
 * Decides whether a URL belongs to the in-place targets, and gives the name of a page-load event.
 */
#include "platform/window.h"

#include <algorithm>

namespace platform {

bool InPlaceTargets::contains(const url::Url& url) const {
  // An exact href match wins first. Otherwise the URL must have a host, and a site must match both
  // its scheme and its host; port and path are not compared. A URL without a host matches only by
  // exact address.
  if (std::ranges::find(addresses, url.href()) != addresses.end()) return true;
  auto host = url.host();
  return host && std::ranges::any_of(sites, [&](const Site& site) {
           return site.scheme == url.scheme() && site.host == *host;
         });
}

std::string_view page_load_event_name(PageLoadEvent event) {
  return event == PageLoadEvent::Started ? "Started" : "Finished";
}

}  // namespace platform
