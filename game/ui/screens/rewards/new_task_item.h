// NewTaskITem: one merge task row of the cash withdrawal screen. The screen
// copies the row template and fills each copy with a table row; the row is
// not opened through the view manager (no view id, no table row of its own).
#pragma once
#include <cstdint>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/ui/framework/base_view.h"
#include "game/ui/screens/rewards/cash_reward_data.h"

class NewTaskITem : public BaseView {
  DROVIK_COMPONENT(NewTaskITem)

  NewTaskITem() = default;

  // Fills the row: claimable once UserData::CurLevel - 1 reaches the stage,
  // else the target and a slider of CurLevel - 1 out of the stage.
  void GetItemDatas(const CashRewardData& itemData);
  // Marks the row as the task in progress.
  void SetUnderWay(int index);
  // The row's own claim: records the row's id and stores the progress.
  void GetRewardFunc();

  engine::Ref<engine::Text> DescText;
  engine::Ref<engine::Slider> levelSlider;
  engine::Ref<engine::Button> GetRewardBtn;   // claim
  engine::Ref<engine::Button> TaskRewardBtn;  // shown while the target is not met
  engine::Ref<engine::GameObject> Received;
  engine::Ref<engine::GameObject> Normal;
  std::optional<CashRewardData> _data;        // the row shown, once filled
  engine::Ref<engine::Transform> CarryOn;     // the in-progress marker
  engine::Ref<engine::Transform> NormalBg;
  engine::Ref<engine::Text> moneyNum;
  int32_t Nowindex = 0;

  template <class V>
  void Fields(V& v) {
    v("DescText", DescText);
    v("levelSlider", levelSlider);
    v("GetRewardBtn", GetRewardBtn);
    v("TaskRewardBtn", TaskRewardBtn);
    v("Received", Received);
    v("Normal", Normal);
    v("CarryOn", CarryOn);
    v("NormalBg", NormalBg);
    v("moneyNum", moneyNum);
    v("Nowindex", Nowindex);
  }

protected:
  void OnActive() override;
  void Start() override;
};
