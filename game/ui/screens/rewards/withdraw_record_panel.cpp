#include "game/ui/screens/rewards/withdraw_record_panel.h"

#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/screen_text.h"
#include "game/util/text_format.h"

void WithdrawRecordPanel::Start() {
  if (CloseBtn)
    CloseBtn->onClick.AddListener([this] { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); });
}

void WithdrawRecordPanel::OnActive() {
  WebDataManager* facade = WebDataManager::inst();
  withdrawals_ = facade->WithdrawalsRead.Subscribe([this] { RecherUI(); });
  facade->GetWithdrawalsRecord(PAGE, PAGE_SIZE);
  RecherUI();
}

void WithdrawRecordPanel::RecherUI() {
  const auto& page = WebDataManager::inst()->withdrawalsRecords;
  // A page that has come replaces the rows: a withdrawal the operator has paid or refused since
  // the last opening shows its new state (a row is never left showing an old one).
  if (page && RootTransForm)
    for (int i = RootTransForm->childCount() - 1; i >= 1; --i)
      engine::DestroyImmediate(RootTransForm->GetChild(i)->gameObject());
  if (!page || page->records.empty()) {
    if (Tipstext) Tipstext->SetText("暂无提现记录");
    return;
  }
  if (Tipstext) Tipstext->SetText("");
  if (!RootTransForm || !ItemObject) return;
  const std::vector<Record> records = page->records;  // a row's set-up may not change the list under us
  for (const Record& record : records) {
    engine::GameObject* copy = engine::Instantiate(ItemObject.get(), RootTransForm.get(), false);
    copy->SetActive(true);
    if (auto* item = copy->GetComponent<WothDorwRecordItem>()) item->ItemDataFunc(record);
  }
}

void WothDorwRecordItem::ItemDataFunc(const Record& record) {
  if (bizDate) bizDate->SetText("提现时间：" + record.bizDate);
  if (cashAmount) cashAmount->SetText(TextFormat::Format("红包提现：{0}元", {screens::General(record.cashAmount)}));
  if (transferStatusDesc) transferStatusDesc->SetText(record.transferStatusDesc);
}
