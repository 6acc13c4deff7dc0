/*
 * Opens zip archives held in memory and turns their entries into shared assets on request.
 * LoadFromFile only reads the bytes and hands them to LoadFromMemory, which unpacks each file
 * entry into entries_ before it returns a bundle, so later loads never touch the archive.
 * LoadAsset resolves a name through Find, looks in the loaded_ cache, then picks a maker by file
 * ending: a registered kind first, then the built-in prefab and text makers. Kinds registered
 * after an asset was cached do not change that asset.
 */
#include "engine/assets/asset_bundle.h"

#include <zip.h>

#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/json_math.h"
#include "engine/assets/prefab_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// The map is built on the first call, so RegisterKind works even during static initialisation,
// whatever the order of the source files.
std::map<std::string, AssetBundle::Maker>& Kinds() {
  static std::map<std::string, AssetBundle::Maker> kinds;
  return kinds;
}

// The length test comes first because the subtraction is unsigned and would wrap for a name
// shorter than the ending.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string BaseName(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Only the parse is guarded here; an exception from BuildPrefab travels on to the catch in
// LoadAsset.
std::shared_ptr<BundleAsset> MakeTemplate(const AssetBundle& bundle, const std::string& name,
                                          const std::string& bytes) {
  nlohmann::json doc;
  try {
    doc = ParseJson(bytes);
  } catch (const std::exception& e) {
    Debug::LogError("PREFAB: " + bundle.name() + ":" + name + ": $: malformed JSON: " + e.what());
    return nullptr;
  }
  GameObject* root = PrefabLoader::BuildPrefab(doc, World::TemplateScene(), bundle.name() + ":" + name);
  return root ? BundleAsset::Template(name, root) : nullptr;
}

std::shared_ptr<BundleAsset> MakeText(const AssetBundle&, const std::string& name, const std::string& bytes) {
  return BundleAsset::Of(name, std::make_shared<TextAsset>(TextAsset{name, bytes}));
}

// Closes the archive however the reading ends.
struct ZipCloser {
  // zip_discard closes without writing anything back and also releases the source the archive took
  // over.
  void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

// Leaves object_ empty, so Get<GameObject>() matches the type yet returns null; the root is
// reached through prefab().
std::shared_ptr<BundleAsset> BundleAsset::Template(std::string name, GameObject* root) {
  auto a = std::make_shared<BundleAsset>();
  a->name = std::move(name);
  a->prefab_ = Ref<GameObject>(root);
  a->type_ = std::type_index(typeid(GameObject));
  return a;
}

GameObject* BundleAsset::prefab() const { return prefab_.get(); }

void AssetBundle::RegisterKind(const std::string& ending, Maker maker) { Kinds()[ending] = std::move(maker); }

// The folder part goes first, so dots in folder names do not count: "v1.2/Coin.png" gives "Coin".
std::string AssetBundle::ShortName(const std::string& assetName) {
  std::string base = BaseName(assetName);
  size_t dot = base.find('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Debug::LogError("ASSET: no bundle file at '" + file + "'");
    return nullptr;
  }
  // An empty file gives an empty string here, which LoadFromMemory refuses as "no data".
  std::ostringstream ss;
  ss << in.rdbuf();
  return LoadFromMemory(ss.str(), BaseName(file));
}

// Any early return drops the half-filled bundle and closes the archive through ZipCloser.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, const std::string& bundleName) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
    Debug::LogError("ASSET: bundle '" + bundleName + "' refused: " + why);
    return nullptr;
  };
  if (bytes.empty()) return fail("no data");
  zip_error_t err;
  zip_error_init(&err);
  // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must stay
  // unchanged and outlive the archive. As a parameter it is destroyed after the local `archive`.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) {
    // The message belongs to err, so it is copied before zip_error_fini releases it.
    std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(why);
  }
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err));
  if (!archive) {
    // An opened archive owns the source; after a failed open it is still ours to free.
    zip_source_free(src);
    std::string why = std::string("not a readable zip archive (") + zip_error_strerror(&err) + ")";
    zip_error_fini(&err);
    return fail(why);
  }
  zip_error_fini(&err);

  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return fail("no entry table");
  if (size_t(count) > MAX_ENTRIES)
    return fail(std::to_string(count) + " entries, more than " + std::to_string(MAX_ENTRIES));

  auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
  bundle->name_ = bundleName;
  std::set<std::string> seen;
  size_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The valid bits tell which fields of st libzip filled in; name and size are used below, so
    // both must be set.
    if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return fail("entry " + std::to_string(i) + " cannot be read");
    std::string entryName = st.name;
    if (entryName.empty()) return fail("entry " + std::to_string(i) + " has no name");
    if (entryName.back() == '/') continue;  // a folder
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return fail("'" + entryName + "' is encrypted");
    if (!seen.insert(entryName).second) return fail("'" + entryName + "' is listed twice");
    // total never exceeds the limit, so the subtraction cannot wrap, while adding st.size first
    // could. With 200 MiB taken, 56 MiB remain and a 60 MiB entry is refused before its buffer is
    // allocated.
    if (st.size > MAX_TOTAL_BYTES - total)
      return fail("more than " + std::to_string(MAX_TOTAL_BYTES) + " bytes unpacked");
    total += size_t(st.size);
    std::string data(size_t(st.size), '\0');
    zip_file_t* f = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
    if (!f) return fail("'" + entryName + "' cannot be opened (" + zip_strerror(archive.get()) + ")");
    zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
    // One byte more must not exist: the entry is exactly its stated size.
    char extra;
    // libzip compares the checksum when a read reaches the end of the data, so this read also
    // brings out a CRC mismatch as a negative result. It runs for empty entries too.
    zip_int64_t more = got == zip_int64_t(data.size()) ? zip_fread(f, &extra, 1) : 0;
    // The text belongs to f and must be copied before zip_fclose.
    std::string why = got < 0 || more < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (got != zip_int64_t(data.size()) || more != 0)
      return fail("'" + entryName + "' is damaged" + (why.empty() ? "" : " (" + why + ")"));
    bundle->names_.push_back(entryName);
    bundle->entries_.push_back(Entry{entryName, std::move(data)});
  }
  return bundle;
}

// The pointer leads into entries_ and is valid only while the bundle lives.
const std::string* AssetBundle::RawBytes(const std::string& exactName) const {
  for (auto& e : entries_)
    if (e.name == exactName) return &e.bytes;
  return nullptr;
}

// A full listed name wins over any short match, hence the separate first pass. In the second,
// "Items/Coin.prefab.json" answers to "Coin.prefab.json", "Coin.prefab" and "Coin", but not to
// "Items/Coin", as the compared forms have no folder.
const AssetBundle::Entry* AssetBundle::Find(const std::string& assetName) const {
  for (auto& e : entries_)
    if (e.name == assetName) return &e;
  for (auto& e : entries_) {
    std::string base = BaseName(e.name);
    size_t last = base.find_last_of('.');
    if (base == assetName || ShortName(e.name) == assetName ||
        (last != std::string::npos && base.substr(0, last) == assetName))
      return &e;
  }
  return nullptr;
}

std::shared_ptr<BundleAsset> AssetBundle::LoadAsset(const std::string& assetName) const {
  const Entry* e = Find(assetName);
  if (!e) {
    Debug::LogError("ASSET: bundle '" + name_ + "' holds no asset '" + assetName + "'");
    return nullptr;
  }
  // The key is the entry's full name, so "Coin" and "Items/Coin.prefab.json" share one asset.
  if (auto it = loaded_.find(e->name); it != loaded_.end()) return it->second;
  const Maker* maker = nullptr;
  size_t best = 0;
  // For "ui.atlas.json", ".atlas.json" (11 characters) beats ".json" (5) in whichever order the
  // map lists them. As best starts at 0, an empty ending is never chosen.
  for (auto& [ending, m] : Kinds())
    if (ending.size() > best && EndsWith(e->name, ending)) best = ending.size(), maker = &m;
  std::shared_ptr<BundleAsset> asset;
  try {
    if (maker) asset = (*maker)(*this, e->name, e->bytes);
    else if (EndsWith(e->name, ".prefab") || EndsWith(e->name, ".prefab.json"))
      asset = MakeTemplate(*this, e->name, e->bytes);
    else asset = MakeText(*this, e->name, e->bytes);
  } catch (const std::exception& ex) {
    Debug::LogError("ASSET: " + name_ + ":" + e->name + ": " + ex.what());
    asset = nullptr;
  }
  // Failures are not cached: the next request runs the maker again and logs again.
  if (asset) loaded_[e->name] = asset;
  return asset;
}

std::vector<std::shared_ptr<BundleAsset>> AssetBundle::LoadAllAssets() const {
  std::vector<std::shared_ptr<BundleAsset>> all;
  // Listed names are unique and match exactly in Find's first pass, so each one loads its own
  // entry.
  for (auto& n : names_)
    if (auto a = LoadAsset(n)) all.push_back(std::move(a));
  return all;
}

}  // namespace engine
