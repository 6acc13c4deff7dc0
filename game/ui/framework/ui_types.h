// Screen identifiers, the three view layers of the UI root and the open/close
// animation kinds a caller may name. Values are stored in Json/UIConfig.
#pragma once
#include <cstdint>

enum class UIType : int32_t {
  Game_Main_View = 1,
  Game_Over_View = 2,
  Game_User_View = 3,
  Game_Cash_View = 4,
  Game_Task_Reward_View = 5,
  Game_Newbie_Guide_View = 6,
  Game_Red_Envelope_View = 7,
  Game_Withdraw_Record_View = 8,
  Game_Withdraw_Red_Envelope = 9,
  Game_Policy_Page_View = 20,  // the user agreement or privacy policy, read in the game
};

// The canvases under the UI root: "FixedCanvas", "WindowCanvas", "TipCanvas".
enum class UILayer : int32_t {
  Fixed = 1,
  Window = 2,
  Tips = 3,
};

// None closes by detaching and deactivating at once; the other close kinds
// leave the view visible for the caller's own animation to hide.
enum class UIViewAniType : int32_t {
  None = 0,
  ShowMove = 1,
  ShowEnlarge = 2,
  CloseMove = 3,
  CloseEnlarge = 4,
};

// The enumeration member's name ("Game_Main_View"); the number in decimal for
// a value that names no member.
const char* UITypeName(UIType type);
