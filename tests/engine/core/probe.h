// A component that writes its lifecycle calls into a shared journal.
#pragma once
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace testsupport {

// An inline function with a local static gives all translation units that include this header the
// same vector. Nothing here empties it, so entries stay until a caller clears it through the
// returned reference.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Probe : public engine::Component {
  DROVIK_COMPONENT(Probe)
  std::string label = "p";
  int updates = 0;
  bool throwInUpdate = false;
  engine::Ref<engine::GameObject> target;
  engine::Ref<Probe> peer;

  template <class V>
  void Fields(V& v) {
    // The visited fields are label, target and peer; updates and throwInUpdate are not passed to
    // the visitor.
    v("label", label);
    v("target", target);
    v("peer", peer);
  }

protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    // Counted before the throw, so a failing update still shows in updates.
    ++updates;
    if (throwInUpdate) throw std::runtime_error("probe failure");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

private:
  void Note(const char* what) { Journal().push_back(label + ":" + what); }
};

}  // namespace testsupport
