// The SDK bridge's part of the game's start: registers its components, puts
// the desktop stand-in of the native SDK into the desktop Java runtime, and
// makes the bridge object, which then lives for the whole process.
#pragma once

namespace VantorSDK {

void RegisterSdkModule();

}  // namespace VantorSDK
