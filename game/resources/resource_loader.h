// ResourceLoader: the start-up driver of XMLRoot. On its first frame it
// registers the XMLRoot beside it (InitXml) and downloads, one after the
// other, the resources listed in the setting "resources.load" from the
// resource server, handing each finished download to callbackLoadBase:
//
//   "resources": { "base": "http://127.0.0.1:8480/res",
//                  "load": [ { "kind": "lang", "path": "lang/zh.xml" }, ... ] }
//
// The address of each is globalData::defaultResUrl() + "/" +
// globalData::ResForder() + "/" + path. Without the setting only the
// language document is loaded. When the language document cannot be
// downloaded, the copy packed with the game ("res/android/<path>" under
// the assets folder) is read instead, so the game always has its texts.
// A resource that is refused is logged once ("RESOURCES: ...") and the next
// one is loaded.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

class ResourceLoader : public engine::Component {
  DROVIK_COMPONENT(ResourceLoader)

public:
  struct Item {
    std::string kind;
    std::string path;  // relative to the platform folder of the resource server
  };
  static constexpr const char* PACKED_FOLDER = "res/";
  static constexpr size_t MAX_DOWNLOAD_BYTES = size_t(64) << 20;  // a larger reply is refused

  // What "resources.load" lists (the language document when unset).
  static std::vector<Item> Configured();
  // The download address of a relative path.
  static std::string UrlOf(const std::string& path);

  bool isDone = false;  // every listed resource has been handled

protected:
  void Start() override;

private:
  engine::Routine LoadAll();
};

namespace game {
// Makes the persistent object "XMLRoot" with the loader and its driver.
void StartResourceLoader();
}  // namespace game
