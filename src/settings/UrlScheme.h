#pragma once

// The "quvo" link handler of the running executable (platform/Registration.h says how
// each system keeps it). Rewritten only when its command differs, without regard to
// letter case, from the one this executable needs. Failures are silent: start-up goes on.
void RegisterUrlScheme();
// Removes the handler; false when it could not be removed.
bool UnregisterUrlScheme();
