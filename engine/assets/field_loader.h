// Reading component fields from prefab and scene JSON: FieldLoader is the
// FieldVisitor a component's Fields is called with during a load. The JSON
// library stays here; component headers only see engine/core/fields.h.
//
// A FieldCodec<T>::Read (for a type the loader does not know) is defined in
// the type's .cpp with this header: `src.json` is the value to read; throw
// std::invalid_argument naming the fault, or call ctx.Fail(path, ...).
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/json_math.h"
#include "engine/core/fields.h"

namespace engine {

class FieldSource {
public:
  explicit FieldSource(const nlohmann::json& j) : json(j) {}
  const nlohmann::json& json;
};

class FieldLoader final : public FieldVisitor {
public:
  FieldLoader(const nlohmann::json& j, LoadContext& ctx, std::string path)
      : json_(j), ctx_(ctx), path_(std::move(path)) {}

  void Visit(const char* name, void* field, const FieldType& type) override;
  bool Loading() const override { return true; }
  bool Has(const char* name) const override { return json_.is_object() && json_.contains(name); }

  const nlohmann::json& json() const { return json_; }
  LoadContext& context() { return ctx_; }
  const std::string& path() const { return path_; }

private:
  const nlohmann::json& json_;
  LoadContext& ctx_;
  std::string path_;
};

// Reads one value of a described type; throws std::invalid_argument (or a
// JSON error) on a value of the wrong form. References are resolved later
// (LoadContext::pendingRefs).
void ReadField(const nlohmann::json& j, void* field, const FieldType& type, LoadContext& ctx, const std::string& path);

// The same for a typed field (codecs reading their parts).
template <class T>
void ReadField(const nlohmann::json& j, T& field, LoadContext& ctx, const std::string& path) {
  ReadField(j, &field, FieldTypeOf<T>::value, ctx, path);
}

}  // namespace engine
