// The resource hub: construction values, the download dispatch, the
// language document, template, sound, atlas and font bundles, shielded
// words, the configuration request and the server clock anchor.
#include "game/resources/xml_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/time.h"
#include "game/util/c_func.h"
#include "game/util/fun.h"
#include "tests/engine/assets/bundle_fixtures.h"
#include "tests/game/resources/resource_fixture.h"

using bundletest::MakePng;
using bundletest::MakeZip;

namespace {

// Paths are relative to the assets folder. A missing file gives an empty string, so a test that
// depends on the content should check for that first, as the sound test does.
std::string PackedFile(const std::string& rel) {
  std::ifstream in(std::string(DROVIK_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Packs a frame table and a blank-sized picture under one name. `frames` is pasted unchanged
// between the brackets of a JSON array, so several frames need their own commas, and each must fit
// into w x h unless a refusal is wanted.
std::string AtlasBundle(const std::string& name, const std::string& frames, int w = 64, int h = 32) {
  return MakeZip({{name + ".atlas.json", R"({"image": ")" + name + R"(.png", "frames": [)" + frames + "]}"},
                  {name + ".png", MakePng(w, h)}});
}

class XMLRootTest : public restest::ResourceTest {};

TEST_F(XMLRootTest, ConstructionValuesAndRegistration) {
  auto* root = engine::GameObject::Create("XMLRoot")->AddComponent<XMLRoot>();
  EXPECT_EQ(XMLRoot::inst(), nullptr) << "nothing is registered before InitXml";
  EXPECT_EQ(root->curAvatarTypeMax, 6);
  EXPECT_EQ(root->curPictureTypeMax, 6);
  EXPECT_TRUE(root->winterActivity);
  EXPECT_EQ(root->labelTypeDic, std::vector<int>{1});
  EXPECT_EQ(root->nRecommendMax, 10);
  EXPECT_FLOAT_EQ(root->nPopSendSec, 10.0f);
  EXPECT_EQ(root->commonNewCount, INT_MAX);
  EXPECT_FALSE(root->loadxmling);
  EXPECT_TRUE(root->langXML.empty() && root->templateDict.empty() && root->loadList.empty());
  const std::map<std::string, std::string> loadDict{{"atlasmain_bilinear", "ui/atlasmain_bilinear.sa"},
                                                    {"atlasmain_point", "ui/atlasmain_point.sa"},
                                                    {"uimain", "ui/uimain.ui"}};
  EXPECT_EQ(root->loadDict, loadDict);
  // A fresh loader takes the local time as server time; the minute of tolerance covers the time
  // between the two clock readings.
  EXPECT_LE(std::llabs(root->serverTime.Ticks() - DateTime::Now().Ticks()), 60 * DateTime::TICKS_PER_SECOND);
  // Set by hand so that the reset done by InitXml can be seen.
  root->loadxmling = true;
  root->InitXml();
  EXPECT_EQ(XMLRoot::inst(), root);
  EXPECT_FALSE(root->loadxmling);
}

TEST_F(XMLRootTest, KindsWithoutHandlerOrFailedDownloadsOnlyLeaveTheList) {
  XMLRoot& root = MakeRoot();
  const std::string lang = R"(<root><t id="1" name="one"/></root>)";
  // Kinds are matched exactly, so "Lang" is not "lang". The content served is a valid language
  // document: if a handler took it by mistake, langXML would not stay empty.
  for (const char* kind : {"gamexml", "Lang", "nothing-known"}) {
    // The second name must survive, because a finished download may take only its own kind off the
    // list.
    root.loadList = {kind, "other"};
    root.loadxmling = true;
    Feed(root, kind, lang);
    EXPECT_EQ(root.loadList, std::vector<std::string>{"other"}) << kind;
    EXPECT_FALSE(root.loadxmling) << kind;
    EXPECT_TRUE(root.langXML.empty()) << kind;
  }
  testsupport::LogRecorder log;
  root.loadList = {"lang"};
  // A null request counts as a failed download and is reported like one.
  root.callbackLoadBase(nullptr, "lang");
  auto missing = Download("/not-there");  // a 404
  // This request did finish, but with status 404, which must count as a failure too. "items" is
  // not on the list at this point, and removing an absent kind must do no harm.
  root.callbackLoadBase(missing.get(), "items");
  EXPECT_TRUE(root.loadList.empty());
  EXPECT_TRUE(log.Contains("Print:URL下载失败了lang"));
  EXPECT_TRUE(log.Contains("Print:URL下载失败了items"));
  EXPECT_TRUE(root.langXML.empty() && root.templateDict.empty());
}

TEST_F(XMLRootTest, LanguageDocumentFilesIdsInOrder) {
  XMLRoot& root = MakeRoot();
  // Element names play no part, only the attributes do. An id may have spaces around it or a
  // leading plus or minus, and an entry without a name is filed with an empty text.
  Feed(root, "lang", R"(<?xml version="1.0" encoding="utf-8"?>
    <root>
      <!-- a note for translators -->
      <text id="  42 " name="padded"/>
      <other id="+7" name="{0} 个"/>
      <t id="-3" name="negative"/>
      <t id="5"/>
    </root>)");
  EXPECT_EQ(root.langXML, (std::map<int, std::string>{{42, "padded"}, {7, "{0} 个"}, {-3, "negative"}, {5, ""}}));
}

// Entries are filed one by one and the first bad one throws, with no rollback. In the first case
// ids 1 and 2 are filed, the second id 1 throws and id 3 is never reached, so the table holds 1, 2
// and 100. Faults of the whole document, such as a wrong root element, leave just the 100.
TEST_F(XMLRootTest, BrokenLanguageDocumentsStopWithEarlierEntriesKept) {
  struct {
    const char* doc;
    std::map<int, std::string> after;  // besides the entry 100 of the first document
  } cases[] = {
      {R"(<root><a id="1" name="x"/><b id="2" name="y"/><a id="1" name="again"/><c id="3" name="z"/></root>)",
       {{1, "x"}, {2, "y"}}},
      {R"(<root><a id="1" name="x"/><b id="1x" name="y"/><c id="3" name="z"/></root>)", {{1, "x"}}},
      {R"(<root><a id="1" name="x"/><b name="no id"/></root>)", {{1, "x"}}},
      {R"(<root><a id="1" name="x"/><b id="99999999999" name="too big"/></root>)", {{1, "x"}}},
      {R"(<root><a id="1" name="x"/>stray text<c id="3" name="z"/></root>)", {{1, "x"}}},
      {R"(<root><a id="100" name="again"/></root>)", {}},
      {R"(<root><a id="1" name="x"/><b id=)", {}},  // not well-formed: nothing of it is read
      {R"(<texts><a id="1" name="x"/></texts>)", {}},
      {"", {}},
  };
  for (auto& c : cases) {
    XMLRoot& root = MakeRoot();
    Feed(root, "lang", R"(<root><t id="100" name="first"/></root>)");
    // The exception passes through callbackLoadBase to its caller. In a full start-up the same
    // kind of fault ends as a single logged error.
    EXPECT_THROW(Feed(root, "lang", c.doc), std::runtime_error) << c.doc;
    auto expected = c.after;
    expected[100] = "first";
    EXPECT_EQ(root.langXML, expected) << c.doc;
    // Destroying the loader also takes back its registration, so the next case starts with a new
    // one and an empty table.
    engine::DestroyImmediate(root.gameObject());
  }
}

// The key is the file name without folder and extension. Three files therefore give two entries:
// both Coin prefabs share a key and the one later in the archive, tagged "Board", replaces the
// first.
TEST_F(XMLRootTest, TemplatesAreFiledByFileNameLaterWins) {
  XMLRoot& root = MakeRoot();
  Feed(root, "items",
       MakeZip({{"Shop/Coin.prefab", R"({"name": "Coin", "tag": "Shop"})"},
                {"Gem.prefab", R"({"name": "Gem"})"},
                {"Board/Coin.prefab", R"({"name": "Coin", "tag": "Board"})"}}));
  ASSERT_EQ(root.templateDict.size(), 2u);
  ASSERT_TRUE(root.templateDict.count("Coin") && root.templateDict["Coin"]->prefab());
  EXPECT_EQ(root.templateDict["Coin"]->prefab()->tag, "Board");
  EXPECT_TRUE(root.templateDict.count("Gem"));

  testsupport::LogRecorder log;
  const auto before = root.templateDict;
  // A damaged archive is refused as a whole and logged, not thrown, unlike a broken language
  // document. The templates filed earlier must stay exactly as they were.
  Feed(root, "items", "PK\x03\x04 a cut-off archive");
  EXPECT_EQ(root.templateDict, before);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log.Contains("ASSET: bundle 'items' refused"));
}

TEST_F(XMLRootTest, SoundBundleStopsAtADuplicateName) {
  XMLRoot& root = MakeRoot();
  const std::string wav = PackedFile("AudioClip/click.wav");
  ASSERT_FALSE(wav.empty());
  // Sounds are keyed by bare file name as well, but here a repeated name throws where templates
  // overwrite. "click" from ui/ is kept, the one from fx/ stops the bundle, and "other" is never
  // filed.
  EXPECT_THROW(Feed(root, "soundcomm", MakeZip({{"ui/click.wav", wav}, {"fx/click.wav", wav}, {"fx/other.wav", wav}})),
               std::runtime_error);
  ASSERT_EQ(root.soundsPerfabDict.size(), 1u);
  auto clip = root.soundsPerfabDict["click"]->Get<engine::AudioClip>();
  ASSERT_TRUE(clip);
  EXPECT_GT(clip->length, 0.f);
}

TEST_F(XMLRootTest, AtlasSpritesComeFromTheBilinearAtlasOnly) {
  XMLRoot& root = MakeRoot();
  EXPECT_FALSE(root.GetAtlasSprite("coin")) << "nothing before the atlas is loaded";
  Feed(root, "atlasmain_bilinear",
       AtlasBundle("atlasmain_bilinear", R"({"name": "coin", "x": 0, "y": 0, "w": 32, "h": 32})"));
  // "coin" is in both atlases and "pixel" only in this one, which tells apart a lookup in the
  // right atlas from one that falls back to the other.
  Feed(root, "atlasmain_point", AtlasBundle("atlasmain_point", R"({"name": "coin", "x": 0, "y": 0, "w": 32, "h": 32},
                                                                    {"name": "pixel", "x": 32, "y": 0, "w": 32, "h": 32})"));
  ASSERT_TRUE(root.imgAssetBd && root.imgAssetBdPoint);
  EXPECT_EQ(root.GetAtlasSprite("coin"), root.imgAssetBd->GetSprite("coin"));
  EXPECT_TRUE(root.imgAssetBdPoint->GetSprite("pixel"));
  EXPECT_FALSE(root.GetAtlasSprite("pixel")) << "a sprite only in the point atlas";

  // A table that does not fit its picture keeps the atlas loaded before.
  testsupport::LogRecorder log;
  auto before = root.imgAssetBd;
  // The frame is 128 wide in a picture of 64, so it reaches past the right edge and the whole
  // bundle is refused.
  Feed(root, "atlasmain_bilinear",
       AtlasBundle("atlasmain_bilinear", R"({"name": "wide", "x": 0, "y": 0, "w": 128, "h": 32})"));
  EXPECT_EQ(root.imgAssetBd, before);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log.Contains("frame 'wide' (0, 0, 128 x 32) lies outside its 64 x 32 picture"));
}

TEST_F(XMLRootTest, MeiguiAndFontBundles) {
  XMLRoot& root = MakeRoot();
  EXPECT_FALSE(root.GetFontRes("main.ttf")) << "no font bundle yet";
  // Only the prefab called Rose is taken from this bundle, whatever else lies beside it.
  Feed(root, "meigui",
       MakeZip({{"fx/Rose.prefab", R"({"name": "Rose"})"}, {"fx/Other.prefab", R"({"name": "Other"})"}}));
  ASSERT_TRUE(root.templateMeigui && root.templateMeigui->prefab());
  EXPECT_EQ(root.templateMeigui->prefab()->name, "Rose");
  Feed(root, "font", MakeZip({{"fonts/main.ttf", "font bytes"}}));
  ASSERT_TRUE(root.fontBundle);
  // Fonts are asked for by file name with extension but without folder, and their bytes arrive as
  // a TextAsset.
  auto font = root.GetFontRes("main.ttf");
  ASSERT_TRUE(font && font->Get<engine::TextAsset>());
  EXPECT_EQ(font->Get<engine::TextAsset>()->text, "font bytes");
}

TEST_F(XMLRootTest, ShieldWordsFromJson) {
  XMLRoot& root = MakeRoot();
  Fun::szBadChar = {"old"};
  // The rows depend on their order, as each starts with the words the row before it left. Text
  // without "data" is accepted and changes nothing; refused text expects the "12" of the fourth
  // row to remain. Splitting at commas keeps empty pieces, so ",x," gives three words, and a
  // number is taken as its text.
  struct {
    const char* text;
    bool answer;
    std::vector<std::string> words;
  } cases[] = {
      {R"({"other": 1})", true, {"old"}},          {R"({"data": "a,,b"})", true, {"a", "", "b"}},
      {R"({"data": "solo"})", true, {"solo"}},     {R"({"data": 12})", true, {"12"}},
      {"not json at all", false, {"12"}},          {R"(["data"])", false, {"12"}},
      {R"({"data": ",x,"})", true, {"", "x", ""}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(root.ShieldTxt(c.text), c.answer) << c.text;
    EXPECT_EQ(Fun::szBadChar, c.words) << c.text;
  }
  // A list nested past the depth limit is refused and the words stay.
  const std::string deep = "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::vector<std::string> before = Fun::szBadChar;
  EXPECT_FALSE(root.ShieldTxt(deep));
  EXPECT_EQ(Fun::szBadChar, before);
  // The word list is static, so it would otherwise carry over into later tests.
  Fun::szBadChar.clear();
}

TEST_F(XMLRootTest, ConfigurationRequestPostsCompactJson) {
  XMLRoot& root = MakeRoot();
  testsupport::LogRecorder log;
  const std::string url = server.Url("/config");
  root.StartCoroutine(root.HttpConfigPost(url, {{"pn", "drovik"}, {"v", 3}}));
  ASSERT_GE(nettest::StepUntil([&] { return root.configLoaded(); }), 0);
  auto [body, type] = Posted();
  // The body is written without spaces, and the log line below must show the same text that was
  // sent.
  EXPECT_EQ(body, R"({"pn":"drovik","v":3})");
  EXPECT_EQ(type, "application/json;charset=utf-8");
  EXPECT_TRUE(log.Contains("Print:Http获取远程参数:" + url + R"(,{"pn":"drovik","v":3})"));
  EXPECT_EQ(root.configReply(), R"({"state": "ok"})");
  EXPECT_EQ(root.curAvatarTypeMax, 6) << "the reply is not applied";

  // A request that fails leaves no trace beyond its first line.
  testsupport::LogRecorder failed;
  // The server answers POST only under /config, so this request comes back as an error. The second
  // recorder is made just before it, so its single line belongs to this request alone.
  root.StartCoroutine(root.HttpConfigPost(server.Url("/no-such-service"), {{"a", 1}}));
  // A request not sent yet also counts as none in flight, so without this frame the wait could end
  // at once. The frame after the wait lets the coroutine act on the answer.
  Frames(1);
  ASSERT_GE(nettest::StepUntil([] { return engine::HttpRequest::InFlightCount() == 0; }), 0);
  Frames(1);
  // The earlier request had set this to true, so a new request must clear it even when it fails.
  EXPECT_FALSE(root.configLoaded());
  ASSERT_EQ(failed.lines.size(), 1u);
  EXPECT_EQ(failed.lines[0].second, "Print:Http获取远程参数:" + server.Url("/no-such-service") + R"(,{"a":1})");
}

TEST_F(XMLRootTest, ServerClockAndMonthNamesFollowTheRegisteredLoader) {
  XMLRoot& root = MakeRoot();
  Feed(root, "lang", PackedFile("res/android/lang/zh.xml"));
  EXPECT_EQ(CFunc::GetCultureMonth(1), "一月");
  EXPECT_EQ(CFunc::GetCultureMonth(12), "十二月");
  root.serverTime = DateTime(2030, 1, 1, 0, 0, 0);
  // serverTime and startTime form one anchor: the server date is serverTime plus the game time
  // passed since startTime. Setting only one of them would shift the result.
  root.startTime = engine::Time::time();
  // 120 frames of 1/60 s make 2 s of game time, however long the test really takes. The tolerance
  // of 0.05 s allows for three frames.
  Frames(120, 1.f / 60.f);
  const int64_t passed = Fun::GetServerDate().Ticks() - root.serverTime.Ticks();
  EXPECT_NEAR(double(passed) / DateTime::TICKS_PER_SECOND, 2.0, 0.05) << "two seconds of game time later";
  // With no loader registered there is no anchor left, and GetServerDate has to manage without
  // one.
  engine::DestroyImmediate(root.gameObject());
  EXPECT_EQ(XMLRoot::inst(), nullptr);
  EXPECT_NE(Fun::GetServerDate().ToString().substr(0, 4), "2030") << "the local clock once the loader is gone";
}

}  // namespace
