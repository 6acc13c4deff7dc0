// WithdrawRecordPanel: the list of the player's past withdrawals. Each
// activation asks the server for the first page again; the panel redraws
// when the facade has read the page (WebDataManager::WithdrawalsRead), while shown. Each page that arrives replaces the
// rows (the first child of the list content, the row template, stays), so a
// withdrawal paid or refused since the last opening shows its new state;
// while the page is on its way the rows of the last one stay.
#pragma once
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/server/facade_event.h"
#include "game/server/records.h"
#include "game/ui/framework/base_view.h"

class WithdrawRecordPanel : public BaseView {
  DROVIK_COMPONENT(WithdrawRecordPanel)

  WithdrawRecordPanel() = default;

  static constexpr int PAGE = 1;
  static constexpr int PAGE_SIZE = 10;

  // Draws WebDataManager::withdrawalsRecords: the empty-list text when
  // there is none, else the rows.
  void RecherUI();

  engine::Ref<engine::Button> CloseBtn;
  engine::Ref<engine::GameObject> ItemObject;    // the row template
  engine::Ref<engine::Transform> RootTransForm;  // the list content
  engine::Ref<engine::Text> Tipstext;

  template <class V>
  void Fields(V& v) {
    v("CloseBtn", CloseBtn);
    v("ItemObject", ItemObject);
    v("RootTransForm", RootTransForm);
    v("Tipstext", Tipstext);
  }

protected:
  void Start() override;
  void OnActive() override;
  void OnInactive() override { withdrawals_.Reset(); }

private:
  Subscription withdrawals_;  // on the facade's WithdrawalsRead while the panel is shown
};

// WothDorwRecordItem: one row of the withdrawal history.
class WothDorwRecordItem : public engine::Component {
  DROVIK_COMPONENT(WothDorwRecordItem)

  WothDorwRecordItem() = default;

  void ItemDataFunc(const Record& record);

  engine::Ref<engine::Text> bizDate, cashAmount, transferStatusDesc, remark, dateTimes;

  template <class V>
  void Fields(V& v) {
    v("bizDate", bizDate);
    v("cashAmount", cashAmount);
    v("transferStatusDesc", transferStatusDesc);
    v("remark", remark);
    v("dateTimes", dateTimes);
  }
};
