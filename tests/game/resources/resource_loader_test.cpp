// The start-up driver: resources listed in the settings are downloaded over
// the loopback address and filed through the loader, so texts and atlases
// are there for the running game.
#include "game/resources/resource_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/platform/settings.h"
#include "game/resources/global_data.h"
#include "game/resources/language.h"
#include "game/util/c_func.h"
#include "tests/game/resources/resource_fixture.h"

namespace {

// Reads a packed resource of the source tree byte for byte. A file that can't be opened gives an
// empty string and no failure here, so a wrong path shows up only in the checks of the calling
// test.
std::string Packed(const std::string& rel) {
  std::ifstream in(std::string(DROVIK_SOURCE_DIR) + "/assets/res/android/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ResourceLoaderTest : public restest::ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    savedRes_ = globalData::_resUrl;
    // Must follow the base SetUp, which starts the server this address points to.
    globalData::_resUrl = server.Url("/res");
  }
  void TearDown() override {
    globalData::_resUrl = savedRes_;
    engine::Settings::Clear();
    ResourceTest::TearDown();
  }
  // Starts the loader the way the game does and steps frames until it reports itself done; a
  // negative result of StepUntil means that never happened. EXPECT is used because the ASSERT
  // macros can't return from a function that yields a value.
  ResourceLoader* Run() {
    game::StartResourceLoader();
    auto* loader = engine::FindObjectOfType<ResourceLoader>();
    EXPECT_TRUE(loader);
    EXPECT_GE(nettest::StepUntil([&] { return loader->isDone; }), 0);
    return loader;
  }
  std::string savedRes_;
};

TEST_F(ResourceLoaderTest, DownloadsTheConfiguredResourcesAndFilesThem) {
  Put("/res/android/lang/zh.xml", Packed("lang/zh.xml"));
  Put("/res/android/ui/atlasmain_bilinear.sa", Packed("ui/atlasmain_bilinear.sa"));
  Put("/res/android/ui/broken.sa", "not an archive");
  // The broken archive stands before a good atlas to show that one refused bundle doesn't stop the
  // rest. The last entry climbs out of the resource folder with ".." and must be turned down.
  engine::Settings::Set("resources.load", nlohmann::json::parse(R"([
      {"kind": "lang", "path": "lang/zh.xml"},
      {"kind": "items", "path": "ui/broken.sa"},
      {"kind": "atlasmain_bilinear", "path": "ui/atlasmain_bilinear.sa"},
      {"kind": "uimain", "path": "../outside"}])"));
  testsupport::LogRecorder log;
  Run();
  XMLRoot* root = XMLRoot::inst();
  ASSERT_TRUE(root);
  // Refused bundles leave the list as well; otherwise a single bad file would keep it from ever
  // emptying.
  EXPECT_TRUE(root->loadList.empty());
  EXPECT_EQ(Language::GetLang(3801), "一月");
  EXPECT_EQ(CFunc::GetCultureMonth(12), "十二月");
  EXPECT_EQ(Language::GetLang(1004, {12.5}), "12.50元");
  EXPECT_TRUE(root->GetAtlasSprite("icon_coin"));
  EXPECT_TRUE(root->templateDict.empty());
  EXPECT_TRUE(log.Contains("ASSET: bundle 'items' refused"));
  EXPECT_TRUE(log.Contains("RESOURCES: \"resources.load\" entry"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 2) << "one line for the broken bundle, one for the bad entry";
}

TEST_F(ResourceLoaderTest, TheLanguageDocumentFallsBackToThePackedCopy) {
  // Nothing is served: the download fails and the packed document is read.
  testsupport::LogRecorder log;
  // No "resources.load" is set here, yet the language document is still requested, so it doesn't
  // depend on an entry in the settings.
  Run();
  EXPECT_TRUE(log.Contains("Print:URL下载失败了lang"));
  EXPECT_EQ(Language::GetLang(3806), "六月");
}

TEST_F(ResourceLoaderTest, ABrokenLanguageDocumentIsReportedOnce) {
  // The document is well-formed and breaks only at the second id 1, so the first entry has already
  // been filed when reading stops.
  Put("/res/android/lang/zh.xml", R"(<root><t id="1" name="kept"/><t id="1" name="twice"/></root>)");
  testsupport::LogRecorder log;
  Run();
  EXPECT_EQ(Language::GetLang(1), "kept");
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log.Contains("RESOURCES: lang from " + server.Url("/res/android/lang/zh.xml") +
                           " refused: language document: id 1 is given twice"));
}

}  // namespace
