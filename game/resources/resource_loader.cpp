/*
 * Drives the start-up loading as one coroutine: it registers the XMLRoot on its own object, queues
 * the configured kinds, then requests them one by one and hands each request over, failed or not.
 * Errors raised while a resource is filed are caught per resource, so the loop reaches the end and
 * isDone is set.
 */
#include "game/resources/resource_loader.h"

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/http_request.h"
#include "engine/platform/settings.h"
#include "game/resources/global_data.h"
#include "game/resources/xml_root.h"

std::vector<ResourceLoader::Item> ResourceLoader::Configured() {
  std::vector<Item> items;
  const nlohmann::json list = engine::Settings::Get("resources.load");
  // Only a value that is not an array brings this default; an empty array loads nothing.
  if (!list.is_array()) return {{"lang", "lang/zh.xml"}};
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string() || !entry.contains("path") ||
        !entry["path"].is_string() || !engine::Resources::IsSafePath(entry["path"].get<std::string>())) {
      engine::Debug::LogError("RESOURCES: \"resources.load\" entry " + entry.dump() +
                              " is not {\"kind\": text, \"path\": relative path}; skipped");
      continue;
    }
    items.push_back({entry["kind"].get<std::string>(), entry["path"].get<std::string>()});
  }
  return items;
}

std::string ResourceLoader::UrlOf(const std::string& path) {
  return globalData::defaultResUrl() + "/" + globalData::ResForder() + "/" + path;
}

void ResourceLoader::Start() { StartCoroutine(LoadAll()); }

engine::Routine ResourceLoader::LoadAll() {
  XMLRoot* root = GetComponent<XMLRoot>();
  if (!root) {
    engine::Debug::LogError("RESOURCES: no XMLRoot beside the loader; nothing is loaded");
    isDone = true;
    co_return;
  }
  root->InitXml();
  const std::vector<Item> items = Configured();
  // All kinds are queued before the first request, so loadList shows everything still pending;
  // callbackLoadBase takes each one off.
  for (const Item& item : items) root->loadList.push_back(item.kind);
  for (const Item& item : items) {
    auto request = engine::HttpRequest::Get(UrlOf(item.path));
    request.SetOwner(this);
    request.SetMaxResponseBytes(MAX_DOWNLOAD_BYTES);
    co_await request.SendWebRequest();
    const bool arrived = request.result() == engine::HttpRequest::Result::Success;
    try {
      // Called after a failed request too, since this call is what removes the kind from loadList.
      root->callbackLoadBase(&request, item.kind);
      if (arrived) engine::Debug::Log("RESOURCES: " + item.kind + " handed to the loader from " + request.url());
      if (!arrived && item.kind == "lang") {
        // The packed copy keeps the game's texts available without the server.
        const std::string packed = std::string(PACKED_FOLDER) + globalData::ResForder() + "/" + item.path;
        // The packed copy stands in only for a failed request. A document that arrived but was
        // refused goes to the catch below and keeps the entries read before the error.
        if (auto text = engine::Resources::LoadText(packed)) {
          engine::Debug::Log("RESOURCES: the language document comes from the packed copy '" + packed + "'");
          root->readLangXml(text->text);
        }
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError("RESOURCES: " + item.kind + " from " + request.url() + " refused: " + e.what());
    }
  }
  isDone = true;
}

namespace game {

// Both components must sit on the same object, because LoadAll finds the XMLRoot with
// GetComponent.
void StartResourceLoader() {
  engine::GameObject* go = engine::GameObject::Create("XMLRoot");
  engine::DontDestroyOnLoad(go);
  go->AddComponent<XMLRoot>();
  go->AddComponent<ResourceLoader>();
}

}  // namespace game
