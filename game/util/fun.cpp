/*
 * Holds the static state of Fun and its helpers outside the big-number arithmetic. Digest and
 * server clock calls are passed on to digest and ServerTime, while time buckets, colours and file
 * names are worked out here. Line colours take two steps: GetLineColorSeed draws a point on the
 * wheel, then GetLineColor turns that point plus a step into a colour without drawing again.
 */
#include "game/util/fun.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/util/c_func.h"
#include "game/util/digest.h"
#include "game/util/server_time.h"
#include "game/util/utf16.h"

namespace {

// The order is the meaning: the index is the power of 1000, so "aa" sits at 5 and "ba" at 31.
std::vector<std::string> BuildBigUnit() {
  std::vector<std::string> units{"", "k", "m", "b", "t"};
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b) units.push_back(std::string{a, b});
  return units;
}

}  // namespace

int Fun::MenuHeight = 204;
int Fun::bangTop = 86;
int Fun::bangBottom = 50;
DateTime Fun::m_dServerStart = DateTime::MinValue();
DateTime Fun::m_dServerDate = DateTime::MinValue();
DateTime Fun::MbClickTime = DateTime::Now();
const std::vector<std::string> Fun::bigUnit = BuildBigUnit();
std::vector<std::string> Fun::szBadChar;

std::string Fun::GetPicType(std::span<const uint8_t> bs) {
  if (bs.size() < 2) return "";
  // The decimal texts are joined, not added: bytes 71 and 73 give "7173", the GIF value.
  const int signature = CFunc::ObjToInt32(std::to_string(bs[0]) + std::to_string(bs[1]));
  return signature == int(FileExtension::GIF) ? "GIF" : "";
}

std::string Fun::Md5Sum(const std::string& input) { return digest::Md5Hex(input); }

int Fun::TextLength(const std::string& Text) {
  int n = 0;
  for (char16_t u : utf16::FromUtf8(Text)) n += u < 0x80 ? 1 : 2;
  return n;
}

int Fun::TimeCycle(const DateTime& dt, int size) {
  if (size == 0) return 0;
  const int64_t periods = dt.Ticks() / DateTime::TICKS_PER_SECOND / size;
  // With size 1 the count for present-day dates exceeds 32 bits and wraps, so TimeCycleBack cannot
  // restore such a date.
  return int(int32_t(uint32_t(uint64_t(periods))));  // low 32 bits, as the period counter has always been kept
}

DateTime Fun::TimeCycleBack(int dt, int size) {
  const int64_t seconds = int64_t(dt) * int64_t(size);
  // Checked in seconds, before the multiplication into ticks below could overflow 64 bits.
  if (seconds < 0 || seconds > DateTime::MAX_TICKS / DateTime::TICKS_PER_SECOND)
    throw std::out_of_range("TimeCycleBack: " + std::to_string(seconds) + " s after 0001-01-01 is not a date");
  return DateTime(seconds * DateTime::TICKS_PER_SECOND, DateTimeKind::Local);
}

DateTime Fun::GetServerDate() { return ServerTime::Now(); }

void Fun::SetServerClock(const DateTime* serverTime, const float* startTime) {
  ServerTime::SetSource(serverTime, startTime);
}

void Fun::Log(const LooseValue& msg, const engine::Object* obj) { engine::Debug::Log("Print:" + msg.ToText(), obj); }

void Fun::LogError(const LooseValue&, const engine::Object*) {}

void Fun::LogWarning(const LooseValue& msg, const engine::Object* obj) { engine::Debug::LogWarning(msg.ToText(), obj); }

engine::Color Fun::GetRandomColor(float alpha, float colorMin, float colorMax) {
  const float r = engine::Random::Range(colorMin, colorMax);
  const int k = engine::Random::Range(0, 3);
  const float coin = engine::Random::value();
  const float first = coin < 0.5f ? colorMin : colorMax;
  const float second = coin < 0.5f ? colorMax : colorMin;
  float c[3];
  c[k] = r;
  // These two indexes pick the channels other than k: 1 and 2 for k = 0, 0 and 2 for k = 1, 0 and
  // 1 for k = 2.
  c[k == 0 ? 1 : 0] = first;
  c[k == 2 ? 1 : 2] = second;
  return engine::Color(c[0], c[1], c[2], alpha);
}

float Fun::GetLineColorSeed(float colorMin, float colorMax) {
  return engine::Random::Range(0.f, 6.f * (colorMax - colorMin));
}

engine::Color Fun::GetLineColor(float colorSeed, float alpha, float step, float colorMin, float colorMax) {
  const float a = colorMax - colorMin;
  float x = 0, t = 0;
  // fmod by zero would give NaN; with x and a both 0 the last branch below answers.
  if (a != 0) {  // a flat wheel (colorMin == colorMax) has one colour
    x = std::fmod(colorSeed + step, 6.f * a);
    t = std::fmod(x, a);
  }
  float r, g, b;
  // Each sixth of the wheel moves one channel. With limits 0 and 1, x = 2.75 gives t = 0.75 and
  // the colour (1, 0.75, 0).
  if (x < a) { r = colorMin + t; g = colorMin; b = colorMax; }
  else if (x < 2 * a) { r = colorMax; g = colorMin; b = colorMax - t; }
  else if (x < 3 * a) { r = colorMax; g = colorMin + t; b = colorMin; }
  else if (x < 4 * a) { r = colorMax - t; g = colorMax; b = colorMin; }
  else if (x < 5 * a) { r = colorMin; g = colorMax; b = colorMin + t; }
  else { r = colorMin; g = colorMax - t; b = colorMax; }
  return engine::Color(r, g, b, alpha);
}

std::string Fun::GetFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: "a.b/c" gives "c".
  if (dot == std::string::npos || dot < start) return path.substr(start);
  return path.substr(start, dot - start);
}
