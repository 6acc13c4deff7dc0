// Numbers read from loose text (server fields, table cells): the tolerant
// conversions never throw, and an integer they read prints and reads back.
#include <cmath>
#include <cstring>

#include "game/util/c_func.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(number) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  LooseValue v(text);
  int i32 = CFunc::ObjToInt32(v);
  FUZZ_CHECK(CFunc::ObjToInt32(LooseValue(std::to_string(i32))) == i32);
  int i16 = CFunc::ObjToInt16(v);
  FUZZ_CHECK(i16 >= -32768 && i16 <= 32767);
  int64_t i64 = CFunc::ObjToInt64(v);
  FUZZ_CHECK(CFunc::ObjToInt64(LooseValue(std::to_string(i64))) == i64);
  double d = CFunc::ObjToDouble(v);
  float f = CFunc::ObjToFloat(v);
  CFunc::ObjToInt32(d);
  CFunc::ObjToInt64(LooseValue(d));
  CFunc::ObjToInt64(LooseValue(f));
  CFunc::getLayerID(text);
  for (int where : {-1, 0, 1, 3, 1 << 30}) {
    int digit = CFunc::Get_EndNumber(text, where);
    FUZZ_CHECK(digit >= 0 && digit <= 9);
  }
  // The raw bytes as numbers, too.
  if (size >= 8) {
    double raw;
    float rf;
    int t;
    std::memcpy(&raw, data, 8);
    std::memcpy(&rf, data, 4);
    std::memcpy(&t, data + 4, 4);
    CFunc::ObjToInt32(raw);
    CFunc::FloatToInt100(rf, t);
    CFunc::ObjToInt16(LooseValue(raw));
  }
  return 0;
}
