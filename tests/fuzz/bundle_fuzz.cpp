// Downloaded asset bundles (zip archives of templates, pictures, atlases and
// sounds): any bytes give a bundle or nothing, and every asset of a bundle
// that opened loads or is refused.
#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(bundle) {
  fuzz::InitEngineOnce();
  if (auto bundle = engine::AssetBundle::LoadFromMemory(fuzz::Text(data, size), "fuzz")) {
    for (auto& asset : bundle->LoadAllAssets()) FUZZ_CHECK(asset != nullptr);
  }
  engine::Resources::UnloadUnusedAssets();
  return 0;
}
