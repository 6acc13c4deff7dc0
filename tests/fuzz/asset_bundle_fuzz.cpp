// Asset bundles downloaded from the resource server: any bytes. Either no
// bundle, or one whose every listed name has its bytes, and every asset
// either loads or is refused.
#include "engine/assets/asset_bundle.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(asset_bundle) {
  fuzz::InitEngineOnce();
  auto bundle = engine::AssetBundle::LoadFromMemory(fuzz::Text(data, size), "fuzz");
  if (!bundle) return 0;
  FUZZ_CHECK(bundle->GetAllAssetNames().size() <= engine::AssetBundle::MAX_ENTRIES);
  for (const std::string& name : bundle->GetAllAssetNames()) FUZZ_CHECK(bundle->RawBytes(name) != nullptr);
  auto all = bundle->LoadAllAssets();
  FUZZ_CHECK(all.size() <= bundle->GetAllAssetNames().size());
  return 0;
}
