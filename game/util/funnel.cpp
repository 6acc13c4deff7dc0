#include "game/util/funnel.h"

#include <utility>
#include <vector>

namespace Funnel {

namespace {
struct Entry {
  int id;
  Listener fn;
};
// Main thread only, like everything that reaches a step.
std::vector<Entry>& Listeners() {
  static std::vector<Entry> list;
  return list;
}
}  // namespace

void Reached(const std::string& step, const nlohmann::json& props) {
  const std::vector<Entry> copy = Listeners();  // a listener may add or remove listeners
  for (const Entry& e : copy)
    if (e.fn) e.fn(step, props);
}

int AddListener(Listener listener) {
  static int next = 0;
  Listeners().push_back({++next, std::move(listener)});
  return next;
}

void RemoveListener(int id) { std::erase_if(Listeners(), [id](const Entry& e) { return e.id == id; }); }

}  // namespace Funnel
