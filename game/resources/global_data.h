// globalData: the game's global settings: versions, the language code, the
// base addresses of the game server and the resource server, fixed paths of
// the web service, advertising switches and the product title. All static,
// set at process start; the resource and web addresses can change later
// through setResUrl and setWebUrl.
//
// The addresses come from the settings file (config/drovik.json, overridable
// with --set / DROVIK_<KEY>), read by LoadSettings, which the game's set-up
// runs after the settings are loaded:
//   "server.base"     formalUrl   the game server (scheme, host, port; no trailing "/")
//   "web.wsq"         wsqweb      a second web service
//   "resources.base"  _resUrl     the resource server's folder "res" of this game
//   "web.base"        _webUrl     the web service
//   "pages.privacy"   Policyurl   the privacy policy page
//   "pages.terms"     Termurl     the terms of use page
// Until then (and for a key the file does not hold) they are the reference
// backend's addresses on the loopback interface.
#pragma once
#include <string>

class globalData {
public:
  static inline std::string clientVer = "1.1.1";
  static inline int allowMinVerGameJson = 1;
  static inline std::string lang = "zh";
  static inline bool editorIsLocalRes = false;
  static inline bool uimainTest = true;
  static inline std::string formalUrl = "http://127.0.0.1:8480";
  static inline std::string wsqweb = "http://127.0.0.1:8480";
  static inline std::string _resUrl = "http://127.0.0.1:8480/res";
  static inline std::string _webUrl = "http://127.0.0.1:8480";
  static inline int jvgVer = 2;
  static inline int HourNight = 0;
  static inline std::string webLogin = "/api/wechat";
  static inline std::string webSaveSvg = "/user/data";
  static inline std::string webGameDB = "/api/db";
  static inline std::string _nowResUrl;  // empty until setResUrl
  static inline bool adShow = true;
  static inline float AdRewardTime = 10.0f;
  static inline std::string GameName = "Drovik";

  static const std::string& defaultResUrl() { return _resUrl; }
  static const std::string& resUrl() { return _nowResUrl; }
  static const std::string& webUrl() { return _webUrl; }
  static const std::string& Policyurl() { return _policyUrl; }
  static const std::string& Termurl() { return _termUrl; }
  // The platform folder on the resource server.
  static std::string ResForder() { return "android"; }

  // _nowResUrl = url + "/en" + lan_sys without its first two characters:
  // "zh_CN" gives url + "/en_CN", a bare language code gives url + "/en".
  static void setResUrl(const std::string& url, const std::string& lan_sys);
  static void setWebUrl(const std::string& url) { _webUrl = url; }

  // Reads the addresses from the settings (keys above); a key the settings
  // do not hold keeps the address it has. A trailing "/" is dropped, so
  // endpoint paths can be appended as they are.
  static void LoadSettings();

private:
  static inline std::string _policyUrl = "http://127.0.0.1:8480/res/pages/privacy.html";
  static inline std::string _termUrl = "http://127.0.0.1:8480/res/pages/terms.html";
};
