#pragma once

// A confirmed log-out, whichever screen asked it (the phone's settings, the tablet's account
// menu, the country block's button). The session ends at the confirmation, before any screen
// moves: a quit while the screens leave must find no login to restore at the next start, since
// this device's push registration for it is already being withdrawn.
class KVSignOut {
 public:
  // Removes the login's secrets (token, login name, password) from the secret store in one write,
  // ends the business's notices, asks for the withdrawal of this device's push registration with
  // the login that ends (before the login leaves memory: it carries that login), then forgets the
  // login in memory and persists it. The screens, and the sign-out announcement that the login
  // module and the router follow, come after. Main thread.
  static void endSessionNow();
};
