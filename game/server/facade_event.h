// FacadeEvent: a typed list of listeners that the server facade tells when a
// reply has changed something (the HUD's figures, a reward amount, the
// withdrawal history). Subscribe hands back a Subscription; the listener is
// called while that Subscription lives, so whoever subscribes keeps it as a
// member and is never called after it is gone:
//
//   playerState_ = WebDataManager::inst()->PlayerStateRead.Subscribe([this] { Refresh(); });
//
// Either side may go first: a Subscription that outlives its event does
// nothing when it goes, and an event that outlives its listeners forgets them.
// A listener removed while the event is being raised (its owner destroyed by
// an earlier listener) is not called. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Subscription {
public:
  Subscription() = default;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept { *this = std::move(other); }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      list_ = std::move(other.list_);
      remove_ = std::exchange(other.remove_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Subscription() { Reset(); }

  // Stops the calls now.
  void Reset() {
    if (auto list = list_.lock(); list && remove_) remove_(list.get(), id_);
    list_.reset();
    remove_ = nullptr;
    id_ = 0;
  }
  // True while the listener is on a list that still exists.
  bool active() const { return !list_.expired() && remove_; }

  // For whatever hands out subscriptions (FacadeEvent, the facade's proof plug): `remove(list, id)`
  // runs when the subscription goes, if `list` still exists.
  Subscription(std::weak_ptr<void> list, void (*remove)(void*, int), int id)
      : list_(std::move(list)), remove_(remove), id_(id) {}

private:
  std::weak_ptr<void> list_;
  void (*remove_)(void*, int) = nullptr;
  int id_ = 0;
};

template <class... Args>
class FacadeEvent {
public:
  using Listener = std::function<void(Args...)>;

  FacadeEvent() = default;
  // A copy of the facade's component starts with no listeners of its own.
  FacadeEvent(const FacadeEvent&) {}
  FacadeEvent& operator=(const FacadeEvent&) { return *this; }

  [[nodiscard]] Subscription Subscribe(Listener fn) {
    const int id = ++list_->nextId;
    list_->entries.push_back({id, std::move(fn)});
    return Subscription(std::weak_ptr<void>(list_), &Remove, id);
  }

  // Calls the listeners in the order they subscribed.
  void Raise(Args... args) const {
    // Kept alive while raising: a listener may destroy the event's owner.
    const std::shared_ptr<List> list = list_;
    std::vector<int> ids;
    ids.reserve(list->entries.size());
    for (const Entry& e : list->entries) ids.push_back(e.id);
    for (int id : ids) {
      Listener fn;
      for (const Entry& e : list->entries)
        if (e.id == id) fn = e.fn;
      if (fn) fn(args...);
    }
  }

  int listenerCount() const { return int(list_->entries.size()); }

private:
  struct Entry {
    int id;
    Listener fn;
  };
  struct List {
    std::vector<Entry> entries;
    int nextId = 0;
  };
  static void Remove(void* list, int id) {
    std::erase_if(static_cast<List*>(list)->entries, [id](const Entry& e) { return e.id == id; });
  }
  std::shared_ptr<List> list_ = std::make_shared<List>();
};
