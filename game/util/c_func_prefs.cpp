// CFunc's shortcuts to the preference store.
#include "engine/storage/preference_store.h"
#include "game/util/c_func.h"

void CFunc::PPSetString(const std::string& key, const std::string& val) { engine::PreferenceStore::SetString(key, val); }

// A key stored with an empty text cannot be told apart from a missing one here.
std::string CFunc::PPGetString(const std::string& key) { return engine::PreferenceStore::GetString(key, ""); }
