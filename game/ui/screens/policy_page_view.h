// PolicyPageView: the user agreement or the privacy policy read inside the
// game, from the pages packed with it (assets/res/pages), for a desktop
// where no browser can be started. PolicyPages::Open tries the browser first.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "game/ui/framework/base_view.h"

enum class PolicyPage { Terms, Privacy };

class PolicyPageView : public BaseView {
  DROVIK_COMPONENT(PolicyPageView)

  PolicyPageView() = default;

  // Shows the packed page (its title above, its text scrolled to the top).
  void Show(PolicyPage page);
  void CloseView();

  engine::Ref<engine::Button> closeBtn;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> pageText;
  engine::Ref<engine::ScrollRect> scrollRect;

  template <class V>
  void Fields(V& v) {
    v("closeBtn", closeBtn);
    v("titleText", titleText);
    v("pageText", pageText);
    v("scrollRect", scrollRect);
  }

protected:
  void OnEnter() override;
};

namespace PolicyPages {

// The packed page's resource path ("res/pages/terms.html").
std::string PackedPage(PolicyPage page);
// The readable text of a packed HTML page: headings and paragraphs as lines
// with a blank line between paragraphs, entities decoded, everything else
// (the head, styles, tags) left out. `title` gets the first heading.
std::string PageText(const std::string& html, std::string* title = nullptr);
// Opens the page the way the player can read it: in the system browser at
// its configured address ("pages.terms" / "pages.privacy"), or in the game's
// own panel when the browser cannot be started or the setting
// "pages.inGame" is true. Returns the panel when it was used.
PolicyPageView* Open(PolicyPage page);

}  // namespace PolicyPages
