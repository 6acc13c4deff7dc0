// LogDisplay: a small debugging view. While enabled it collects the
// application's error lines ("<message>\n" each) in its text widget; other
// log levels are ignored. Its object is kept across scene loads.
#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"  // scroll_rect.h needs it first
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

class LogDisplay : public engine::Component {
  DROVIK_COMPONENT(LogDisplay)

public:
  engine::Ref<engine::Text> logText;
  engine::Ref<engine::ScrollRect> scrollRect;  // around the text; set in the scene, never moved here

  template <class V>
  void Fields(V& v) {
    v("logText", logText);
    v("scrollRect", scrollRect);
  }

  ~LogDisplay() override;

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  int listener_ = 0;
};
