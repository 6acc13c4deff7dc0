// PassCalls: the two server calls a big merge makes, counting a pass and,
// from the fifth pass of a day on, an "eightieth" pass. The board reaches
// them through PassCalls::Get(), which is the server facade unless a test
// has put in a calls object of its own.
#pragma once

class PassCalls {
public:
  virtual ~PassCalls() = default;
  // Counts one pass on the server; the reply is followed by a read of the day's count.
  virtual void GetPassAddNum() = 0;
  // Counts one "eightieth" pass; the reply is followed by a read of the counter.
  virtual void GetTimesAddEightieth() = 0;

  // The calls object in use: the override when one is set, else the facade
  // (WebDataManager::inst()).
  static PassCalls* Get();
  // Puts in `calls` (not owned) until Override(nullptr).
  static void Override(PassCalls* calls);

private:
  static inline PassCalls* override_ = nullptr;
};
