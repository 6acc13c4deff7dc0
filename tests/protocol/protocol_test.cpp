// The shared wire helpers: signed text and digest, key-piece join orders,
// percent-encoding, Base64 and the timestamp/nonce readers.
#include <cctype>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "protocol/clock.h"
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "protocol/url_encoding.h"
#include "protocol/wire.h"

namespace {

using protocol::Params;

TEST(ProtocolSigning, DigestIsLowercaseHexMd5) {
  EXPECT_EQ(protocol::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(protocol::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(protocol::Md5Hex("\xe4\xb8\xad"), "aed1dfbc31703955e64806b799b67645");  // UTF-8 bytes of U+4E2D
}

TEST(ProtocolSigning, SignedTextSortsPlainPairsAndEndsInKey) {
  struct Case {
    Params pairs;
    std::string key;
    std::string expected;
  };
  // The nonce and timestamp lead in fixed places and are not sorted with the pairs; otherwise
  // "bizCode" would come before "nonce". The key part closes the text even when the key is empty.
  // Values go in unescaped, so percent-encoding them before signing would give another digest.
  const Case cases[] = {
      {{}, "", "nonce=123456&timestamp=1700000000&key="},
      {{{"pn", "com.pkg"}, {"v", "V1.0"}}, "", "nonce=123456&timestamp=1700000000&pn=com.pkg&v=V1.0&key="},
      // Insertion order does not matter, values are signed as plain text.
      {{{"v", "V1.0"}, {"size", "10"}, {"pn", "p"}, {"page", "a&b=c d+%"}},
       "S0VZ",
       "nonce=123456&timestamp=1700000000&page=a&b=c d+%&pn=p&size=10&v=V1.0&key=S0VZ"},
      // Byte order: upper case sorts before lower case.
      {{{"drawType", "x"}, {"bizCode", "y"}, {"Zeta", "z"}}, "k",
       "nonce=123456&timestamp=1700000000&Zeta=z&bizCode=y&drawType=x&key=k"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(protocol::SignedText("123456", "1700000000", c.pairs, c.key), c.expected);
    // The signature must be the digest of exactly the text checked above, key included.
    EXPECT_EQ(protocol::Signature("123456", "1700000000", c.pairs, c.key), protocol::Md5Hex(c.expected));
  }
}

TEST(ProtocolSigning, SignatureComparison) {
  const std::string sg = protocol::Md5Hex("x");
  EXPECT_TRUE(protocol::SignatureEquals(sg, sg));
  EXPECT_FALSE(protocol::SignatureEquals(sg, protocol::Md5Hex("y")));
  EXPECT_FALSE(protocol::SignatureEquals(sg, sg.substr(1)));
  EXPECT_FALSE(protocol::SignatureEquals(sg, ""));
  std::string upper = sg;  // the digest's own letters in upper case: another signature
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_NE(upper, sg);
  EXPECT_FALSE(protocol::SignatureEquals(sg, upper));
}

TEST(ProtocolBase64, RoundTripAndInvalidText) {
  // One byte needs two padding signs, two bytes need one, and three need none. The explicit length
  // 6 keeps the leading zero byte in the last text.
  for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                            std::string("\0\xff_key", 6)}) {
    // The old content has to go even when the decoded result is empty.
    std::string decoded = "junk";
    ASSERT_TRUE(protocol::Base64Decode(protocol::Base64Encode(bytes), decoded));
    EXPECT_EQ(decoded, bytes);
  }
  EXPECT_EQ(protocol::Base64Encode("foob"), "Zm9vYg==");
  // Valid text comes in groups of four with padding only at the end: "Zm9" is too short and "Zm=v"
  // has padding inside. Line breaks are refused as well. A failed decode must leave the output as
  // it was.
  for (const char* bad : {"Zm9", "Zm9v!A==", "====", "A===", "Zm=v", "Zm9v\n", "not base64"}) {
    std::string out = "kept";
    EXPECT_FALSE(protocol::Base64Decode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

TEST(ProtocolKeyPieces, SelectorsJoinTheirFixedOrder) {
  struct Case {
    std::string decoded;
    protocol::KeyPiecesOutcome outcome;
    std::string key;
  };
  using O = protocol::KeyPiecesOutcome;
  // The text is split at "_". The third piece is the selector, and the other six of the first
  // seven are joined in the order it picks: forwards for a, backwards for b, a fixed mix for c. It
  // must be exactly one of these lower-case letters, so "A" and "ab" are unknown. In
  // "P0__a_P3__P5_" the trailing separator yields an empty seventh piece, which is enough to count
  // as complete.
  const Case cases[] = {
      {"P0_P1_a_P3_P4_P5_P6", O::Joined, "P0P1P3P4P5P6"},
      {"P0_P1_b_P3_P4_P5_P6", O::Joined, "P6P5P4P3P1P0"},
      {"P0_P1_c_P3_P4_P5_P6", O::Joined, "P1P3P5P0P4P6"},
      {"P0_P1_a_P3_P4_P5_P6_P7_P8", O::Joined, "P0P1P3P4P5P6"},  // pieces after the seventh ignored
      {"P0__a_P3__P5_", O::Joined, "P0P3P5"},                   // empty pieces join as nothing
      {"P0_P1_d_P3_P4_P5_P6", O::UnknownSelector, ""},
      {"P0_P1_A_P3_P4_P5_P6", O::UnknownSelector, ""},
      {"P0_P1_ab_P3_P4_P5_P6", O::UnknownSelector, ""},
      {"P0_P1_a_P3_P4_P5", O::TooFewPieces, ""},
      {"", O::TooFewPieces, ""},
      {"no separators at all", O::TooFewPieces, ""},
  };
  for (const auto& c : cases) {
    const auto r = protocol::JoinKeyPieces(c.decoded);
    EXPECT_EQ(r.outcome, c.outcome) << c.decoded;
    EXPECT_EQ(r.key, c.key) << c.decoded;
  }
  // The count includes the selector.
  EXPECT_EQ(protocol::JoinKeyPieces("P0_P1_a_P3_P4_P5").pieces, 6u);
}

TEST(ProtocolKeyPieces, ServerCompositionIsReadBackByTheClient) {
  // There is no k2 because the selector takes that place in the text.
  const std::array<std::string, 6> pieces{"k0", "k1", "k3", "k4", "k5", "k6"};
  const std::pair<const char*, const char*> expected[] = {
      {"a", "k0k1k3k4k5k6"}, {"b", "k6k5k4k3k1k0"}, {"c", "k1k3k5k0k4k6"}};
  for (const auto& [selector, joined] : expected) {
    std::string key;
    // The return value is the text to send, and the joined key comes back through the last
    // argument. Reading the text must give that same key, or the two sides would sign differently.
    const std::string text = protocol::ComposeKeyPieces(pieces, selector, key);
    EXPECT_EQ(text, std::string("k0_k1_") + selector + "_k3_k4_k5_k6");
    EXPECT_EQ(key, joined);
    EXPECT_EQ(protocol::JoinKeyPieces(text).key, joined);
  }
  EXPECT_EQ(protocol::SigningKeyText("k0k1k3k4k5k6"), protocol::Base64Encode("k0k1k3k4k5k6"));
}

TEST(ProtocolUrlEncoding, ReservedBytesAreEncodedAndDecodeBack) {
  // Letters, digits and "-._~" stay as they are, and the other bytes shown here become "%" with
  // two upper-case hex digits, so 中 takes three groups. A blank is written "%20" and a real plus
  // "%2B", which lets the decoder read "+" as a blank and still return each original.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c", "a%26b%3Dc"},
      {"1+1", "1%2B1"},
      {"100%", "100%25"},
      {"two words ", "two%20words%20"},
      {"{\"k\":[1,2]}", "%7B%22k%22%3A%5B1%2C2%5D%7D"},
      {"\xe4\xb8\xad", "%E4%B8%AD"},
      {"?#/\n", "%3F%23%2F%0A"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(protocol::PercentEncode(plain), encoded);
    EXPECT_EQ(protocol::PercentDecode(encoded, true), plain);
  }
  // The flag turns a bare "+" into a blank, but a plus that came from "%2b" must survive, so the
  // replacement cannot run on the decoded text.
  EXPECT_EQ(protocol::PercentDecode("a+b%2b", true), "a b+");
  EXPECT_EQ(protocol::PercentDecode("a+b", false), "a+b");
  for (const char* bad : {"%", "%4", "%G1", "abc%2"}) EXPECT_EQ(protocol::PercentDecode(bad, true), std::nullopt) << bad;

  // Unlike the signed text, this form keeps the order of the pairs. An empty value still writes
  // its name and "=".
  const Params pairs{{"pn", "p"}, {"content1", "a&b=c"}, {"x", ""}};
  EXPECT_EQ(protocol::EncodeParams(pairs), "pn=p&content1=a%26b%3Dc&x=");
  EXPECT_EQ(protocol::EncodeParams({}), "");
}

TEST(ProtocolClock, TimestampAndNonceReaders) {
  EXPECT_EQ(protocol::TimestampText(1700000000), "1700000000");
  const auto now = protocol::ParseTimestamp(protocol::TimestampText());
  ASSERT_TRUE(now.has_value());
  const int64_t wall = static_cast<int64_t>(std::time(nullptr));
  // The clock may tick over between the two readings, so a difference of one second is accepted
  // either way.
  EXPECT_LE(*now > wall ? *now - wall : wall - *now, 1);

  // Only bare digits are read: no sign, exponent or blanks. The last text is refused although 19
  // digits of this size would fit a signed 64-bit number.
  for (const char* bad : {"", "-1", "17e8", " 1", "1 ", "1234567890123456789"})
    EXPECT_EQ(protocol::ParseTimestamp(bad), std::nullopt) << bad;
  EXPECT_EQ(protocol::ParseTimestamp("0"), 0);

  // Six digits are not enough: the value must lie from 100000 to 899999, so 900000 and 099999 are
  // both refused.
  const std::pair<const char*, std::optional<int>> nonces[] = {
      {"100000", 100000}, {"899999", 899999}, {"900000", std::nullopt}, {"099999", std::nullopt},
      {"12345", std::nullopt}, {"1234567", std::nullopt}, {"12a456", std::nullopt}};
  for (const auto& [text, value] : nonces) EXPECT_EQ(protocol::ParseNonce(text), value) << text;
  EXPECT_EQ(protocol::NonceText(123456), "123456");

  // The window reaches both ways and includes its ends. A difference of exactly
  // kTimestampWindowSeconds passes and one second more fails, whichever of the two times is ahead.
  EXPECT_TRUE(protocol::TimestampFresh(1000, 1000 + protocol::kTimestampWindowSeconds));
  EXPECT_TRUE(protocol::TimestampFresh(1000 + protocol::kTimestampWindowSeconds, 1000));
  EXPECT_FALSE(protocol::TimestampFresh(1000, 1001 + protocol::kTimestampWindowSeconds));
  EXPECT_FALSE(protocol::TimestampFresh(1001 + protocol::kTimestampWindowSeconds, 1000));
}

}  // namespace
