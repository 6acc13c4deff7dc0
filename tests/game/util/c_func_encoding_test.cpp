/*
 * Checks CFunc's digest, Base64 and URL encoding and the utf16 helpers against exact expected
 * strings. One table of known texts feeds both the digest test and the Base64 test, which runs
 * each text in both directions. The other tests settle what happens to null, malformed or
 * ill-formed input: an exception, the input handed back, or replacement characters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/util/c_func.h"
#include "game/util/fun.h"
#include "game/util/utf16.h"

namespace {

struct KnownVector {
  // An empty md5 keeps a row out of the digest test only.
  std::string text, md5, base64;
};

// Digests and encodings computed with an independent implementation.
const std::vector<KnownVector>& Vectors() {
  static const std::vector<KnownVector> v{
      {"", "d41d8cd98f00b204e9800998ecf8427e", ""},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "YWJj"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07", "5Lit5paH"},
      {"你好，世界", "dbefd3ada018615b35588a01e216ae6e", "5L2g5aW977yM5LiW55WM"},
      {"nonce=123456&timestamp=1700000000&pn=com.x&v=1&key=abc", "3a0fd46a2f8e44b575273509cbbc5067",
       "bm9uY2U9MTIzNDU2JnRpbWVzdGFtcD0xNzAwMDAwMDAwJnBuPWNvbS54JnY9MSZrZXk9YWJj"},
      {"\xF0\x9F\x98\x80", "", "8J+YgA=="},  // a character outside the basic plane
  };
  return v;
}

TEST(CFuncMd5, MatchesKnownDigests) {
  for (const auto& v : Vectors()) {
    if (v.md5.empty()) continue;
    EXPECT_EQ(CFunc::CommonMD5(v.text), v.md5) << v.text;
    EXPECT_EQ(Fun::Md5Sum(v.text), v.md5) << v.text;
  }
}

TEST(CFuncBase64, EncodesAndDecodesKnownTexts) {
  for (const auto& v : Vectors()) {
    EXPECT_EQ(CFunc::EncodeBase64(v.text), v.base64) << v.text;
    EXPECT_EQ(CFunc::DecodeBase64(v.base64), v.text) << v.base64;
    EXPECT_EQ(CFunc::DecodeBase64_Comm(CFunc::EncodeBase64(v.text)), v.text) << v.text;
  }
}

TEST(CFuncBase64, EncodingNothingIsAnError) {
  // A null pointer throws, while the empty text in the table above simply encodes to empty text.
  // The cast selects the pointer form.
  EXPECT_THROW(CFunc::EncodeBase64(static_cast<const char*>(nullptr)), std::invalid_argument);
  EXPECT_EQ(CFunc::EncodeBase64("x"), "eA==");
}

TEST(CFuncBase64, IgnoresWhiteSpaceInside) {
  EXPECT_EQ(CFunc::DecodeBase64(" 5Lit\r\n5paH\t"), "中文");
  EXPECT_EQ(CFunc::DecodeBase64("YW\nJj"), "abc");
}

TEST(CFuncBase64, ReturnsInvalidTextUnchanged) {
  // Refused here are a length that is no multiple of four, characters outside the standard
  // alphabet, and misplaced or excess padding. The last entry comes back with its blanks still in
  // it.
  for (const std::string bad : {"abc", "YWJj!", "Y-Jj", "YW=j", "=YWJ", "YWJj====", "中文中文", "Y WJ j="})
    EXPECT_EQ(CFunc::DecodeBase64_Comm(bad), bad) << bad;
}

TEST(CFuncBase64, InvalidUtf8DecodesAsReplacementCharacters) {
  // "//6A" holds the bytes FF FE 80: three bytes that start no character.
  EXPECT_EQ(CFunc::DecodeBase64("//6A"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CFuncUrlEncode, EncodesUtf16CodeUnits) {
  // Each code unit is written as upper-case hex without leading zeros, so a line feed becomes %A
  // and not %0A, and 中 becomes the single group %4E2D.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      {"abcXYZ019", "abcXYZ019"},
      {"-_~.", "-_~."},
      {" ", "%20"},
      {"\n", "%A"},
      {"+", "%2B"},
      {"%", "%25"},
      {"a=b&c", "a%3Db%26c"},
      {"中", "%4E2D"},
      {"\xC3\xA9", "%E9"},              // U+00E9: one code unit, not its two UTF-8 bytes
      {"\xF0\x9F\x98\x80", "%D83D%DE00"},  // one surrogate pair
      {"\x01", "%1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CFunc::WSQUrlEncode(in), out) << in;
}

TEST(Utf16, ReplacesEachIllFormedSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  // E4 B8 is a valid start that breaks off, so both bytes share one replacement. ED may not be
  // followed by A0, so in ED A0 80 each byte is replaced on its own.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xC0\xAF", R + R},          // overlong form
      {"\xE4\xB8", R},              // truncated three-byte character
      {"\xE4\xB8x", R + "x"},
      {"\xED\xA0\x80", R + R + R},  // an encoded surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf16::SanitizeUtf8(in), out);
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D, its lower ten 0x200 give
  // DE00.
  EXPECT_EQ(utf16::FromUtf8("\xF0\x9F\x98\x80"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(utf16::ToUtf8(std::u16string{char16_t(0xD83D)}), R);  // lone surrogate
  EXPECT_EQ(utf16::ToUtf8(utf16::FromUtf8("a中\xF0\x9F\x98\x80")), "a中\xF0\x9F\x98\x80");
}

}  // namespace
