// Tolerant reading of the server's JSON records: keys are matched exactly and
// then without regard to letter case, unknown keys are ignored, a missing or
// null key leaves the zero value. A text field also takes a JSON number (its
// decimal text), a number field a JSON text that holds a number. A value of
// any other shape (an object for a number, a fraction for an int, a number
// out of range, a text that is no number) fails the whole record, so a
// reader never stores half of a record.
//
// Every record type has a free function Fields(visitor, record) that names
// its fields; ReadRecord, ReadRecordList and RecordToJson work on any of them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace webjson {

// The value of `key` in `object` (exact match first, then the first key equal
// ignoring ASCII case); nullptr when absent or when `object` is no object.
const nlohmann::json* FindKey(const nlohmann::json& object, std::string_view key);

// Each leaves `out` alone and answers false when `value` has the wrong shape.
bool ReadText(const nlohmann::json& value, std::string& out);
bool ReadInt(const nlohmann::json& value, int32_t& out);
bool ReadFloat(const nlohmann::json& value, float& out);

// A short name of the value's JSON type ("object", "array", "text", ...).
const char* ShapeName(const nlohmann::json& value);

// Records carry money and counts only: no record number may be negative,
// non-finite or past these bounds (but for the value a record's field starts
// with, its own "not said"), and a text under an amount's key
// ("amount", "withdrawAmount", "cashAmount") that is not empty must be such a
// number. A record holding anything else is of the wrong shape.
inline constexpr double MAX_RECORD_AMOUNT = 100000000.0;  // yuan
bool IsPossibleNumber(double value, double max);
bool IsAmountKey(std::string_view key);

class FieldReader;
class FieldWriter;

template <class T>
concept RecordType = requires(FieldReader& r, T& t) { Fields(r, t); };

class FieldReader {
public:
  explicit FieldReader(const nlohmann::json& object) : object_(object) {}
  const std::string& error() const { return error_; }

  void operator()(std::string_view key, std::string& field);
  void operator()(std::string_view key, int32_t& field);
  void operator()(std::string_view key, float& field);
  template <RecordType T>
  void operator()(std::string_view key, T& field);
  template <RecordType T>
  void operator()(std::string_view key, std::vector<T>& field);

private:
  template <class F, class Fn>
  void Scalar(std::string_view key, F& field, Fn read, const char* wanted) {
    const nlohmann::json* v = Lookup(key);
    if (v && !read(*v, field)) Fail(key, wanted, *v);
  }
  // The value to read, or nullptr for a missing or null key (or after a failure).
  const nlohmann::json* Lookup(std::string_view key) {
    if (!error_.empty()) return nullptr;
    const nlohmann::json* v = FindKey(object_, key);
    return v && !v->is_null() ? v : nullptr;
  }
  void Fail(std::string_view key, const char* wanted, const nlohmann::json& got);

  const nlohmann::json& object_;
  std::string error_;
};

class FieldWriter {
public:
  nlohmann::json out = nlohmann::json::object();
  void operator()(std::string_view key, const std::string& field) { out[std::string(key)] = field; }
  void operator()(std::string_view key, int32_t field) { out[std::string(key)] = field; }
  void operator()(std::string_view key, float field) { out[std::string(key)] = field; }
  template <RecordType T>
  void operator()(std::string_view key, const T& field);
  template <RecordType T>
  void operator()(std::string_view key, const std::vector<T>& field);
};

// Reads `json` (an object) into a fresh T; `out` changes only on success.
// On failure `error` says which field had what shape.
template <RecordType T>
bool ReadRecord(const nlohmann::json& json, T& out, std::string& error) {
  if (!json.is_object()) {
    error = std::string("expected an object, got ") + ShapeName(json);
    return false;
  }
  T fresh{};
  FieldReader reader(json);
  Fields(reader, fresh);
  if (!reader.error().empty()) {
    error = reader.error();
    return false;
  }
  out = std::move(fresh);
  return true;
}

// Reads `json` (an array of objects) into a fresh list; an empty array gives
// an empty list. `out` changes only on success.
template <RecordType T>
bool ReadRecordList(const nlohmann::json& json, std::vector<T>& out, std::string& error) {
  if (!json.is_array()) {
    error = std::string("expected an array, got ") + ShapeName(json);
    return false;
  }
  std::vector<T> fresh;
  fresh.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    T item{};
    if (!ReadRecord(json[i], item, error)) {
      error = "[" + std::to_string(i) + "]: " + error;
      return false;
    }
    fresh.push_back(std::move(item));
  }
  out = std::move(fresh);
  return true;
}

template <RecordType T>
nlohmann::json RecordToJson(const T& record) {
  FieldWriter writer;
  Fields(writer, const_cast<T&>(record));
  return std::move(writer.out);
}

template <RecordType T>
void FieldReader::operator()(std::string_view key, T& field) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return;
  std::string error;
  if (!ReadRecord(*v, field, error)) error_ = std::string(key) + ": " + error;
}

template <RecordType T>
void FieldReader::operator()(std::string_view key, std::vector<T>& field) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return;
  std::string error;
  if (!ReadRecordList(*v, field, error)) error_ = std::string(key) + (error.front() == '[' ? "" : ": ") + error;
}

template <RecordType T>
void FieldWriter::operator()(std::string_view key, const T& field) {
  out[std::string(key)] = RecordToJson(field);
}

template <RecordType T>
void FieldWriter::operator()(std::string_view key, const std::vector<T>& field) {
  nlohmann::json list = nlohmann::json::array();
  for (const T& item : field) list.push_back(RecordToJson(item));
  out[std::string(key)] = std::move(list);
}

}  // namespace webjson
