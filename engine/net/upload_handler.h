// UploadHandlerRaw: the raw body a request sends, sent byte for byte.
#pragma once
#include <string>
#include <utility>

namespace engine {

struct UploadHandlerRaw {
  UploadHandlerRaw() = default;
  explicit UploadHandlerRaw(std::string bytes, std::string type = "application/octet-stream")
      : data(std::move(bytes)), contentType(std::move(type)) {}

  std::string data;         // any bytes; not re-encoded
  std::string contentType;  // the "Content-Type" sent unless the request sets one itself
};

}  // namespace engine
