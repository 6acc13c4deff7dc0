/*
 * Files downloaded resources into the loader's tables and hands them out by name. InitXml makes
 * this object the registered loader and lends its clock and language fields to the helpers;
 * OnDestroy takes them back. Each finished download enters through callbackLoadBase, which picks a
 * handler by kind: the language document is parsed into langXML, and the others are opened as
 * asset bundles whose contents are stored in fields. HttpConfigPost is a separate path that keeps
 * the reply of a remote configuration request.
 */
#include "game/resources/xml_root.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "engine/assets/json_math.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "game/resources/language.h"
#include "game/util/c_func.h"
#include "game/util/fun.h"

namespace {

// A null request, one still running and one that ended in an error all count as failed, so callers
// need a single test.
bool Failed(engine::HttpRequest* download) {
  return !download || !download->isDone() || download->result() != engine::HttpRequest::Result::Success;
}

// A decimal integer with optional surrounding blanks and sign; false when
// the text is anything else or does not fit an int.
bool ReadId(const std::string& text, int& id) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // std::from_chars accepts a minus sign but no plus, so the plus is skipped by hand: " +12 " is
  // trimmed to "+12" and read as 12.
  if (b < e && text[b] == '+') ++b;
  if (b == e) return false;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, id);
  // Parsing must also have used up the whole text: "12a" yields 12 but stops at the "a", so it is
  // refused. A number too large for an int sets ec.
  return ec == std::errc() && end == text.data() + e;
}

}  // namespace

void ReadLanguageXml(std::string_view txt, std::map<int, std::string>& langXML) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(txt.data(), txt.size());
  if (!parsed)
    throw std::runtime_error(std::string("language document: malformed XML at byte ") + std::to_string(parsed.offset) +
                             ": " + parsed.description());
  pugi::xml_node root = doc.document_element();
  if (std::string(root.name()) != "root")
    throw std::runtime_error(std::string("language document: the top element is <") + root.name() + ">, not <root>");
  int index = 0;
  for (pugi::xml_node child : root.children()) {
    ++index;
    if (child.type() == pugi::node_comment) continue;  // notes for translators
    // Stray text between the elements ends here; blanks and line breaks do not, because pugixml
    // drops whitespace-only text by default.
    if (child.type() != pugi::node_element)
      throw std::runtime_error("language document: child " + std::to_string(index) + " of <root> is not an element");
    // A missing attribute reads as "", which ReadId refuses, so an element without an id is an
    // error. A missing "name" just gives an empty text.
    const std::string idText = child.attribute("id").value();
    int id = 0;
    if (!ReadId(idText, id))
      throw std::runtime_error("language document: id \"" + idText + "\" of child " + std::to_string(index) +
                               " is not an integer");
    // The check runs against the map as it was passed in, so an id kept from an earlier document
    // counts as given twice too.
    if (langXML.count(id)) throw std::runtime_error("language document: id " + std::to_string(id) + " is given twice");
    langXML[id] = child.attribute("name").value();
  }
}

void XMLRoot::InitXml() {
  // The latest loader to run this becomes the registered one, replacing any before it.
  _instance = engine::Ref<XMLRoot>(this);
  loadxmling = false;
  // The clock and the month names read this loader's own fields, lent until it goes.
  Fun::SetServerClock(&serverTime, &startTime);
  CFunc::SetLangLookup(&langXML);
}

void XMLRoot::OnDestroy() {
  // Nothing reads a loader that has gone: what it registered goes with it.
  ServerTime::Unregister(&serverTime);
  CFunc::UnregisterLangLookup(&langXML);
  // Another loader may have registered since; its entry must survive the end of this one.
  if (_instance.get() == this) _instance = {};
}

void XMLRoot::Update() {
  // The pacing timer: restarted every frame once its interval has passed.
  if (engine::Time::time() - nPspSendCount >= nPopSendSec) nPspSendCount = engine::Time::time();
}

// The parameters are taken by value because the coroutine goes on after its first suspension, when
// the caller's own objects may be gone.
engine::Routine XMLRoot::HttpConfigPost(std::string url, nlohmann::json param) {
  // Lowered before the request is sent, so the flag stays false while the request runs and after a
  // failure.
  configLoaded_ = false;
  const std::string body = param.dump();
  Fun::Log("Http获取远程参数:" + url + "," + body);
  auto request = engine::HttpRequest::Post(url, body, "application/json;charset=utf-8");
  request.SetRequestHeader("Content-Type", "application/json;charset=utf-8");
  request.SetOwner(this);
  co_await request.SendWebRequest();
  if (request.result() == engine::HttpRequest::Result::Success) {
    // Reply and flag are both set before HttpConfigLoadOver runs, so they are current by the time
    // it is called.
    configReply_ = request.downloadHandler()->text();
    configLoaded_ = true;
    HttpConfigLoadOver();
  } else {
    Fun::LogError("Http获取远程参数请求失败");
    Fun::LogError(request.error());
  }
}

void XMLRoot::callbackLoadBase(engine::HttpRequest* download, const std::string& kind) {
  loadxmling = false;
  // The kind leaves the pending list before the result is checked, so a failed download does not
  // stay listed. Every entry equal to `kind` goes, not just the first.
  loadList.erase(std::remove(loadList.begin(), loadList.end(), kind), loadList.end());
  if (Failed(download)) {
    Fun::Log("URL下载失败了" + kind);
    return;
  }
  // Errors thrown by the handlers, such as a malformed language document or a repeated sound, pass
  // through to the caller.
  if (kind == "font") InitFontRes(download);
  else if (kind == "items") LoadItemTemplateCallBack(download);
  else if (kind == "atlasmain_point") dictImageInitPoint(download);
  else if (kind == "atlasmain_bilinear") dictImageInitBilinear(download);
  else if (kind == "meigui") LoadMeigui(download);
  else if (kind == "lang") readLangXml(download->downloadHandler()->text());
  else if (kind == "soundcomm") dictSoundInit(download);
  // "gamexml" and every other kind: nothing to file.
}

std::shared_ptr<engine::AssetBundle> XMLRoot::OpenBundle(engine::HttpRequest* download, const std::string& kind) {
  // Null tells the handlers to return early, which leaves the fields they fill as they were.
  if (Failed(download)) return nullptr;
  return engine::AssetBundle::LoadFromMemory(download->downloadHandler()->data(), kind);
}

void XMLRoot::readLangXml(const std::string& txt) { ReadLanguageXml(txt, langXML); }

void XMLRoot::LoadItemTemplateCallBack(engine::HttpRequest* download) {
  auto bundle = OpenBundle(download, "items");
  if (!bundle) return;
  // Two assets that reduce to the same file name share one key here, and the later one replaces
  // the earlier; dictSoundInit throws in that case.
  for (const std::string& name : bundle->GetAllAssetNames())
    if (auto asset = bundle->LoadAsset(name)) templateDict[Fun::GetFileName(name)] = asset;
}

void XMLRoot::dictSoundInit(engine::HttpRequest* download) {
  auto bundle = OpenBundle(download, "soundcomm");
  if (!bundle) return;
  for (const std::string& name : bundle->GetAllAssetNames()) {
    const std::string key = Fun::GetFileName(name);
    // Sounds filed before the repeated one stay in the dictionary when this throws.
    if (soundsPerfabDict.count(key)) throw std::runtime_error("sound bundle: the sound \"" + key + "\" is given twice");
    if (auto asset = bundle->LoadAsset(name)) soundsPerfabDict[key] = asset;
  }
}

void XMLRoot::LoadMeigui(engine::HttpRequest* download) {
  auto bundle = OpenBundle(download, "meigui");
  if (!bundle) return;
  // front() needs a non-empty list, so this test must come before it. Just the first asset is used
  // as the template.
  if (bundle->GetAllAssetNames().empty()) {
    engine::Debug::LogWarning("ASSET: bundle 'meigui' holds no asset; the template stays as it was");
    return;
  }
  if (auto asset = bundle->LoadAsset(bundle->GetAllAssetNames().front())) templateMeigui = asset;
}

void XMLRoot::dictImageInitBilinear(engine::HttpRequest* download) {
  auto bundle = OpenBundle(download, "atlasmain_bilinear");
  if (!bundle) return;
  // Assigned on success alone: a bundle without an atlas of this name keeps the previous one in
  // use.
  if (auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("atlasmain_bilinear")) imgAssetBd = atlas;
}

void XMLRoot::dictImageInitPoint(engine::HttpRequest* download) {
  auto bundle = OpenBundle(download, "atlasmain_point");
  if (!bundle) return;
  if (auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("atlasmain_point")) imgAssetBdPoint = atlas;
}

void XMLRoot::InitFontRes(engine::HttpRequest* download) {
  // The bundle itself is kept, since GetFontRes loads fonts from it by name later on.
  if (auto bundle = OpenBundle(download, "font")) fontBundle = bundle;
}

bool XMLRoot::ShieldTxt(const std::string& str) {
  try {
    nlohmann::json doc = engine::ParseJson(str);
    if (!doc.is_object()) return false;
    // A document without "data" is still accepted: the result is true and the word list stays as
    // it is.
    if (doc.contains("data")) {
      const std::string text = CFunc::ObjToStr(doc["data"]);
      std::vector<std::string> pieces;
      size_t start = 0;
      // Cuts at each comma and leaves the tail to the line after the loop: for "a,b" the loop adds
      // "a" and moves start to 2, then "b" is added. A text without a comma becomes one piece.
      for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        pieces.push_back(text.substr(start, comma - start));
      pieces.push_back(text.substr(start));
      // The list is replaced as a whole, and not until the split is complete, so an error before
      // this point leaves the old words in place.
      Fun::szBadChar = std::move(pieces);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void XMLRoot::SetFont(engine::Text* text, const std::string& name) {
  (void)name;
  // Just an empty shader name is filled in; one set earlier is kept.
  if (textMeshShader.empty()) textMeshShader = DISTANCE_FIELD_SHADER;
  // Text widgets here are drawn from rasterised glyphs with no material to
  // take a shader, so there is nothing further to set on `text`.
  (void)text;
}

std::shared_ptr<engine::BundleAsset> XMLRoot::GetFontRes(const std::string& name) {
  // Null until a font bundle has been loaded, so callers have to test the result.
  return fontBundle ? fontBundle->LoadAsset(name) : nullptr;
}

std::shared_ptr<engine::Sprite> XMLRoot::GetAtlasSprite(const std::string& sName) {
  // Searches the bilinear atlas alone; sprites of the point atlas in imgAssetBdPoint are not found
  // through this method.
  return imgAssetBd ? imgAssetBd->GetSprite(sName) : nullptr;
}
