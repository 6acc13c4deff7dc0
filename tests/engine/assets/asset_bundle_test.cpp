// Asset bundles: the archive's names in order, loads by name and ending, and
// damaged archives refused whole with one line.
#include "engine/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_atlas.h"
#include "tests/engine/assets/bundle_fixtures.h"
#include "tests/support/fixtures.h"

using namespace engine;
using bundletest::MakeZip;

namespace {

// Builds small zip archives in memory, hands them to AssetBundle::LoadFromMemory and checks what
// comes back. Intact archives must list their entries and turn each into the kind of asset its
// ending calls for; damaged ones must give no bundle and a single logged error. An atlas entry
// must also reach the picture stored next to it.
class AssetBundleTest : public testsupport::EngineTest {};

TEST_F(AssetBundleTest, ListsNamesInArchiveOrderAndLoadsByEnding) {
  auto bundle = AssetBundle::LoadFromMemory(MakeZip({{"Items/Coin.prefab", R"({"name": "Coin", "tag": "Item"})"},
                                                     {"notes/readme.txt", "hello"},
                                                     {"Items/Gem.prefab.json", R"({"name": "Gem"})"},
                                                     {"pic/dot.png", bundletest::MakePng(2, 3)}}),
                                            "items");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Items/Coin.prefab", "notes/readme.txt",
                                                                  "Items/Gem.prefab.json", "pic/dot.png"}));

  // The folder and the ending may both be left out: "Coin" finds "Items/Coin.prefab", and "Gem"
  // below finds "Items/Gem.prefab.json" despite its double ending.
  auto coin = bundle->LoadAsset("Coin");  // by short name
  ASSERT_TRUE(coin && coin->prefab());
  EXPECT_EQ(coin->prefab()->tag, "Item");
  EXPECT_EQ(bundle->LoadAsset("Items/Coin.prefab"), coin) << "loaded assets are shared";
  EXPECT_TRUE(bundle->LoadAsset("Gem")->prefab());
  auto text = bundle->LoadAsset<TextAsset>("readme.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "hello");
  auto dot = bundle->LoadAsset<Texture>("dot");
  ASSERT_TRUE(dot);
  // Width and height differ, so a swap of the two would show.
  EXPECT_EQ(dot->width(), 2);
  EXPECT_EQ(dot->height(), 3);
  EXPECT_FALSE(bundle->LoadAsset<Texture>("readme")) << "another kind under that name";
  EXPECT_EQ(bundle->LoadAllAssets().size(), 4u);

  testsupport::LogRecorder log;
  EXPECT_FALSE(bundle->LoadAsset("missing"));
  EXPECT_TRUE(log.Contains("ASSET: bundle 'items' holds no asset 'missing'"));
}

TEST_F(AssetBundleTest, DamagedArchivesAreRefusedWithOneError) {
  const std::string good = MakeZip({{"a.txt", std::string(2000, 'a')}, {"b.txt", "bbbb"}});
  std::string badCrc = good;
  // The first entry's data begins after its 30-byte local header, its name
  // and its extra field (length at bytes 28-29).
  const size_t extra = size_t(uint8_t(good[28])) | size_t(uint8_t(good[29])) << 8;
  // The name "a.txt" takes 5 bytes, so with no extra field this is byte 36, the second byte of the
  // entry's data. The archive's directory stays intact, so the damage lies only in the entry
  // itself.
  badCrc[30 + 5 + extra + 1] ^= 0x55;
  // libzip will not write one name twice: rename the second entry afterwards.
  std::string twice = MakeZip({{"same.txt", "1"}, {"samf.txt", "2"}});
  // A zip holds each name twice, in the local header and in the central directory, so the loop
  // patches both. The new name is equally long, which keeps every stored offset valid.
  for (size_t at; (at = twice.find("samf.txt")) != std::string::npos;) twice[at + 3] = 'e';
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", "PK\x03\x04 certainly not an archive"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"damaged entry", badCrc},
      {"listed twice", twice},
  };
  for (auto& c : cases) {
    // A fresh recorder for each case keeps the count of one error per archive.
    testsupport::LogRecorder log;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(c.bytes, "broken")) << c.what;
    EXPECT_EQ(log.Count(LogType::Error), 1) << c.what;
    EXPECT_TRUE(log.Contains("ASSET: bundle 'broken' refused")) << c.what;
  }
}

TEST_F(AssetBundleTest, AnAtlasEntryFindsItsPictureBesideIt) {
  auto bundle = AssetBundle::LoadFromMemory(
      MakeZip({{"ui/main.atlas.json",
                R"({"image": "main.png", "frames": [{"name": "a", "x": 0, "y": 0, "w": 4, "h": 4}]})"},
               {"ui/main.png", bundletest::MakePng(8, 4)}}),
      "ui");
  ASSERT_TRUE(bundle);
  // Both entries shorten to "main"; the requested type picks the atlas over the texture.
  auto atlas = bundle->LoadAsset<SpriteAtlas>("main");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->name, "main");
  EXPECT_TRUE(atlas->GetSprite("a"));
}

}  // namespace
