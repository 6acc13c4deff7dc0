// The WeChat login as the desktop plays it: the activity's "WechatLogin"
// answers at once with a development authorization code, sent back as the
// message "WxLogin" to the object "WebDataManager" and so delivered on the
// main thread at the start of the next frame, as the platform's answer
// would be. The reference server makes one player per code, so the code is
// kept per installation (in the preference store's protected area) and the
// same desktop always plays the same player.
#pragma once
#include <string>

namespace engine {
class DesktopJavaRuntime;
}

namespace VantorSDK {

// Adds "WechatLogin" to the activity class of `runtime`, keeping what the
// activity already answers.
void InstallWechatLogin(engine::DesktopJavaRuntime& runtime);

// The installation's development code: "dev-" and 32 hexadecimal digits,
// made on first use; the setting "desktopWechat.codeSecret" replaces it when
// set (a test logging in as a player it prepared on the server).
std::string DevelopmentWechatCode();

}  // namespace VantorSDK
