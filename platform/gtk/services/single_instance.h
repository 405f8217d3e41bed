// The election the program won before it loaded the toolkit
// (win_election_or_hand_over): its lock goes to the single-instance plugin,
// which then listens with it instead of holding the election again.
#pragma once

namespace platform::gtk {

// Called before the application is built; the plugin's start takes it.
void adopt_instance_lock(int lock);

}  // namespace platform::gtk
