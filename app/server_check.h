// drovik --server-check: an operator's diagnostic of the configured game
// server. It logs in (with the development code of setting
// "server.checkCode") and sends the calls of the endpoint table once through
// the game's own request layer, then prints one line per endpoint: the path,
// the reply code and what the reply's reader stores. Credentials are never
// printed. By default only the calls that change nothing are sent (reads;
// the login makes the check's own player): it is safe against any server.
// With --write (a test server) the calls that move money or write records
// are sent too: rewards, draws, passes, a withdrawal, a save.
#pragma once
#include <ostream>

namespace app {

// Needs the engine and the game set up (headless is fine). Steps frames
// until every call has ended. Answers 0 when every call got a readable reply
// that passed the server's protocol checks (any code but 0, 404 and 8001 to
// 8005), else 1.
int RunServerCheck(std::ostream& out, bool write = false);

}  // namespace app
