/*
 * Static accessors over two preference-store keys; the class holds no state of its own.
 */
#include "game/login/addiction_data.h"

#include "engine/storage/preference_store.h"
#include "game/util/date_time.h"

namespace {
constexpr const char* kVerifyTime = "verifyTime";
constexpr const char* kVerifyDate = "verifyDate";
}  // namespace

void addictionData::SetVerifyTime(int count) { engine::PreferenceStore::SetInt(kVerifyTime, count); }

int addictionData::getVerifyTime() { return engine::PreferenceStore::GetInt(kVerifyTime, 0); }

void addictionData::saveVerifyDate(const std::string& date) { engine::PreferenceStore::SetString(kVerifyDate, date); }

std::string addictionData::getVerifyDate() {
  // A missing key yields the present time, which is not written back, so later calls give later
  // times.
  if (!engine::PreferenceStore::HasKey(kVerifyDate)) return DateTime::Now().ToString();
  return engine::PreferenceStore::GetString(kVerifyDate);
}
