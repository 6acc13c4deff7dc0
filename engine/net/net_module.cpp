#include "engine/net/net_module.h"

#include "engine/core/engine.h"
#include "engine/net/detail/web_transfer.h"

namespace engine {

namespace {
constexpr const char* SYSTEM_NAME = "net.transfers";
// After the input systems of the phase, before anything game code reads.
constexpr int SYSTEM_ORDER = 50;
}  // namespace

void InstallNetModule(const EngineOptions&) {
  if (Engine::HasSystem(SYSTEM_NAME)) return;
  // The transfers of one run: a reset ends the requests still in flight
  // (held outside any routine) as "Request aborted: the engine was reset".
  detail::WebTransfers::InstallState();
  Engine::AddSystem(FramePhase::Input, SYSTEM_ORDER, SYSTEM_NAME, [] { detail::WebTransfers::Step(); });
}

void ShutdownNetModule() { detail::WebTransfers::Shutdown(); }

}  // namespace engine
