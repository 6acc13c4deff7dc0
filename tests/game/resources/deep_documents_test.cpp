// The game's readers of outside JSON (a reply, a native message) refuse a
// document nested past the depth limit with a reason, instead of recursing
// once per level while copying or printing it.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/json_math.h"
#include "game/login/identity_check.h"
#include "game/sdk/attribution_data.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/server/user_save_net_work.h"

namespace {

std::string Deep(const std::string& key) {
  std::string s = "{\"" + key + "\":";
  for (int i = 0; i < 100000; ++i) s += "[";
  for (int i = 0; i < 100000; ++i) s += "]";
  return s + "}";
}

TEST(DeepDocuments, EveryReaderRefusesThemWithAReason) {
  std::string why;
  EXPECT_FALSE(VantorSDK::SdkCallBackData::Parse(Deep("eventName"), &why).has_value());
  EXPECT_NE(why.find("nested deeper than"), std::string::npos) << why;
  why.clear();
  EXPECT_FALSE(VantorSDK::AttributionData::Parse(Deep("network"), &why).has_value());
  EXPECT_NE(why.find("nested deeper than"), std::string::npos) << why;
  why.clear();
  EXPECT_FALSE(ReadIdentityReply(Deep("records"), &why).has_value());
  EXPECT_NE(why.find("nested deeper than"), std::string::npos) << why;
  why.clear();
  UserInfoContent content;
  EXPECT_EQ(ReadUserInfoContent(Deep("userSave"), content, why), ContentRead::Unreadable);
  EXPECT_NE(why.find("nested deeper than"), std::string::npos) << why;

}

}  // namespace
