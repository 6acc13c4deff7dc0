// The identity service: resident ID numbers checked by their check
// character and birth date, coming of age, and the signed check's replies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/identity_service.h"
#include "protocol/signing.h"

namespace {

using backend::CivilDate;

// Tests the check at two levels: the number and age rules called directly with a fixed day, then
// whole request bodies whose JSON replies are parsed. The fixture builds and signs a body, and
// passes it to the service with a config whose clock returns the same fixed day, so results do not
// drift with the calendar. A check that was carried out answers 6000 with records, even for a bad
// number; a refused request has another code and no records.
constexpr CivilDate kToday{2026, 12, 24};
const std::string kKey = "00112233445566778899aabbccddeeff";
const std::string kPackage = "com.drovik.game";

TEST(IdentityNumber, CheckCharacterAndBirthDate) {
  // Digits 7 to 14 are the birth date and the last character checks the rest. For the first row
  // the weighted sum of 17 digits is 190, which leaves 3 on division by 11, and (12 - 3) mod 11
  // gives 9.
  struct Case {
    const char* id;
    bool valid;
    // Left empty in refused rows, where it is not compared.
    CivilDate birth;
  } cases[] = {
      {"110105199003071239", true, {1990, 3, 7}},
      {"11010519851120008X", true, {1985, 11, 20}},
      {"11010519851120008x", true, {1985, 11, 20}},  // a lower-case x counts as ten
      {"110105200802291233", true, {2008, 2, 29}},   // a leap day
      {"110105190001011231", true, {1900, 1, 1}},
      {"110105199003071238", false, {}},  // wrong check character
      {"110105199003071230", false, {}},
      {"11010519851120008Y", false, {}},
      {"110105199902301237", false, {}},  // 30 February (check character right)
      {"110105189912311237", false, {}},  // before 1900
      {"110105202701011238", false, {}},  // born after today
      {"11010519900307123", false, {}},   // 17 characters
      {"1101051990030712391", false, {}},  // 19 characters
      {"11010A199003071239", false, {}},  // a letter among the digits
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a date from the row before cannot pass for this one's.
    CivilDate birth;
    EXPECT_EQ(backend::IsValidIdNumber(c.id, kToday, &birth), c.valid) << c.id;
    if (c.valid) EXPECT_EQ(birth, c.birth) << c.id;
  }
}

TEST(IdentityNumber, ComesOfAgeOnTheEighteenthBirthday) {
  struct Case {
    // The birthday itself counts: born 2008-12-24 is adult on 2026-12-24, born a day later is not.
    CivilDate birth, today;
    bool adult;
  } cases[] = {
      {{2008, 12, 24}, {2026, 12, 24}, true},
      {{2008, 12, 25}, {2026, 12, 24}, false},
      {{1990, 3, 7}, {2026, 12, 24}, true},
      {{2015, 6, 1}, {2026, 12, 24}, false},
      {{2008, 2, 29}, {2026, 2, 28}, false},  // no 29 February in 2026: of age on 1 March
      {{2008, 2, 29}, {2026, 3, 1}, true},
      {{2004, 2, 29}, {2022, 2, 28}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(backend::IsAdultOn(c.birth, c.today), c.adult)
        << c.birth.year << "-" << c.birth.month << "-" << c.birth.day << " on " << c.today.year << "-"
        << c.today.month << "-" << c.today.day;
}

class IdentityReplyTest : public ::testing::Test {
protected:
  // Not const, so a test can alter it; each test gets its own fixture and the change ends there.
  backend::IdentityConfig config{kPackage, kKey, [] { return kToday; }};

  // Package and key can be replaced to make a body that is consistent in itself but wrong for the
  // service.
  static std::string Body(const std::string& name, const std::string& id, const std::string& package = kPackage,
                          const std::string& key = kKey) {
    const std::string distinct = "distinct-1";
    // Key first, then the four fields in this order without separators; another order gives
    // another hash and the reply 4003.
    const std::string sign = protocol::Md5Hex(key + package + name + id + distinct);
    return nlohmann::json{{"packageName", package}, {"name", name}, {"cardNo", id}, {"shushuDistinctId", distinct},
                          {"sign", sign}}
        .dump();
  }
  nlohmann::json Reply(const std::string& body) const {
    return nlohmann::json::parse(backend::IdentityCheckReply(body, config));
  }
};

TEST_F(IdentityReplyTest, VerdictsOfSignedChecks) {
  nlohmann::json adult = Reply(Body("张三", "110105199003071239"));
  EXPECT_EQ(adult["code"], "6000");
  // Compares the whole object, so an extra field fails too.
  EXPECT_EQ(adult["records"], (nlohmann::json{{"valid", 1}, {"birthday", "1990-03-07"}, {"adult", 1}}));
  nlohmann::json minor = Reply(Body("李四", "110105201506011238"));
  EXPECT_EQ(minor["records"]["valid"], 1);
  EXPECT_EQ(minor["records"]["adult"], 0);
  // Only the check character is wrong. The birth date alone would make an adult, yet adult must be
  // 0 when valid is 0.
  nlohmann::json bad = Reply(Body("王五", "110105199003071238"));
  EXPECT_EQ(bad["code"], "6000");
  EXPECT_EQ(bad["records"]["valid"], 0);
  EXPECT_EQ(bad["records"]["adult"], 0);
}

TEST_F(IdentityReplyTest, RefusalsCarryNoVerdict) {
  std::string tampered = Body("张三", "110105199003071239");
  // The sign still covers the old name. dump() writes UTF-8 unescaped, which is why the name can
  // be found in the text.
  tampered.replace(tampered.find("张三"), std::string("张三").size(), "张四");
  struct Case {
    const char* what;
    std::string body;
    const char* code;
  } cases[] = {
      {"not JSON", "{\"packageName\":", "4000"},
      {"an array", "[1,2]", "4000"},
      {"a field missing", R"({"packageName":"com.drovik.game","name":"张三"})", "4000"},
      {"a number for a text", R"({"packageName":1,"name":"a","cardNo":"b","shushuDistinctId":"","sign":""})", "4000"},
      {"another package", Body("张三", "110105199003071239", "com.other.game"), "4001"},
      {"signed with another key", Body("张三", "110105199003071239", kPackage, std::string(32, 'a')), "4003"},
      {"changed after signing", tampered, "4003"},
  };
  for (const Case& c : cases) {
    nlohmann::json r = Reply(c.body);
    EXPECT_EQ(r["code"], c.code) << c.what;
    // Holds for a null field and for an absent one, since operator[] adds a missing key as null.
    EXPECT_TRUE(r["records"].is_null()) << c.what;
  }
  // The body is signed as usual, so 5001 comes from the missing key and not from a sign that
  // differs.
  config.signKey.clear();
  EXPECT_EQ(Reply(Body("张三", "110105199003071239"))["code"], "5001") << "a service without a key refuses";
}

}  // namespace
