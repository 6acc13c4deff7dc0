/*
 * Runs FixedUpdate, Start, Update and LateUpdate on the components of the persistent scene and
 * then the active one. RunPass does the work for one scene and one pass: it refreshes the scene's
 * list of slots with something to call, then walks that list. FrameCallsOf tells it which
 * callbacks an object wants. A component gets Start only after it was enabled, and the update
 * calls only after Start.
 */
#include "engine/core/world.h"

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

using namespace world_internal;

// ---- frame passes ----------------------------------------------------------

uint8_t WorldAccess::FrameCallsOf(GameObject* go) {
  // Zero means not worked out yet. CALLS_KNOWN is always mixed in, so an object that wants no
  // calls is cached as well.
  if (!go->frameCalls_) {
    uint8_t calls = Component::CALLS_KNOWN;
    for (auto& c : go->components())
      if (c) {
        if (!c->frameCalls_) c->frameCalls_ = c->FrameCalls();
        calls |= c->frameCalls_;
      }
    go->frameCalls_ = calls;
  }
  return go->frameCalls_;
}

void WorldAccess::RunPass(Scene& s, Pass pass) {
  // Most objects (a soft piece's joints, plain UI) have nothing to call: the
  // passes walk only the slots of those that do, listed again whenever the
  // hierarchy changed (every way of adding, enabling or activating a
  // component changes it) or the slots moved.
  if (s.callSerial_ != s.journal_.hierarchy) {
    s.callSerial_ = s.journal_.hierarchy;
    s.callSlots_.clear();
    constexpr uint8_t ANY = Component::CALLS_FIXED | Component::CALLS_UPDATE | Component::CALLS_LATE;
    for (size_t i = 0; i < s.objects_.size(); ++i) {
      GameObject* go = s.objects_[i].get();
      if (!go || go->dying_ || !go->activeInHierarchy()) continue;
      // An object waiting for Start is listed even if it wants no frame calls.
      if (go->needsStart_ || (FrameCallsOf(go) & ANY)) s.callSlots_.push_back(i);
    }
  }
  // Fixed before the walk, so objects made by a callback wait for a later listing. One created in
  // Update may be listed for LateUpdate, but is skipped there because it has not started.
  const size_t count = s.callSlots_.size();
  for (size_t k = 0; k < count && k < s.callSlots_.size(); ++k) {
    const size_t i = s.callSlots_[k];
    if (i >= s.objects_.size()) break;
    GameObject* go = s.objects_[i].get();
    if (!go || go->dying_ || !go->activeInHierarchy()) continue;
    if (pass == Pass::Start) {
      if (!go->needsStart_) continue;
      // Cleared before the calls, so a component enabled during one of them can set it again for
      // the next Start pass.
      go->needsStart_ = false;
    } else {
      uint8_t want = pass == Pass::Fixed    ? Component::CALLS_FIXED
                     : pass == Pass::Update ? Component::CALLS_UPDATE
                                            : Component::CALLS_LATE;
      if (!(FrameCallsOf(go) & want)) continue;
    }
    size_t m = go->components().size();
    for (size_t j = 0; j < m; ++j) {
      Component* c = go->components()[j].get();
      if (!c) continue;
      if (!c->enabledCalled_) continue;
      if (pass == Pass::Start) {
        if (!c->started_) {
          // Set before the call, so a pass entered from within Start would not start it twice.
          c->started_ = true;
          SafeCall(go, [&] { c->Start(); });
        }
      } else if (c->started_) {
        // FrameCallsOf above filled every component's mask.
        if (pass == Pass::Fixed) {
          if (!(c->frameCalls_ & Component::CALLS_FIXED)) continue;
          SafeCall(go, [&] { c->FixedUpdate(); });
        } else if (pass == Pass::Update) {
          if (!(c->frameCalls_ & Component::CALLS_UPDATE)) continue;
          SafeCall(go, [&] { c->Update(); });
        } else {
          if (!(c->frameCalls_ & Component::CALLS_LATE)) continue;
          SafeCall(go, [&] { c->LateUpdate(); });
        }
      }
      // The callback may have destroyed, moved or deactivated the object. The slot is compared
      // first, since `go` may no longer be valid to read.
      if (i >= s.objects_.size() || s.objects_[i].get() != go || !go->activeInHierarchy()) break;
    }
  }
}

void World::FixedUpdatePass() {
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Fixed);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Fixed);
}

void World::StartAndUpdatePass() {
  // Both scenes finish Start before either gets Update, so an Update can rely on what the other
  // scene's Start set up.
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Start);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Start);
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Update);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Update);
}

void World::LateUpdatePass() {
  WorldAccess::RunPass(*W().persistent, WorldAccess::Pass::Late);
  WorldAccess::RunPass(*W().active, WorldAccess::Pass::Late);
}

void World::ForEachObject(const std::function<void(GameObject*)>& fn) {
  // Inactive objects are visited too. Objects that `fn` adds are not, as the count is taken first.
  for (Scene* s : {W().active.get(), W().persistent.get()}) {
    size_t n = s->objects_.size();
    for (size_t i = 0; i < n && i < s->objects_.size(); ++i)
      if (GameObject* g = s->objects_[i].get(); g && !g->dying_) fn(g);
  }
}

void World::ForEachComponent(const std::function<void(Component*)>& fn) {
  ForEachObject([&](GameObject* g) {
    for (size_t j = 0; j < g->components_.size(); ++j)
      if (Component* c = g->components_[j].get()) fn(c);
  });
}

}  // namespace engine
