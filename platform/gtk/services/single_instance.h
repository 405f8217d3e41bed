// The election the program won before it loaded the toolkit
// (win_election_or_hand_over), and the socket it has listened on since
// (listen_for_hand_overs): both go to the single-instance plugin, which then
// takes hand-overs with them instead of holding the election again.
#pragma once

#include <optional>

namespace platform::gtk {

// Called before the application is built; the plugin's start takes them.
// Without a socket the plugin listens itself.
void adopt_election(int lock, std::optional<int> socket);

}  // namespace platform::gtk
