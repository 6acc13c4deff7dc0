// WithdrawCashView: the cash withdrawal screen. It shows the balance in
// yuan, offers three withdrawal amounts, explains in a tip what is still
// missing before a withdrawal, and lists the first ten unclaimed merge tasks
// of the cash reward table. A claim reports the task to the server, records
// it in the player's progress and opens the pass reward popup.
//
// The balance UserData::userCoinsNum is in coins (1/10000 yuan) and shows in
// yuan. The amounts are the server's withdrawal options (the first three), the
// gates its days and level; a withdrawal that passes them is sent to the
// server, and its answer shows in the tip. A task stays claimed when its ID is
// in the saved progress or the server has paid its stage.
// The list content's first child is the row template and is never deleted.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/server/facade_event.h"
#include "game/ui/framework/base_view.h"
#include "game/ui/screens/rewards/cash_reward_data.h"

class WithdrawCashView : public BaseView {
  DROVIK_COMPONENT(WithdrawCashView)

  WithdrawCashView() = default;

  static constexpr const char* CASH_REWARD_TABLE = "Json/CashRewardTable";
  static constexpr int32_t ROWS_SHOWN = 10;
  static constexpr float TIP_SECONDS = 2.f;
  static constexpr const char* SENT_TIP = "提现申请已提交，请等待审核";

  // Reads the table at that resource path into Dic_CashRewardDatas. A
  // repeated ID is a packing mistake: it throws.
  void CashRewardTable(const std::string& filename);
  // Builds the rows of the first ten unclaimed tasks.
  void CreateItem();
  // The first ten rows, by id, whose id is not in `ints`. A missing id
  // between 1 and the row count is a packing mistake: it throws.
  std::vector<CashRewardData>& DeleteCompleted(const std::vector<int32_t>& ints);
  // Removes every row but the list content's first child.
  void DeleteAllChildren();
  // The withdrawal button: a tip for the first check that fails; when all
  // pass, the withdrawal of the selected option is sent to the server.
  void WithDrawFunc();
  // Balance and amounts again from UserData (a reply changed them while the screen is open).
  void RefreshMoney();
  // Each row's state again from UserData (a pass count came in while the screen is open); the
  // rows stay the same objects, so a press under way is not lost.
  void RefreshRows();
  // The server's answer to the withdrawal sent: a success tip, or its refusal text.
  void OnWithdrawAnswered(int code, const std::string& msg);
  // The claimed IDs: the saved progress's, and those of rows whose stage the server has paid.
  std::vector<int32_t> ClaimedIds() const;

  engine::Ref<engine::Text> cashNum;
  engine::Ref<engine::Button> RecordBtn;
  std::vector<engine::Ref<engine::Toggle>> withDrawBtnList;  // the server's first three options
  engine::Ref<engine::Button> withDrawBtn;
  engine::Ref<engine::Button> closeViewBtn;
  engine::Ref<engine::GameObject> tipObj;
  engine::Ref<engine::Text> tipText;
  float nowSelectedNum = 0;  // yuan
  std::string nowSelectedCode;  // the option's withdrawCode
  float nowMoneyNum = 0;     // yuan, at the last activation
  std::vector<int32_t> levelStage;  // the claimed ids the last row build used
  std::map<int32_t, CashRewardData> Dic_CashRewardDatas;
  std::vector<CashRewardData> List_OnlyTenDatas;
  std::vector<engine::Ref<engine::GameObject>> challengeTaskDatas;
  int32_t CompletionNum = 0;
  engine::Ref<engine::GameObject> ItemObject;     // the row template
  engine::Ref<engine::Transform> RootTransForm;   // the list content

  template <class V>
  void Fields(V& v) {
    v("cashNum", cashNum);
    v("RecordBtn", RecordBtn);
    v("withDrawBtnList", withDrawBtnList);
    v("withDrawBtn", withDrawBtn);
    v("closeViewBtn", closeViewBtn);
    v("tipObj", tipObj);
    v("tipText", tipText);
    v("nowSelectedNum", nowSelectedNum);
    v("CompletionNum", CompletionNum);
    v("ItemObject", ItemObject);
    v("RootTransForm", RootTransForm);
  }

protected:
  void OnEnter() override;
  void OnActive() override;
  void OnInactive() override;

private:
  void Close();
  void Claim(size_t index);
  void ShowTip(const std::string& text);
  void Select(size_t option);
  bool withdrawSent_ = false;  // a withdrawal is on its way; the button waits for its answer
  // On the facade's PlayerStateRead and WithdrawAnswered while the screen is shown.
  Subscription playerState_, withdrawAnswered_;
  engine::Routine CloseTipPanel();
};
