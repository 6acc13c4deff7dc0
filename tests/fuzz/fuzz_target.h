// One fuzz harness per outside-input entry point. A harness file defines
//
//   DROVIK_FUZZ_TARGET(name) { ...feed data/size to the parser...; return 0; }
//
// Built with clang and -fsanitize=fuzzer (the fuzz preset), each harness is a
// libFuzzer executable of its own. In the normal build every harness is
// linked into one replay program that runs a corpus folder through it, so
// every input once found stays a regression check.
//
// A harness aborts (FUZZ_CHECK) when an invariant of the parser breaks; the
// sanitizers catch the rest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);
bool Register(const char* name, TargetFn fn);

// The engine (and game components) set up once, headless, with logging to
// stderr off and a scratch data folder; for harnesses that load objects.
void InitEngineOnce();
// Logging off for harnesses that only need the utility code.
void QuietLogs();

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)

#ifdef DROVIK_FUZZ_LIBFUZZER
#define DROVIK_FUZZ_REGISTER(name, fn) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fn(data, size); }
#else
#define DROVIK_FUZZ_REGISTER(name, fn) [[maybe_unused]] static const bool fuzz_registered_##name = ::fuzz::Register(#name, fn);
#endif

#define DROVIK_FUZZ_TARGET(name)                                   \
  static int FuzzOne_##name(const uint8_t* data, size_t size);     \
  DROVIK_FUZZ_REGISTER(name, FuzzOne_##name)                       \
  static int FuzzOne_##name(const uint8_t* data, size_t size)
