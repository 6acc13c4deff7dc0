/*
 * Turns a screen type into text for log and exception messages, with a switch for the named values
 * and a decimal fallback for the rest.
 */
#include "game/ui/framework/ui_types.h"

#include <string>

const char* UITypeName(UIType type) {
  switch (type) {
    case UIType::Game_Main_View: return "Game_Main_View";
    case UIType::Game_Over_View: return "Game_Over_View";
    case UIType::Game_User_View: return "Game_User_View";
    case UIType::Game_Cash_View: return "Game_Cash_View";
    case UIType::Game_Task_Reward_View: return "Game_Task_Reward_View";
    case UIType::Game_Newbie_Guide_View: return "Game_Newbie_Guide_View";
    case UIType::Game_Red_Envelope_View: return "Game_Red_Envelope_View";
    case UIType::Game_Withdraw_Record_View: return "Game_Withdraw_Record_View";
    case UIType::Game_Withdraw_Red_Envelope: return "Game_Withdraw_Red_Envelope";
    case UIType::Game_Policy_Page_View: return "Game_Policy_Page_View";
  }
  // An unnamed value prints as its number; the texts live for the process.
  thread_local std::string number;
  // One buffer per thread: 10 gives "10", and that pointer holds only until the same thread asks
  // for another unnamed value.
  number = std::to_string(static_cast<int32_t>(type));
  return number.c_str();
}
