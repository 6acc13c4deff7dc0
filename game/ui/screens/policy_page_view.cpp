/*
 * Brings a policy page to the player, in the browser or in a panel of the game. Open chooses
 * between them; for the panel it shows the view and calls Show, which loads the packed HTML and
 * has PageText turn it into plain text and a title. PageText is a single pass over the tags, with
 * LowerTag naming each tag, AppendDecoded copying the text between them and EndBlock setting the
 * line breaks.
 */
#include "game/ui/screens/policy_page_view.h"

#include <cctype>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "game/resources/global_data.h"
#include "game/ui/framework/ui_manager.h"

void PolicyPageView::OnEnter() {
  if (closeBtn) closeBtn->onClick.AddListener([this] { CloseView(); });
}

void PolicyPageView::CloseView() { UIManager::Instance()->CloseView(GetViewID(), UIViewAniType::None); }

void PolicyPageView::Show(PolicyPage page) {
  std::string title;
  std::string text;
  if (auto packed = engine::Resources::LoadText(PolicyPages::PackedPage(page))) text = PolicyPages::PageText(packed->text, &title);
  // Reached when the page could not be loaded or has no text in a first h1; the panel then still
  // has a title.
  if (title.empty()) title = page == PolicyPage::Terms ? "用户协议" : "隐私政策";
  if (titleText) titleText->SetText(title);
  if (pageText) pageText->SetText(text);
  if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1.f);
}

namespace PolicyPages {

std::string PackedPage(PolicyPage page) {
  return page == PolicyPage::Terms ? "res/pages/terms.html" : "res/pages/privacy.html";
}

namespace {

// Reads only the name and stops at the first other character, so attributes are dropped: "P
// class=x" gives "p", and "br /" gives "br". A comment or doctype starts with "!" and gives an
// empty name, which matches no tag.
std::string LowerTag(const std::string& html, size_t start, size_t end) {
  std::string tag;
  for (size_t i = start; i < end && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '/'); ++i)
    tag += char(std::tolower(static_cast<unsigned char>(html[i])));
  return tag;
}

void AppendDecoded(std::string& out, const std::string& html, size_t start, size_t end) {
  static const std::pair<const char*, const char*> ENTITIES[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  for (size_t i = start; i < end;) {
    const char c = html[i];
    if (c == '&') {
      bool matched = false;
      for (auto [name, value] : ENTITIES) {
        const size_t n = std::char_traits<char>::length(name);
        if (html.compare(i, n, name) == 0 && i + n <= end) {
          out += value;
          i += n;
          matched = true;
          break;
        }
      }
      // An entity outside the table falls through and is copied as written, starting with its "&".
      if (matched) continue;
    }
    // Line breaks and runs of blanks in the source are one space.
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      // The test looks at the text built so far, not at the source, so blanks on both sides of a
      // tag also become one, and blanks at the start of a line vanish.
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
}

// Ends the line (or, with `blankLine`, the paragraph) written so far; an
// end already there is kept, never made smaller.
void EndBlock(std::string& out, bool blankLine) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Nothing is written before the first text, so the page does not open with blank lines.
  if (out.empty()) return;
  if (out.back() != '\n') out += '\n';
  // "ab" becomes "ab" plus two line ends, and a second call adds nothing. A closing p followed by
  // an opening one therefore leaves a single blank line.
  if (blankLine && (out.size() < 2 || out[out.size() - 2] != '\n')) out += '\n';
}

}  // namespace

std::string PageText(const std::string& html, std::string* title) {
  std::string out;
  std::string heading;
  bool skipping = false;   // inside <head>, <style> or <script>
  bool inHeading = false;  // inside the first <h1>
  bool seenHeading = false;
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    const size_t textEnd = lt == std::string::npos ? html.size() : lt;
    if (!skipping) {
      if (inHeading) AppendDecoded(heading, html, i, textEnd);
      else AppendDecoded(out, html, i, textEnd);
    }
    if (lt == std::string::npos) break;
    const size_t gt = html.find('>', lt);
    if (gt == std::string::npos) break;  // a cut-off tag: the rest is dropped
    const std::string tag = LowerTag(html, lt + 1, gt);
    i = gt + 1;
    if (tag == "head" || tag == "style" || tag == "script") skipping = true;
    else if (tag == "/head" || tag == "/style" || tag == "/script") skipping = false;
    else if (skipping) continue;
    else if (tag == "h1" && !seenHeading) inHeading = true;
    else if (tag == "/h1" && inHeading) {
      // From here on a later h1 falls through to the block tags below and stays in the text as a
      // paragraph.
      inHeading = false;
      seenHeading = true;
    } else if (tag == "p" || tag == "/p" || tag == "h1" || tag == "/h1" || tag == "h2" || tag == "/h2" ||
               tag == "h3" || tag == "/h3" || tag == "ul" || tag == "/ul" || tag == "ol" || tag == "/ol") {
      EndBlock(out, true);
    } else if (tag == "br" || tag == "br/" || tag == "li" || tag == "/li" || tag == "div" || tag == "/div") {
      EndBlock(out, false);
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  if (title) *title = heading;
  return out;
}

PolicyPageView* Open(PolicyPage page) {
  const std::string url = page == PolicyPage::Terms ? globalData::Termurl() : globalData::Policyurl();
  // With "pages.inGame" true the browser is not tried at all. A null result can mean that the
  // browser took the page or that the panel could not be shown.
  if (!engine::Settings::GetBool("pages.inGame", false) && engine::Application::OpenURL(url)) return nullptr;
  engine::Debug::Log("APP: the page opens in the game's own panel: " + PackedPage(page));
  auto* view = UIManager::Instance()->ShowView<PolicyPageView>(UIType::Game_Policy_Page_View);
  if (view) view->Show(page);
  return view;
}

}  // namespace PolicyPages
