// XMLRoot: the game's resource hub, one scene component reached through
// XMLRoot::inst() once InitXml has registered it. It holds the language
// table read from the language XML document, object templates, sounds,
// sprite atlases and the font bundle read from downloaded asset bundles,
// the anchor of the estimated server clock (Fun::GetServerDate), and the
// values of the remote configuration.
//
// The component starts no download itself: whoever drives the loader (the
// start-up ResourceLoader) downloads a resource and hands the finished
// request to callbackLoadBase with the resource's kind:
//   "lang"                the language XML            -> langXML
//   "items"               a bundle of object templates -> templateDict
//   "soundcomm"           a bundle of sounds           -> soundsPerfabDict
//   "atlasmain_bilinear"  a bundle with that atlas     -> imgAssetBd
//   "atlasmain_point"     a bundle with that atlas     -> imgAssetBdPoint
//   "meigui"              a bundle, its first asset    -> templateMeigui
//   "font"                the font bundle              -> fontBundle
// Any other kind ("gamexml" included) files nothing.
//
// A broken language document, a duplicate language id or sound name raises
// std::runtime_error to the caller of callbackLoadBase after filing what
// came before it; a bundle that is not a readable archive, or an atlas whose
// frame table does not fit its picture, is reported on the log and changes
// nothing.
#pragma once
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/core/component.h"
#include "engine/net/http_request.h"
#include "engine/render/sprite_atlas.h"
#include "game/resources/config_records.h"
#include "game/util/date_time.h"

namespace engine {
class Text;
}

// Reads a language XML document into `langXML` (see the notes above): a
// document that is not well-formed adds nothing; a repeated id, an id that
// is not an integer or text between the elements stops the reading with
// the entries before it kept. Both raise std::runtime_error.
void ReadLanguageXml(std::string_view txt, std::map<int, std::string>& langXML);

class XMLRoot : public engine::Component {
  DROVIK_COMPONENT(XMLRoot)

public:
  BuffObj buffObj;
  Buff2Obj buff2Obj;
  std::map<int, std::string> langXML;
  std::map<std::string, std::string> configParm;
  std::map<std::string, std::shared_ptr<engine::BundleAsset>> templateDict;
  std::vector<std::string> freeChannel;
  std::vector<double> ecpmConmparedValues;
  std::vector<std::string> attributionCodes;
  std::vector<std::string> channelList;
  std::vector<std::string> click_throughRate;
  std::vector<std::string> continuousNum;
  std::vector<std::string> clickThinkEvents;
  std::vector<std::string> ecpmThinkEvents;
  std::vector<int> rewardList;
  int curAvatarTypeMax = 6;
  int curPictureTypeMax = 6;
  std::vector<std::string> TextColorDict;
  bool winterActivity = true;
  std::vector<int> labelTypeDic{1};
  // Relative paths of three UI bundles on the resource server, by kind.
  std::map<std::string, std::string> loadDict{{"atlasmain_bilinear", "ui/atlasmain_bilinear.sa"},
                                              {"atlasmain_point", "ui/atlasmain_point.sa"},
                                              {"uimain", "ui/uimain.ui"}};
  std::map<std::string, std::shared_ptr<engine::BundleAsset>> soundsPerfabDict;
  std::shared_ptr<engine::SpriteAtlas> imgAssetBd;       // bilinear-filtered main atlas
  std::shared_ptr<engine::SpriteAtlas> imgAssetBdPoint;  // point-filtered main atlas
  std::shared_ptr<engine::BundleAsset> templateMeigui;
  std::shared_ptr<engine::AssetBundle> fontBundle;
  std::vector<std::string> loadList;  // kinds of downloads still pending
  bool loadxmling = false;
  bool loaderror = false;
  std::vector<int> d_recommendVal;
  std::vector<int> d_recommendIdx;
  int nRecommendMax = 10;
  float nPopSendSec = 10.0f;  // seconds between two ticks of the pacing timer
  float nPspSendCount = 0;    // game time (seconds) of the pacing timer's last tick
  std::string commonNewTime;
  int commonNewCount = INT_MAX;
  bool isAuthorize = false;
  DateTime serverTime = DateTime::Now();  // anchor of the estimated server clock
  float startTime = 0;                    // game time (seconds) at which serverTime was taken
  int errornum = 0;
  std::string ConfigCdnVer;
  // The engine draws text without shaders; SetFont keeps the name of the
  // distance-field text shader it would use here once it has looked it up.
  std::string textMeshShader;

  static constexpr const char* DISTANCE_FIELD_SHADER = "UI/Text Distance Field";

  // The registered loader, or null until InitXml.
  static XMLRoot* inst() { return _instance.get(); }

  // Registers this component as inst(), the clock anchor of
  // Fun::GetServerDate and the text lookup of CFunc::GetCultureMonth, and
  // clears loadxmling.
  void InitXml();
  // Posts `param` as compact JSON to `url` and waits for the reply; start it
  // on a host object. The reply is read but not applied.
  engine::Routine HttpConfigPost(std::string url, nlohmann::json param);
  // The end of configuration loading; nothing to do.
  void HttpConfigLoadOver() {}
  // Completion of one resource download (null: none arrived).
  void callbackLoadBase(engine::HttpRequest* download, const std::string& kind);
  // Reads the shielded words from {"data": "a,b,c"}: true unless `str` is not a
  // JSON object.
  bool ShieldTxt(const std::string& str);
  // Prepares a text widget for the loaded fonts; `name` is not used.
  void SetFont(engine::Text* text, const std::string& name);
  // The asset of that name in fontBundle; null before the font bundle is loaded.
  std::shared_ptr<engine::BundleAsset> GetFontRes(const std::string& name);
  // The sprite of that name in the bilinear atlas; null when it has none or
  // is not loaded.
  std::shared_ptr<engine::Sprite> GetAtlasSprite(const std::string& sName);

  // Whether the last configuration request got its reply, and that reply
  // ("" until one arrived).
  bool configLoaded() const { return configLoaded_; }
  const std::string& configReply() const { return configReply_; }

protected:
  void Update() override;
  void OnDestroy() override;

private:
  friend class ResourceLoader;  // reads the packed language copy
  void readLangXml(const std::string& txt);
  void LoadItemTemplateCallBack(engine::HttpRequest* download);
  void dictSoundInit(engine::HttpRequest* download);
  void LoadMeigui(engine::HttpRequest* download);
  void dictImageInitBilinear(engine::HttpRequest* download);
  void dictImageInitPoint(engine::HttpRequest* download);
  void InitFontRes(engine::HttpRequest* download);
  std::shared_ptr<engine::AssetBundle> OpenBundle(engine::HttpRequest* download, const std::string& kind);

  static inline engine::Ref<XMLRoot> _instance;
  bool configLoaded_ = false;
  std::string configReply_;
};
