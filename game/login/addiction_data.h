// addictionData: the anti-addiction counters kept in the preference store,
// the number of verification attempts ("verifyTime") and the date of the
// last one ("verifyDate"). Nothing in the game calls them yet; they are
// kept for the time limits a later version may need.
#pragma once
#include <string>

class addictionData {
public:
  static void SetVerifyTime(int count);
  // 0 when nothing is stored.
  static int getVerifyTime();
  static void saveVerifyDate(const std::string& date);
  // The stored text; the current local date and time ("yyyy-MM-dd HH:mm:ss")
  // when nothing is stored.
  static std::string getVerifyDate();
};
