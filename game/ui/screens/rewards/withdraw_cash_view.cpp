/*
 * Runs the cash screen: the balance, the withdrawal options and a list of unclaimed reward rows.
 * OnEnter loads the row table, which CreateItem needs in place when the screen is shown; OnActive
 * also subscribes to replies that refresh the money and rows. Toggles set the selected amount and
 * code, and WithDrawFunc tests the player's state against them before sending. Claim reports a
 * row, clears the list and hands over to the reward popup.
 */
#include "game/ui/screens/rewards/withdraw_cash_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/ui/rect_transform.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/rewards/new_task_item.h"
#include "game/ui/screens/screen_text.h"
#include "game/util/text_format.h"
#include "game/util/funnel.h"

void WithdrawCashView::OnEnter() {
  CashRewardTable(CASH_REWARD_TABLE);
  if (closeViewBtn) closeViewBtn->onClick.AddListener([this] { Close(); });
  if (withDrawBtn) withDrawBtn->onClick.AddListener([this] { WithDrawFunc(); });
  if (RecordBtn)
    RecordBtn->onClick.AddListener([] {
      UIManager::Instance()->ShowView(UIType::Game_Withdraw_Record_View, UIViewAniType::None, false);
    });
  for (size_t i = 0; i < withDrawBtnList.size() && i < 3; ++i)
    if (withDrawBtnList[i])
      withDrawBtnList[i]->onValueChanged.AddListener([this, i](bool on) {
        // A toggle also reports being switched off; only the one switched on may set the
        // selection.
        if (on) Select(i);
      });
}

void WithdrawCashView::OnActive() {
  // What a reply changes shows at once while the screen is shown.
  WebDataManager* facade = WebDataManager::inst();
  playerState_ = facade->PlayerStateRead.Subscribe([this] {
    RefreshMoney();
    RefreshRows();
  });
  withdrawAnswered_ =
      facade->WithdrawAnswered.Subscribe([this](int code, const std::string& msg) { OnWithdrawAnswered(code, msg); });
  if (tipObj) tipObj->SetActive(false);
  RefreshMoney();
  if (!withDrawBtnList.empty() && withDrawBtnList[0]) withDrawBtnList[0]->SetIsOn(true);
  CreateItem();
}

void WithdrawCashView::OnInactive() {
  playerState_.Reset();
  withdrawAnswered_.Reset();
}

void WithdrawCashView::RefreshMoney() {
  const UserData& user = *UserData::inst();
  nowMoneyNum = float(screens::CoinsToYuan(user.userCoinsNum));
  if (cashNum) cashNum->SetText(screens::Yuan(user.userCoinsNum) + "<size=80>元</size>");
  for (size_t i = 0; i < withDrawBtnList.size(); ++i) {
    engine::Toggle* toggle = withDrawBtnList[i].get();
    if (!toggle) continue;
    // Toggles and options pair by index: with three toggles and two options the third is hidden.
    const bool offered = i < user.WithdrawOptions.size();
    toggle->gameObject()->SetActive(offered);
    if (!offered) continue;
    const float coins = std::strtof(user.WithdrawOptions[i].withdrawAmount.c_str(), nullptr);
    if (auto* label = toggle->gameObject()->GetComponentInChildren<engine::Text>(true))
      label->SetText(screens::Yuan(coins) + "<size=44>元</size>");
  }
  // The options may have changed under a toggle that is already on, so its amount and code are
  // read again.
  for (size_t i = 0; i < withDrawBtnList.size(); ++i)
    if (withDrawBtnList[i] && withDrawBtnList[i]->isOn()) Select(i);
}

void WithdrawCashView::RefreshRows() {
  // Gives each row its own stored data again instead of rebuilding the list, so the button
  // listeners added in CreateItem stay.
  for (auto& go : challengeTaskDatas)
    if (NewTaskITem* item = go ? go->GetComponent<NewTaskITem>() : nullptr; item && item->_data)
      item->GetItemDatas(*item->_data);
}

void WithdrawCashView::Select(size_t option) {
  const UserData& user = *UserData::inst();
  if (option >= user.WithdrawOptions.size()) return;
  const AccountWithdrawDictionary& o = user.WithdrawOptions[option];
  nowSelectedNum = float(screens::CoinsToYuan(std::strtod(o.withdrawAmount.c_str(), nullptr)));
  nowSelectedCode = o.withdrawCode;
}

// Joins TaskCollection, which holds row ids, with the rows whose stage is in PaidStages. With ids
// {1, 2} and paid stages belonging to rows 2 and 3, the result is {1, 2, 3}: the second search
// keeps row 2 from entering twice.
std::vector<int32_t> WithdrawCashView::ClaimedIds() const {
  const UserData& user = *UserData::inst();
  std::vector<int32_t> ids = user.TaskCollection;
  for (const auto& [id, row] : Dic_CashRewardDatas)
    if (std::find(user.PaidStages.begin(), user.PaidStages.end(), row.stage) != user.PaidStages.end() &&
        std::find(ids.begin(), ids.end(), id) == ids.end())
      ids.push_back(id);
  return ids;
}

void WithdrawCashView::CashRewardTable(const std::string& filename) {
  auto json = engine::Resources::LoadJson(filename);
  if (!json) return;  // the loader has said why
  auto table = CashRewardDatas::FromJson(*json);
  if (!table) return;
  for (const CashRewardData& row : table->Datas) {
    // emplace refuses a key already present, so a repeated ID stops the load instead of dropping a
    // row unnoticed.
    if (!Dic_CashRewardDatas.emplace(row.ID, row).second) {
      std::string msg = "CASH: ID " + std::to_string(row.ID) + " appears more than once in " + filename;
      engine::Debug::LogError(msg);
      throw std::runtime_error(msg);
    }
  }
}

std::vector<CashRewardData>& WithdrawCashView::DeleteCompleted(const std::vector<int32_t>& ints) {
  List_OnlyTenDatas.clear();
  int32_t count = 0;
  const int32_t rows = int32_t(Dic_CashRewardDatas.size());
  // Walks the keys from 1 to the row count, so the table's IDs must run without a gap: with IDs 1,
  // 2 and 4 the size is 3 and key 3 is missing, which throws.
  for (int32_t key = 1; key <= rows; ++key) {
    auto it = Dic_CashRewardDatas.find(key);
    if (it == Dic_CashRewardDatas.end()) {
      std::string msg = "CASH: the cash reward table has no row with ID " + std::to_string(key);
      engine::Debug::LogError(msg);
      throw std::runtime_error(msg);
    }
    if (std::find(ints.begin(), ints.end(), it->second.ID) != ints.end()) continue;
    // Counts only unclaimed rows, so the list is filled up past claimed ones to at most
    // ROWS_SHOWN.
    if (++count > ROWS_SHOWN) break;
    List_OnlyTenDatas.push_back(it->second);
  }
  return List_OnlyTenDatas;
}

void WithdrawCashView::CreateItem() {
  levelStage = ClaimedIds();
  DeleteCompleted(levelStage);
  if (!ItemObject || !RootTransForm) return;
  for (const CashRewardData& row : List_OnlyTenDatas) {
    engine::GameObject* copy = engine::Instantiate(ItemObject.get(), RootTransForm.get(), false);
    copy->SetActive(true);
    if (auto* item = copy->GetComponent<NewTaskITem>()) item->GetItemDatas(row);
    // Kept in the order of List_OnlyTenDatas, because Claim uses this position as an index into
    // that list; the list of copies must therefore be empty when CreateItem starts.
    challengeTaskDatas.emplace_back(copy);
  }
  float itemHeight = 0;
  if (auto* rt = dynamic_cast<engine::RectTransform*>(ItemObject->transform())) itemHeight = rt->rect().height;
  const engine::Vector3 p = RootTransForm->localPosition();
  // Shifts the list by whole rows: a height of 120 and a CompletionNum of 2 give y = 240. Without
  // a RectTransform the height is 0 and so is y.
  RootTransForm->SetLocalPosition({p.x, itemHeight * float(CompletionNum), 0});
  for (size_t i = 0; i < challengeTaskDatas.size(); ++i) {
    engine::GameObject* go = challengeTaskDatas[i].get();
    NewTaskITem* item = go ? go->GetComponent<NewTaskITem>() : nullptr;
    if (!item) continue;
    if (item->TaskRewardBtn) item->TaskRewardBtn->onClick.AddListener([this] { Close(); });
    if (item->GetRewardBtn) item->GetRewardBtn->onClick.AddListener([this, i] { Claim(i); });
  }
}

void WithdrawCashView::Claim(size_t index) {
  if (index >= List_OnlyTenDatas.size()) return;
  const CashRewardData row = List_OnlyTenDatas[index];
  engine::Debug::Log("上报服务器领取任务奖励");
  UserData* user = UserData::inst();
  // Set before the popup opens, since TaskRewardView sends this stage again when it asks for the
  // doubled reward.
  user->TaskLevelNum = row.stage;
  WebDataManager::inst()->GetPassReward(user->TaskLevelNum, false);
  // ClaimedIds starts from this collection, so the row is left out of the next list.
  user->TaskCollection.push_back(row.ID);
  user->SaveUserContent1();
  DeleteAllChildren();
  UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
  UIManager::Instance()->ShowView(UIType::Game_Task_Reward_View, UIViewAniType::None, false);
}

void WithdrawCashView::DeleteAllChildren() {
  challengeTaskDatas.clear();
  if (!RootTransForm) return;
  // Backwards, because each removal moves later children down; child 0 is kept. With four
  // children, 3, 2 and 1 go.
  for (int i = RootTransForm->childCount() - 1; i >= 1; --i)
    engine::DestroyImmediate(RootTransForm->GetChild(i)->gameObject());
}

void WithdrawCashView::Close() {
  DeleteAllChildren();
  UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None);
}

void WithdrawCashView::WithDrawFunc() {
  // The player asked, whatever the answer: the step a funnel counts.
  Funnel::Reached(Funnel::WITHDRAWAL_ASKED, {{"withdrawCode", nowSelectedCode}});
  const UserData& user = *UserData::inst();
  // In coins, as the server compares: a float yuan could fall a hair short of the option.
  const double selectedCoins = std::round(double(nowSelectedNum) * screens::COINS_PER_YUAN);
  // The first test that fails picks the tip, and nothing is sent. An empty code, with no option
  // selected, gives the balance tip. Thanks to the rounding, an option of 3000 coins that came out
  // as 3000.0001 still passes with a balance of exactly 3000.
  if (nowSelectedCode.empty() || double(user.userCoinsNum) < selectedCoins) {
    ShowTip("余额不足，继续合成赚钱吧");
  } else if (user.EightiethNum < user.WithdrawMinDays) {
    ShowTip(TextFormat::Format("每日合成" + std::to_string(user.DayPasses) + "个西瓜共" +
                                   std::to_string(user.WithdrawMinDays) + "天即可提现，目前累计{0}天",
                               {user.EightiethNum}));
  } else if (user.UserLevel < user.WithdrawMinLevel) {
    ShowTip(TextFormat::Format("到达" + std::to_string(user.WithdrawMinLevel) + "级即可提现，目前为{0}级",
                               {user.UserLevel}));
  } else if (!withdrawSent_) {
    // Set before the call and cleared by OnWithdrawAnswered, so further presses in between send
    // nothing.
    withdrawSent_ = true;
    WebDataManager::inst()->GetAccountWithdrawCreate(nowSelectedCode);
  }
}

void WithdrawCashView::OnWithdrawAnswered(int code, const std::string& msg) {
  // Cleared on a refusal as well, so the player can ask again.
  withdrawSent_ = false;
  if (webRet::ok(code)) ShowTip(SENT_TIP);
  else ShowTip(msg.empty() ? std::string("提现失败，请稍后再试") : msg);
}

void WithdrawCashView::ShowTip(const std::string& text) {
  if (tipObj) tipObj->SetActive(true);
  if (tipText) tipText->SetText(text);
  StartCoroutine(CloseTipPanel());
}

engine::Routine WithdrawCashView::CloseTipPanel() {
  co_await engine::WaitForSeconds(TIP_SECONDS);
  // Tested after the wait, since the panel may be gone by then.
  if (tipObj) tipObj->SetActive(false);
}
