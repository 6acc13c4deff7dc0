// AssetBundle: a downloaded archive of named assets (a zip file). The bundle
// lists its asset names in archive order and loads them on demand by their
// file ending: ".prefab" (or ".prefab.json") becomes an object template, ".png" a texture,
// ".atlas.json" a sprite atlas, ".wav"/".ogg" a sound; anything else is a
// TextAsset holding the bytes as they are. Modules add their own kinds with
// RegisterKind (render: pictures and atlases, audio: sounds).
//
//   auto bundle = engine::AssetBundle::LoadFromMemory(request.downloadHandler()->data(), "items");
//   for (auto& asset : bundle->LoadAllAssets()) Use(asset->name, asset->prefab());
//
// Opening reads and checks every entry (structure, sizes, checksums) before
// the bundle exists: a damaged archive gives one "ASSET:" error and null,
// never half a bundle. Loaded assets are cached per name and shared.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GameObject;

// One loaded asset of a bundle: an object template, or a shared object of
// one type (TextAsset, Texture, SpriteAtlas, AudioClip, ...).
class BundleAsset {
public:
  std::string name;  // as the bundle lists it ("Items/Coin.prefab.json")

  template <class T>
  static std::shared_ptr<BundleAsset> Of(std::string name, std::shared_ptr<T> object) {
    auto a = std::make_shared<BundleAsset>();
    a->name = std::move(name);
    a->object_ = std::move(object);
    a->type_ = std::type_index(typeid(T));
    return a;
  }
  static std::shared_ptr<BundleAsset> Template(std::string name, GameObject* root);

  // The object when it is of type T, else null.
  template <class T>
  std::shared_ptr<T> Get() const {
    return type_ == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(object_) : nullptr;
  }
  // The template's root for ".prefab.json" assets (copy it with
  // Instantiate); null for other kinds or once the template is gone.
  GameObject* prefab() const;
  std::type_index type() const { return type_; }

private:
  std::shared_ptr<void> object_;
  std::type_index type_ = std::type_index(typeid(void));
  Ref<GameObject> prefab_;
};

class AssetBundle {
public:
  // Limits of what a bundle may hold; a larger archive is refused whole.
  static constexpr size_t MAX_ENTRIES = 4096;
  static constexpr size_t MAX_TOTAL_BYTES = size_t(256) << 20;  // uncompressed

  // The archive's bytes; `bundleName` names it in messages. Null with one
  // "ASSET:" error when the bytes are not a sound zip archive, an entry is
  // encrypted, damaged or listed twice, or a limit is passed.
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, const std::string& bundleName);
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& file);

  const std::string& name() const { return name_; }
  // Every asset name, in archive order (folders are not listed).
  const std::vector<std::string>& GetAllAssetNames() const { return names_; }
  bool Contains(const std::string& assetName) const { return Find(assetName) != nullptr; }
  // The bytes of the entry of exactly that name, or null.
  const std::string* RawBytes(const std::string& exactName) const;

  // `assetName` is a listed name, or a file name with or without its ending
  // ("Coin.prefab.json", "Coin"); the first asset in archive order that
  // matches is taken. Null (with an "ASSET:" line) when none matches or it
  // cannot be made.
  std::shared_ptr<BundleAsset> LoadAsset(const std::string& assetName) const;
  // The object of type T under that name; null when it is of another kind.
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& assetName) const {
    auto a = LoadAsset(assetName);
    return a ? a->Get<T>() : nullptr;
  }
  // Every asset in archive order; one that cannot be made is logged and left out.
  std::vector<std::shared_ptr<BundleAsset>> LoadAllAssets() const;

  // Makes an asset from an entry; null (after logging why) when it cannot.
  using Maker = std::function<std::shared_ptr<BundleAsset>(const AssetBundle& bundle, const std::string& name,
                                                           const std::string& bytes)>;
  // Kinds by file ending (".png"); the longest matching ending wins.
  static void RegisterKind(const std::string& ending, Maker maker);

  // "Items/Coin.prefab.json" -> "Coin"; "a/b.c.d" -> "b" (up to the first ".").
  static std::string ShortName(const std::string& assetName);

private:
  struct Entry {
    std::string name;
    std::string bytes;
  };
  const Entry* Find(const std::string& assetName) const;
  std::string name_;
  std::vector<std::string> names_;
  std::vector<Entry> entries_;
  mutable std::map<std::string, std::shared_ptr<BundleAsset>> loaded_;
};

}  // namespace engine
