// Helpers shared by the view tests: a probe screen that counts its hooks and
// a fixture that points the packed data at a folder of test templates.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "game/ui/framework/base_view.h"
#include "tests/support/fixtures.h"

class ProbeView : public BaseView {
  DROVIK_COMPONENT(ProbeView)

  int enters = 0, actives = 0, inactives = 0;
  int64_t idAtEnter = -1;
  int64_t idAtLastActive = -1;
  static inline int exits = 0;

protected:
  void OnEnter() override { ++enters; idAtEnter = _viewID; }
  void OnActive() override { ++actives; idAtLastActive = _viewID; }
  void OnInactive() override { ++inactives; }
  void OnExit() override { ++exits; }
};

class OtherProbeView : public BaseView {
  DROVIK_COMPONENT(OtherProbeView)
};

// Each test runs against the packed data under tests/game/ui/<folder>.
class ViewDataTest : public testsupport::EngineTest {
protected:
  explicit ViewDataTest(std::string folder = "data") : folder_(std::move(folder)) {}
  void SetUp() override {
    if (!engine::ComponentRegistry::Has(ProbeView::kTypeName)) engine::ComponentRegistry::Register<ProbeView>();
    if (!engine::ComponentRegistry::Has(OtherProbeView::kTypeName)) engine::ComponentRegistry::Register<OtherProbeView>();
    saved_ = engine::Resources::Root();
    engine::Resources::SetRoot(std::string(DROVIK_SOURCE_DIR) + "/tests/game/ui/" + folder_);
    testsupport::EngineTest::SetUp();
  }
  void TearDown() override {
    testsupport::EngineTest::TearDown();
    engine::Resources::SetRoot(saved_);
  }
  void UseFolder(const std::string& folder) {
    folder_ = folder;
    engine::Resources::SetRoot(std::string(DROVIK_SOURCE_DIR) + "/tests/game/ui/" + folder_);
  }

private:
  std::string folder_;
  std::string saved_;
};
