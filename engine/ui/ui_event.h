// UIEvent: the callback list of a widget (Button.onClick, Toggle.onValueChanged).
// Listeners are added in code at run time; copying a widget (instantiating
// a template) does not copy them. Invoke calls them in the order added; an
// exception from one is logged and the others still run.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace engine {

template <class... Args>
class UIEvent {
public:
  using Listener = std::function<void(Args...)>;

  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }

  // Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    listeners_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  void RemoveListener(int id) { std::erase_if(listeners_, [&](const Entry& e) { return e.id == id; }); }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return int(listeners_.size()); }

  void Invoke(Args... args) const {
    auto copy = listeners_;  // a listener may add or remove listeners
    for (auto& e : copy)
      if (e.fn) SafeCall(nullptr, [&] { e.fn(args...); });
  }

private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 0;
};

}  // namespace engine
