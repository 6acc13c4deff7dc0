// The policy pages read inside the game: the packed pages' text, and the
// panel shown when no browser can be started (or when the game is set to
// show its own), from the settings screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/resources.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "game/ui/screens/policy_page_view.h"
#include "game/ui/screens/rewards/user_view.h"
#include "tests/game/ui/rewards/rewards_fixture.h"

namespace {

TEST(PolicyPageText, HeadingsAndParagraphsWithoutMarkup) {
  const std::string html =
      "<!DOCTYPE html><html><head><title>T</title><style>body { color: red; }</style></head>\n"
      "<body>\n<h1>Drovik 用户协议</h1>\n<p>第一段，\n  接着写。</p>\n<h2>一、账号</h2><p>A &amp; B &lt;C&gt;</p>"
      "<ul><li>一</li><li>二</li></ul></body></html>";
  std::string title;
  // The line break and indent inside the first paragraph shrink to one space. Headings and
  // paragraphs are parted by a blank line, list items by a single line break. The escaped
  // "&lt;C&gt;" must come out as "<C>" and not be dropped as a tag.
  EXPECT_EQ(PolicyPages::PageText(html, &title), "第一段， 接着写。\n\n一、账号\n\nA & B <C>\n\n一\n二");
  // The title comes from the h1, not from the head's title "T", and the h1 is left out of the
  // returned text.
  EXPECT_EQ(title, "Drovik 用户协议");
  // A cut-off tag drops the rest; text without tags stays as it is.
  EXPECT_EQ(PolicyPages::PageText("<p>完整</p><p>半个<b", nullptr), "完整\n\n半个");
  EXPECT_EQ(PolicyPages::PageText("just text", nullptr), "just text");
}

TEST(PolicyPageText, BothPackedPagesReadAsText) {
  for (PolicyPage page : {PolicyPage::Terms, PolicyPage::Privacy}) {
    auto packed = engine::Resources::LoadText(PolicyPages::PackedPage(page));
    ASSERT_TRUE(packed) << PolicyPages::PackedPage(page);
    std::string title;
    const std::string text = PolicyPages::PageText(packed->text, &title);
    EXPECT_NE(title.find(page == PolicyPage::Terms ? "用户协议" : "隐私政策"), std::string::npos) << title;
    // size() counts bytes: in UTF-8 a Chinese character takes three, so 200 bytes is about 67 of
    // them.
    EXPECT_GT(text.size(), 200u);
    // The brace and "font-family" would show that style rules leaked into the text, "&amp;" that
    // an entity was left undecoded.
    for (const char* markup : {"<", ">", "{", "font-family", "&amp;"}) EXPECT_EQ(text.find(markup), std::string::npos) << markup;
  }
}

class PolicyPageTest : public RewardsTest {
protected:
  // The opener and the setting outlive a single test, so both are put back here for the tests
  // after this one.
  void TearDown() override {
    engine::Application::SetUrlOpener(previous_);
    engine::Settings::Set("pages.inGame", false);
    RewardsTest::TearDown();
  }
  void OpenerWorks(bool works) {
    previous_ = engine::Application::SetUrlOpener([works](const std::string&) { return works; });
  }
  engine::Application::UrlOpener previous_;
};

TEST_F(PolicyPageTest, TheSettingsLinksOpenThePanelWhenNoBrowserCan) {
  UserView* user = Open<UserView>(UIType::Game_User_View);
  ASSERT_NE(user, nullptr);
  OpenerWorks(true);
  user->userAgreementBtn->Press();
  EXPECT_EQ(OpenView<PolicyPageView>(UIType::Game_Policy_Page_View), nullptr) << "the browser took it";

  engine::Application::SetUrlOpener(previous_);
  OpenerWorks(false);
  user->privacyPolicyBtn->Press();
  PolicyPageView* page = OpenView<PolicyPageView>(UIType::Game_Policy_Page_View);
  ASSERT_NE(page, nullptr) << "no browser: the game shows the page itself";
  EXPECT_NE(page->titleText->text().find("隐私政策"), std::string::npos);
  EXPECT_GT(page->pageText->text().size(), 200u);
  EXPECT_EQ(page->pageText->text().find('<'), std::string::npos);
  EXPECT_EQ(UIManager::Instance()->GetTopView(), page) << "over the settings screen";
  page->closeBtn->Press();
  EXPECT_EQ(OpenView<PolicyPageView>(UIType::Game_Policy_Page_View), nullptr);
  EXPECT_NE(OpenView<UserView>(UIType::Game_User_View), nullptr) << "the settings screen is still there";

  // Set to show its own pages, the game does so even with a browser.
  engine::Application::SetUrlOpener(previous_);
  // With a working opener, only the setting can be the reason the panel appears.
  OpenerWorks(true);
  engine::Settings::Set("pages.inGame", true);
  // Emptied so that the last check covers this press alone and not the earlier ones.
  engine::Application::ClearOpenedUrls();
  user->userAgreementBtn->Press();
  page = OpenView<PolicyPageView>(UIType::Game_Policy_Page_View);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->titleText->text().find("用户协议"), std::string::npos);
  EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

}  // namespace
