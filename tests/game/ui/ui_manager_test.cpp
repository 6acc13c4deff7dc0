// The view manager's rules: opening, layering, caching, closing, the top view
// and the UI camera's depth, against small test templates.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/ui/framework/ui_manager.h"
#include "tests/game/ui/view_test_support.h"

namespace {

using engine::LogType;
using testsupport::LogRecorder;

// One step of a scenario. Ids refer to the ids the manager handed out.
struct Op {
  // The kinds come in pairs that differ in one argument of the manager's call: ShowReapt allows a
  // second view of the type, CloseIdMove closes with the move animation, and CloseTypeAll closes
  // each view of the type instead of one.
  enum Kind { Show, ShowReapt, CloseId, CloseIdMove, CloseType, CloseTypeAll } kind;
  int value;  // a UIType value, or a view id
};

// A list of steps and the full state expected after the last of them. Nothing is checked between
// steps, so a rule about an intermediate state needs a scenario of its own that ends there.
struct Scenario {
  std::string name;
  std::vector<Op> ops;
  // A view that is opened again counts under its new id, and its old id no longer appears.
  std::vector<std::pair<UIType, int64_t>> open;  // open views, oldest first
  float depth;                                   // the UI camera's depth afterwards
  // The value is -1 when no view has become the top one. Closing does not take it back, so it can
  // name a view that is already closed.
  int64_t topId;                                 // _curTopViewID
  // The last id handed out, 0 before the first. Ids are not returned on closing, so this can be
  // larger than the number of open views.
  int64_t lastId;                                // _instanceViewID
  std::string logLine = "";                      // an error line that must appear
  // The exact number, with 0 as the default, so a scenario that logs an unexpected error fails.
  int errors = 0;                                // error lines in all
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Reduces the manager's list to pairs of type and id in list order. Entries whose view has been
// destroyed are skipped.
std::vector<std::pair<UIType, int64_t>> OpenViews(const UIManager& m) {
  std::vector<std::pair<UIType, int64_t>> out;
  for (auto& v : m._currentViewList)
    if (v) out.emplace_back(v->GetUIType(), v->GetViewID());
  return out;
}

// Kept as plain numbers because a step's value holds either a type or a view id. The layer noted
// beside each comes from the test's view table and decides what the scenarios expect.
constexpr int MAIN = int(UIType::Game_Main_View);          // Fixed
constexpr int OVER = int(UIType::Game_Over_View);          // Window
constexpr int USER = int(UIType::Game_User_View);          // Window
constexpr int CASH = int(UIType::Game_Cash_View);          // Tips
// This type has a row in the table, but with a layer number that the manager does not accept.
constexpr int BADLAYER = int(UIType::Game_Task_Reward_View);
// This type has no row in the table, so opening it must fail before anything is created.
constexpr int NOROW = int(UIType::Game_Withdraw_Record_View);

// The list is built on the first call and then kept, so the reference handed to ValuesIn stays
// valid.
const std::vector<Scenario>& Scenarios() {
  using UT = UIType;
  // Ids follow the openings: showing OVER, OVER, USER gives 1, 2, 3, and OVER ends with 2. Opening
  // a window or a tip sets the camera depth to 2, and opening the fixed view sets it to 0. Closing
  // by id also sets it to 0, even when a tip is still open or the id was not found, while closing
  // by type leaves it alone. A missing row uses no id; a bad layer uses one and changes the depth,
  // yet the view is not listed as open.
  static const std::vector<Scenario> s = {
      {"FixedOpenParksEveryLayer",
       {{Op::Show, OVER}, {Op::Show, CASH}, {Op::Show, USER}, {Op::Show, MAIN}},
       {{UT::Game_Main_View, 4}},
       0, 4, 4},
      {"IdsGrowByOneIncludingReopenings",
       {{Op::Show, OVER}, {Op::Show, OVER}, {Op::Show, USER}},
       {{UT::Game_Over_View, 2}, {UT::Game_User_View, 3}},
       2, 3, 3},
      {"ReaptKeepsBothAndCloseByTypeTakesTheLater",
       {{Op::ShowReapt, OVER}, {Op::ShowReapt, OVER}, {Op::CloseType, OVER}},
       {{UT::Game_Over_View, 1}},
       2, 2, 2},
      {"CloseAllOfOneType",
       {{Op::ShowReapt, OVER}, {Op::ShowReapt, OVER}, {Op::Show, USER}, {Op::CloseTypeAll, OVER}},
       {{UT::Game_User_View, 3}},
       2, 3, 3},
      {"ClosingTheLastWindowByIdResetsDepth",
       {{Op::Show, MAIN}, {Op::Show, CASH}, {Op::Show, OVER}, {Op::CloseId, 3}},
       {{UT::Game_Main_View, 1}, {UT::Game_Cash_View, 2}},
       0, 3, 3},
      {"AnIdNotOpenOnlyResetsDepth",
       {{Op::Show, OVER}, {Op::CloseId, 99}},
       {{UT::Game_Over_View, 1}},
       0, 1, 1},
      {"TipsAreNeverTheTopView",
       {{Op::Show, MAIN}, {Op::Show, OVER}, {Op::Show, CASH}},
       {{UT::Game_Main_View, 1}, {UT::Game_Over_View, 2}, {UT::Game_Cash_View, 3}},
       2, 2, 3},
      {"FixedIsTopWhenNoWindowIsOpen",
       {{Op::Show, MAIN}, {Op::Show, CASH}},
       {{UT::Game_Main_View, 1}, {UT::Game_Cash_View, 2}},
       2, 1, 2},
      {"CloseMoveTakesItOutOfTheBookkeeping",
       {{Op::Show, OVER}, {Op::CloseIdMove, 1}},
       {},
       0, 1, 1},
      {"MissingRowGivesTheErrorAndNothingElse",
       {{Op::Show, NOROW}},
       {},
       0, -1, 0,
       "请在UIType=Game_Withdraw_Record_View,是否在UIConfig.json中配置！", 1},
      {"BadLayerIsMadeButNeverRegistered",
       {{Op::Show, BADLAYER}},
       {},
       2, -1, 1,
       "请检查UILayer的值是否正确!", 2},
  };
  return s;
}

class UIManagerScenarioTest : public ViewDataTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(UIManagerScenarioTest, EndsInTheExpectedState) {
  const Scenario& sc = GetParam();
  UIManager* m = UIManager::Instance();
  ASSERT_NE(m->_uiCamera, nullptr);
  // Created after the manager has started, so lines logged while it was being built do not count
  // towards the expected errors.
  LogRecorder log;
  for (const Op& op : sc.ops) {
    switch (op.kind) {
      case Op::Show: m->ShowView(UIType(op.value), UIViewAniType::None, false); break;
      case Op::ShowReapt: m->ShowView(UIType(op.value), UIViewAniType::None, true); break;
      case Op::CloseId: m->CloseView(int64_t(op.value), UIViewAniType::None); break;
      case Op::CloseIdMove: m->CloseView(int64_t(op.value), UIViewAniType::CloseMove); break;
      case Op::CloseType: m->CloseView(UIType(op.value), false, UIViewAniType::None); break;
      case Op::CloseTypeAll: m->CloseView(UIType(op.value), true, UIViewAniType::None); break;
    }
  }
  // Pairs are compared in order, so the test fails if the right views are open but in the wrong
  // sequence.
  EXPECT_EQ(OpenViews(*m), sc.open);
  EXPECT_EQ(m->_uiCamera->depth, sc.depth);
  EXPECT_EQ(m->_curTopViewID, sc.topId);
  EXPECT_EQ(m->_instanceViewID, sc.lastId);
  if (!sc.logLine.empty()) {
    EXPECT_TRUE(log.Contains(sc.logLine));
  }
  // Checked apart from the message above, since BadLayerIsMadeButNeverRegistered expects two error
  // lines but names only one.
  EXPECT_EQ(log.Count(LogType::Error), sc.errors);
  // Every layer list holds exactly the open views of its layer.
  size_t inLayers = 0;
  for (auto& [layer, list] : m->_dicOpenView) {
    for (auto& v : list) EXPECT_EQ(v->GetUILayer(), layer);
    inLayers += list.size();
  }
  // Together with the layer check in the loop, equal totals catch a closed view left behind in a
  // layer list and an open one missing from it.
  EXPECT_EQ(inLayers, sc.open.size());
}

INSTANTIATE_TEST_SUITE_P(Rules, UIManagerScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return info.param.name; });

class UIManagerTest : public ViewDataTest {};

// Reopening a view that is still open acts like closing and opening it: one more OnInactive, one
// more OnActive and a new id, but no second enter, because the object is the same.
TEST_F(UIManagerTest, ReopeningAnOpenTypeGivesTheSameObjectUnderANewId) {
  UIManager* m = UIManager::Instance();
  auto* first = m->ShowView<ProbeView>(UIType::Game_Over_View);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->idAtEnter, 0) << "a template saved active wakes before the id is set";
  EXPECT_EQ(first->GetViewID(), 1);
  // The first opening has already run these hooks, so the counts are remembered and only the
  // differences are checked.
  int actives = first->actives, inactives = first->inactives;

  auto* again = m->ShowView<ProbeView>(UIType::Game_Over_View);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->GetViewID(), 2);
  EXPECT_EQ(again->enters, 1);
  EXPECT_EQ(again->inactives - inactives, 1);
  EXPECT_EQ(again->actives - actives, 1);
  EXPECT_EQ(again->idAtLastActive, 2) << "a reopening runs OnActive after the new id is set";
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), first);
}

TEST_F(UIManagerTest, RepeatedOpensAreSeparateViewsAndTheLaterIsFoundAndClosed) {
  UIManager* m = UIManager::Instance();
  // The last argument allows another view of an open type. Without it the second call would hand
  // back the first object under a new id.
  auto* a = m->ShowView<ProbeView>(UIType::Game_Over_View, UIViewAniType::None, true);
  auto* b = m->ShowView<ProbeView>(UIType::Game_Over_View, UIViewAniType::None, true);
  ASSERT_NE(a, b);
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), b);
  // With false, closing by type takes a single view, the one opened last. The earlier one has to
  // stay shown and becomes the one that GetView finds.
  m->CloseView(UIType::Game_Over_View, false, UIViewAniType::None);
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_EQ(b->transform()->parent(), nullptr);
  EXPECT_TRUE(a->gameObject()->activeInHierarchy());
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), a);
}

TEST_F(UIManagerTest, AClosedViewIsParkedWhereItStoodAndReattachedOnTop) {
  UIManager* m = UIManager::Instance();
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  engine::Transform* window = m->GetChildLayer(UILayer::Window);
  ASSERT_EQ(over->transform()->parent(), window);
  // This is the world position. It is taken before the close, because parking detaches the view
  // from its layer and the place must not shift when the parent goes.
  engine::Vector3 where = over->transform()->position();
  EXPECT_EQ(where, engine::Vector3(0, -30, 0)) << "the template's local placement is kept";

  m->CloseView(over->GetViewID(), UIViewAniType::None);
  EXPECT_EQ(over->transform()->parent(), nullptr);
  EXPECT_FALSE(over->gameObject()->activeSelf());
  EXPECT_EQ(over->transform()->position(), where);
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), nullptr);

  // Another window is opened in between, so that being the last child afterwards can only come
  // from the view being attached anew, and not from having kept its old slot.
  auto* user = m->ShowView<ProbeView>(UIType::Game_User_View);
  auto* back = m->ShowView<ProbeView>(UIType::Game_Over_View);
  EXPECT_EQ(back, over);
  EXPECT_EQ(back->transform()->parent(), window);
  EXPECT_EQ(window->GetChild(window->childCount() - 1), back->transform()) << "drawn above the views before it";
  // The local placement is the same as before the round trip, so the offset of 30 is neither lost
  // nor applied twice.
  EXPECT_EQ(back->transform()->localPosition(), engine::Vector3(0, -30, 0));
  EXPECT_EQ(m->GetTopView(), back);
  EXPECT_NE(user, back);
}

TEST_F(UIManagerTest, CloseMoveLeavesTheViewVisibleButParked) {
  UIManager* m = UIManager::Instance();
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  int inactives = over->inactives;
  // This way of closing only takes the view off the manager's lists. It stays active under its
  // layer and its OnInactive does not run, unlike a close with None, which hides and detaches it.
  m->CloseView(over->GetViewID(), UIViewAniType::CloseMove);
  EXPECT_TRUE(over->gameObject()->activeInHierarchy());
  EXPECT_EQ(over->transform()->parent(), m->GetChildLayer(UILayer::Window));
  EXPECT_EQ(over->inactives, inactives);
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), nullptr);
  // Although the view was left visible, it already counts as parked, so the next open takes the
  // same object instead of loading a new one.
  EXPECT_EQ(m->ShowView<ProbeView>(UIType::Game_Over_View), over) << "handed out again from the cache";
}

TEST_F(UIManagerTest, AParkedViewDestroyedFromOutsideIsReplacedAtTheNextOpen) {
  UIManager* m = UIManager::Instance();
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  // Kept as a number because the object is about to be destroyed. Comparing pointers would prove
  // little, as a new object may be given the same address.
  int oldId = over->GetInstanceID();
  m->CloseView(over->GetViewID(), UIViewAniType::None);
  // The counter is static and so can still be read after the view is gone. It is compared as a
  // difference, since earlier views may have raised it.
  int exits = ProbeView::exits;
  engine::DestroyImmediate(over->gameObject());
  EXPECT_EQ(ProbeView::exits, exits + 1);

  auto* fresh = m->ShowView<ProbeView>(UIType::Game_Over_View);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetInstanceID(), oldId);
  EXPECT_EQ(fresh->enters, 1);
  // The id sequence goes on across the loss: the destroyed view had 1 and its replacement gets 2.
  EXPECT_EQ(fresh->GetViewID(), 2);
  EXPECT_TRUE(m->_dicCacheView[UIType::Game_Over_View].empty()) << "the dead entry is dropped";
}

TEST_F(UIManagerTest, AnOpenViewDestroyedFromOutsideIsForgotten) {
  UIManager* m = UIManager::Instance();
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  engine::DestroyImmediate(over->gameObject());
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Over_View), nullptr);
  EXPECT_EQ(m->GetTopView(), nullptr);
  // Closing a type whose only view has been destroyed must pass quietly. The open after it shows
  // that no dead entry stands in the way.
  m->CloseView(UIType::Game_Over_View, true, UIViewAniType::None);
  EXPECT_NE(m->ShowView<ProbeView>(UIType::Game_Over_View), nullptr);
}

TEST_F(UIManagerTest, TheWrongScreenClassIsAProgrammingError) {
  UIManager* m = UIManager::Instance();
  // The class is checked after the view has been opened, so the exception leaves the view open.
  // The calls below rely on that: they find it without opening it again.
  EXPECT_THROW(m->ShowView<ProbeView>(UIType::Game_Withdraw_Red_Envelope), ViewCastError);
  EXPECT_THROW(m->GetView<ProbeView>(UIType::Game_Withdraw_Red_Envelope), ViewCastError);
  EXPECT_NE(m->GetView<OtherProbeView>(UIType::Game_Withdraw_Red_Envelope), nullptr);
  // Asking for the base class fits each screen and therefore does not throw.
  EXPECT_NE(m->GetView<BaseView>(UIType::Game_Withdraw_Red_Envelope), nullptr);
}

TEST_F(UIManagerTest, BrokenTemplatesFailTheOpenAndLeaveNothingBehind) {
  UIManager* m = UIManager::Instance();
  LogRecorder log;
  // A template that fails while being built must not leave a half-made object under its layer, so
  // the layer's children are counted right after the throw.
  EXPECT_THROW(m->ShowView(UIType::Game_Newbie_Guide_View, UIViewAniType::None, false), std::runtime_error);
  EXPECT_EQ(m->GetChildLayer(UILayer::Window)->childCount(), 0);
  EXPECT_THROW(m->ShowView(UIType::Game_Red_Envelope_View, UIViewAniType::None, false), std::runtime_error);
  EXPECT_TRUE(m->_currentViewList.empty());
  // Neither failed open used up an id. This differs from a bad layer, where the view is made first
  // and does take one.
  EXPECT_EQ(m->_instanceViewID, 0);
}

TEST_F(UIManagerTest, TheManagerAndItsViewsOutliveASceneLoad) {
  // The scene is registered by the test itself and loaded by its name, so the test does not depend
  // on the game's own scenes.
  engine::SceneManager::RegisterScene(90, "ViewsEmpty", "Scenes/Empty");
  UIManager* m = UIManager::Instance();
  auto* main = m->ShowView<ProbeView>(UIType::Game_Main_View);
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  // One view is left open and one is parked, as the two are kept in different places and both have
  // to outlive the load.
  m->CloseView(over->GetViewID(), UIViewAniType::None);
  ASSERT_TRUE(engine::SceneManager::LoadScene("ViewsEmpty"));
  Frames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "ViewsEmpty");
  EXPECT_EQ(UIManager::Instance(), m);
  EXPECT_EQ(m->GetView<ProbeView>(UIType::Game_Main_View), main);
  EXPECT_EQ(m->ShowView<ProbeView>(UIType::Game_Over_View), over) << "a parked view survives too";
}

TEST_F(UIManagerTest, AnEngineResetStartsAFreshManager) {
  UIManager* m = UIManager::Instance();
  m->ShowView(UIType::Game_Over_View, UIViewAniType::None, false);
  // Everything made before this line is destroyed, so m must not be used any more. The fresh
  // manager starts its ids from 1 again.
  engine::Engine::Reset();
  UIManager* fresh = UIManager::Instance();
  EXPECT_EQ(fresh->_instanceViewID, 0);
  EXPECT_TRUE(fresh->_currentViewList.empty());
  EXPECT_EQ(fresh->ShowView<ProbeView>(UIType::Game_Over_View)->GetViewID(), 1);
}

// The registry of screens by type. At each step it gives what a walk over
// the scene finds (the first shown component of the class): a screen is
// found while shown, kept but not shown while parked, found again when
// reopened and forgotten when destroyed; a screen in a scene of its own,
// outside the manager's layers (as the login panel is), is found too; another
// screen class is never taken for this one; and asking builds no UI root.
template <class T>
T* Scanned() {
  // Searches the scene without using the registry, which makes it an independent answer to compare
  // with. A view that is active itself but sits under a hidden parent does not count as shown.
  for (T* v : engine::FindObjectsOfType<T>())
    if (v->gameObject()->activeInHierarchy()) return v;
  return nullptr;
}

TEST_F(UIManagerTest, TheRegistryFindsEachScreenByItsTypeFromWakingToDestruction) {
  EXPECT_EQ(UIManager::RegisteredViewCount(), 0u);
  // Compares both screen classes at each step, so a change to one that disturbs the other is
  // noticed. The label tells which step failed.
  auto same = [](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(UIManager::ShownView<ProbeView>(), Scanned<ProbeView>());
    EXPECT_EQ(UIManager::ShownView<OtherProbeView>(), Scanned<OtherProbeView>());
  };
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), nullptr);
  // The search includes inactive objects, so a manager that was built but hidden would be found as
  // well.
  EXPECT_EQ(engine::FindObjectOfType<UIManager>(true), nullptr) << "asking built the manager";

  // This screen is added to a plain object, so the manager has never opened it. It must register
  // itself on waking.
  engine::GameObject* own = engine::GameObject::Create("OwnScene");
  auto* loose = own->AddComponent<OtherProbeView>();
  EXPECT_EQ(UIManager::ShownView<OtherProbeView>(), loose);
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), nullptr) << "another screen class";
  same("a screen in a scene of its own");
  own->SetActive(false);
  EXPECT_EQ(UIManager::ShownView<OtherProbeView>(), nullptr);
  same("that screen hidden");

  UIManager* m = UIManager::Instance();
  auto* over = m->ShowView<ProbeView>(UIType::Game_Over_View);
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), over);
  same("opened");
  m->CloseView(over->GetViewID(), UIViewAniType::None);
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), nullptr);
  // Parking removes a screen from what is shown but not from the registry; only destruction does
  // that.
  EXPECT_EQ(UIManager::ViewsOfType<ProbeView>(), std::vector<ProbeView*>{over}) << "parked, still registered";
  same("parked");
  // A different type with the same screen class, so two objects of one class are now registered,
  // one parked and one shown.
  auto* user = m->ShowView<ProbeView>(UIType::Game_User_View);
  ASSERT_NE(user, over);
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), user);
  same("another view of the class opened");
  EXPECT_EQ(m->ShowView<ProbeView>(UIType::Game_Over_View), over);
  // The order is that of waking and not of opening: over was reopened last and has the newest id,
  // yet it comes before user because it woke first.
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), over) << "both shown: the one that woke first";
  same("both shown");
  EXPECT_EQ(UIManager::ViewsOfType<ProbeView>(), (std::vector<ProbeView*>{over, user}));

  engine::DestroyImmediate(over->gameObject());
  EXPECT_EQ(UIManager::ViewsOfType<ProbeView>(), std::vector<ProbeView*>{user});
  EXPECT_EQ(UIManager::ShownView<ProbeView>(), user);
  same("the first destroyed");
  engine::Engine::Reset();
  EXPECT_EQ(UIManager::RegisteredViewCount(), 0u) << "a reset destroys every screen";
  EXPECT_EQ(UIManager::ShownView<OtherProbeView>(), nullptr);
}

// The view table as read from different packed files.
struct TableCase {
  // A folder of packed test data and what reading its view table must give. Whether it throws and
  // which rows remain are separate, because a refused table can still leave rows behind.
  std::string folder;
  bool throws;
  std::vector<int> types;  // rows present afterwards
  std::string logLine;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.folder; }

class UIConfigTableTest : public ViewDataTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(UIConfigTableTest, ReadsRowsOrRefusesTheTable) {
  const TableCase& tc = GetParam();
  // The folder has to be chosen before the manager is first asked for, since building the manager
  // is what reads the table.
  UseFolder(tc.folder);
  LogRecorder log;
  if (tc.throws) {
    EXPECT_THROW(UIManager::Instance(), std::runtime_error);
  } else {
    EXPECT_NO_THROW(UIManager::Instance());
  }
  // Also reached after a throw: the manager can still be asked for and holds the rows read up to
  // the failure. In data_dup that is the first row of type 2.
  std::vector<int> types;
  for (auto& [t, row] : UIManager::Instance()->_dicUIConfigs) types.push_back(int(t));
  EXPECT_EQ(types, tc.types);
  if (!tc.logLine.empty()) {
    EXPECT_TRUE(log.Contains(tc.logLine)) << tc.logLine;
  }
}

// A repeated type is a mistake that throws. In data_bad the table is only reported in the log and
// left empty, and data_partial logs a line about the UI root template but keeps its three rows.
INSTANTIATE_TEST_SUITE_P(
    Files, UIConfigTableTest,
    ::testing::Values(TableCase{"data", false, {1, 2, 3, 4, 5, 6, 7, 9}, ""},
                      TableCase{"data_dup", true, {2}, "uiType 2 appears more than once"},
                      TableCase{"data_bad", false, {}, "Json/UIConfig"},
                      TableCase{"data_partial", false, {0, 2, 3}, "UI: the UI root template"}),
    [](const auto& info) { return info.param.folder; });

TEST_F(UIManagerTest, MissingKeysLeaveDefaults) {
  UseFolder("data_partial");
  auto& rows = UIManager::Instance()->_dicUIConfigs;
  // Looking up a row with brackets would add an empty one if it were missing, and that would match
  // these defaults too. The data_partial case above, which lists types 0, 2 and 3, is what proves
  // that the rows exist.
  EXPECT_EQ(rows[UIType::Game_Over_View].prefabPath, "");
  EXPECT_EQ(rows[UIType::Game_Over_View].uiLayer, 0);
  EXPECT_EQ(rows[UIType(0)].prefabPath, "Prefabs/X");
  EXPECT_EQ(rows[UIType(0)].uiLayer, 0) << "a mistyped layer is left at its default";
  EXPECT_EQ(rows[UIType::Game_User_View].uiLayer, 3);
}

}  // namespace
