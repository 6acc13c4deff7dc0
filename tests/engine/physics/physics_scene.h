// Small scenes shared by the physics tests: a floor, walls, balls, a soft
// piece like the board's, and a component that records contact events.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/spring_joint2d.h"

namespace physicstest {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Remembers every contact-begin event its object receives.
class ContactLog : public engine::Component {
  DROVIK_COMPONENT(ContactLog)
  struct Entry {
    std::string other;
    std::string ownCollider;  // type of the receiving collider
    int contactCount = 0;
    std::vector<engine::ContactPoint2D> points;
    Vector2 relativeVelocity;
    bool otherHasBody = false;
  };
  std::vector<Entry> entries;
  int CountWith(const std::string& other) const {
    int n = 0;
    for (auto& e : entries) n += e.other == other;
    return n;
  }
  void OnCollisionEnter2D(const engine::Collision2D& col) override {
    Entry e;
    e.other = col.gameObject() ? col.gameObject()->name : "";
    e.ownCollider = col.otherCollider() ? col.otherCollider()->TypeName() : "";
    e.contactCount = col.contactCount();
    for (auto& p : col.contacts()) e.points.push_back(p);
    e.relativeVelocity = col.relativeVelocity();
    e.otherHasBody = col.rigidbody() != nullptr;
    entries.push_back(e);
  }
};

// A static box whose top face is at y = top, spanning x in [-width/2, width/2].
inline GameObject* MakeFloor(float top = 0, float width = 20, const std::string& name = "Floor") {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition({0, top - 0.5f, 0});
  go->AddComponent<engine::BoxCollider2D>()->SetSize({width, 1});
  return go;
}

inline GameObject* MakeBall(Vector2 pos, float radius = 0.5f, const std::string& name = "Ball",
                            engine::RigidbodyType2D type = engine::RigidbodyType2D::Dynamic) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(pos);
  auto* rb = go->AddComponent<engine::Rigidbody2D>();
  rb->SetBodyType(type);
  go->AddComponent<engine::CircleCollider2D>()->SetRadius(radius);
  return go;
}

// Regular polygon outline, counter-clockwise.
inline std::vector<Vector2> RegularOutline(int n, float radius) {
  std::vector<Vector2> pts;
  for (int i = 0; i < n; ++i) {
    float a = 2 * engine::Mathf::PI * float(i) / float(n);
    pts.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return pts;
}

// The board's piece layout as a prefab: a root body with a 16-point outline
// and `joints` child bodies on a ring, each with a circle and a spring to the root.
inline nlohmann::json SoftPieceJson(int joints = 8, bool ignoreWithin = true) {
  nlohmann::json points = nlohmann::json::array();
  for (auto p : RegularOutline(16, 0.6f)) points.push_back({p.x, p.y});
  nlohmann::json children = nlohmann::json::array();
  for (int i = 0; i < joints; ++i) {
    float a = 2 * engine::Mathf::PI * float(i) / float(joints);
    children.push_back({{"name", "Joint" + std::to_string(i)},
                        {"transform", {{"position", {0.45f * std::cos(a), 0.45f * std::sin(a), 0}}}},
                        {"components",
                         {{{"type", "Rigidbody2D"}, {"mass", 0.1}},
                          {{"type", "CircleCollider2D"}, {"radius", 0.2}},
                          {{"type", "SpringJoint2D"}, {"connectedBody", ""}, {"frequency", 8}, {"dampingRatio", 0.5}}}}});
  }
  return {{"name", "Piece"},
          {"components",
           {{{"type", "Rigidbody2D"}, {"bodyType", "Dynamic"}, {"ignoreCollisionsWithin", ignoreWithin}},
            {{"type", "PolygonCollider2D"}, {"points", points}}}},
          {"children", children}};
}

}  // namespace physicstest
