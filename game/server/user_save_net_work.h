// The player's progress as the game server keeps it in the first of the
// player's text slots ("content1"): {"userSave": {...}}, written compactly
// with the keys in the order of the fields below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct UserSaveNetWork {
  int32_t curLevel = 0;
  int32_t userLevel = 0;
  std::vector<int32_t> taskCollection;
  std::vector<std::string> withdrawalGearReceive;
  int32_t turntablesNum = 0;        // no longer used by the game: always written as 0
  int32_t turntableUsageCount = 0;  // no longer used by the game: always written as 0
  std::vector<int32_t> turntableLevelNum;
  bool indulgeStatus = false;
  int32_t singleSyntheticReward = 0;
  int32_t multipleSyntheticReward = 0;
};

struct UserInfoContent {
  UserSaveNetWork userSave;

  // The document text: compact JSON, keys in field order, booleans as
  // true/false, lists as arrays. Text that is not valid UTF-8 is written
  // with replacement characters rather than failing.
  std::string ToJson() const;
};

enum class ContentRead {
  Read,        // a progress document, read into `out`
  Null,        // the JSON null: the server holds no progress yet
  Unreadable,  // not JSON, no "userSave" object, or a field of the wrong shape
};
// Reads the text of slot 1. Fields follow the server's record rules (keys
// exact, then ignoring case; unknown keys ignored; missing or null keys give
// the zero value; numbers also as texts that hold one); `out` changes only
// when the result is Read, and `why` says what was wrong when Unreadable.
ContentRead ReadUserInfoContent(const std::string& text, UserInfoContent& out, std::string& why);
