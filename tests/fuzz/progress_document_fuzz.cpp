// The progress document of the player's server slot 1: a read document
// writes back to a text that reads to the same document; the JSON null is
// the empty slot; anything else unreadable names its fault and leaves the
// target as it was.
#include "game/server/user_save_net_work.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(progress_document) {
  fuzz::QuietLogs();
  const std::string text = fuzz::Text(data, size);
  UserInfoContent out;
  out.userSave.curLevel = 77;
  const std::string untouched = out.ToJson();
  std::string why;
  switch (ReadUserInfoContent(text, out, why)) {
    case ContentRead::Read: {
      const std::string back = out.ToJson();
      UserInfoContent again;
      std::string whyAgain;
      FUZZ_CHECK(ReadUserInfoContent(back, again, whyAgain) == ContentRead::Read);
      FUZZ_CHECK(again.ToJson() == back);
      break;
    }
    case ContentRead::Null:
      FUZZ_CHECK(out.ToJson() == untouched);
      break;
    case ContentRead::Unreadable:
      FUZZ_CHECK(!why.empty());
      FUZZ_CHECK(out.ToJson() == untouched);
      break;
  }
  return 0;
}
