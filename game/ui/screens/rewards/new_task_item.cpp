#include "game/ui/screens/rewards/new_task_item.h"

#include "game/server/user_data.h"
#include "game/ui/screens/screen_text.h"
#include "game/util/text_format.h"

namespace {

// A GameObject is switched directly, a component through the object it sits on; an unset reference
// is skipped.
template <class T>
void Show(const engine::Ref<T>& part, bool on) {
  if (!part) return;
  if constexpr (std::is_same_v<T, engine::GameObject>) {
    part->SetActive(on);
  } else {
    part->gameObject()->SetActive(on);
  }
}

}  // namespace

void NewTaskITem::Start() {
  engine::Ref<NewTaskITem> self(this);
  // Added after the screen's own handlers; a row the screen's claim has
  // already destroyed does not record itself again.
  if (GetRewardBtn) GetRewardBtn->onClick.AddListener([self] {
    if (NewTaskITem* row = self.get()) row->GetRewardFunc();
  });
  if (TaskRewardBtn) TaskRewardBtn->onClick.AddListener([] {});
}

void NewTaskITem::OnActive() {
  if (_data) GetItemDatas(*_data);
}

void NewTaskITem::GetRewardFunc() {
  if (!_data) return;
  UserData::inst()->TaskCollection.push_back(_data->ID);
  UserData::inst()->SaveUserContent1();
}

void NewTaskITem::GetItemDatas(const CashRewardData& itemData) {
  _data = itemData;
  const int32_t curLevel = UserData::inst()->CurLevel;
  const bool reached = itemData.stage - curLevel + 1 <= 0;
  if (reached) {
    Show(GetRewardBtn, true);
    Show(TaskRewardBtn, false);
    Show(CarryOn, false);
    Show(NormalBg, true);
    if (DescText) DescText->SetText("可领取");
  } else {
    Show(GetRewardBtn, false);
    Show(TaskRewardBtn, true);
    Show(Received, false);
    Show(Normal, true);
    if (DescText) DescText->SetText(TextFormat::Format("再合<color=#E54B22>{0}</color>个", {itemData.stage}));
    Show(CarryOn, false);
    Show(NormalBg, true);
  }
  // What the claim pays, as the server prices it now (the table's own reward is not what is
  // paid); no amount until the server has said.
  if (moneyNum) {
    const auto& quote = UserData::inst()->PassRewards;
    const std::optional<int32_t> coins = quote ? QuotedPassReward(*quote, itemData.stage) : std::nullopt;
    moneyNum->SetText(coins ? screens::ExactYuan(*coins) + "元" : "");
  }
  if (levelSlider) {
    levelSlider->SetMaxValue(float(itemData.stage));
    levelSlider->SetValue(float(curLevel - 1));
  }
}

// Call this after GetItemDatas, which hides CarryOn and shows NormalBg in both of its branches and
// so undoes the mark.
void NewTaskITem::SetUnderWay(int index) {
  Nowindex = index;
  Show(CarryOn, true);
  Show(NormalBg, false);
}
