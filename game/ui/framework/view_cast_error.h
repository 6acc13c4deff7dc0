// Raised by the typed view look-ups when the view found is not of the
// screen class the caller asked for: a programming error, never data.
#pragma once
#include <string>
#include <typeinfo>

class ViewCastError : public std::bad_cast {
public:
  explicit ViewCastError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};
