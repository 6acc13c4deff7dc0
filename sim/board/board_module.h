// Registers the board's scene components with the engine.
#pragma once

namespace Quorbex {

void RegisterBoardModule();

}  // namespace Quorbex
