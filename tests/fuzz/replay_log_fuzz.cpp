// Replay logs (--replay FILE): any text is either read as a whole log or
// refused with the line that is wrong, leaving nothing half read.
#include "sim/replay/replay.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(replay_log) {
  fuzz::QuietLogs();
  app::ReplayLog log;
  log.frames.resize(1);
  std::string error;
  if (app::ParseReplayLog(fuzz::Text(data, size), log, error)) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(log.header.version >= 1 && log.header.version <= app::REPLAY_FORMAT_VERSION);
    for (size_t i = 0; i < log.frames.size(); ++i) FUZZ_CHECK(log.frames[i].frame == int(i) + 1);
  } else {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    FUZZ_CHECK(log.frames.empty());
  }
  return 0;
}
