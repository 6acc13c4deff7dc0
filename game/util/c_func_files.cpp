// CFunc's file helpers. Paths may come as "file://" addresses.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "game/util/c_func.h"
#include "game/util/utf16.h"

namespace fs = std::filesystem;

namespace {

// `what` must not be empty, or the loop would match at the same place forever. Each search resumes
// at the cut, so a match joined from both sides of it can stay: taking "ab" out of "aabb" leaves
// "ab".
std::string RemoveAll(std::string s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
  return s;
}

void LogWriteFailure(const std::string& path, const std::string& reason) {
  engine::Debug::Log("Print:文件写入失败:" + path + " Error:" + reason);
}

// A name beside `target` that no other process writes to.
fs::path TempBeside(const fs::path& target) {
  // Staying in the target's folder keeps both names on one file system, which the later rename
  // needs. In process 42, "save.json" gets "save.json.42.tmp".
  fs::path tmp = target;
  std::string suffix = ".";
  suffix += std::to_string(::getpid());
  suffix += ".tmp";
  tmp += suffix;
  return tmp;
}

bool MakeParent(const fs::path& target, std::string& reason) {
  const fs::path parent = target.parent_path();
  // A bare file name has no parent part, so there is no folder to create.
  if (parent.empty()) return true;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  return true;
}

// Writes into a temporary file and moves it over the target, so readers see
// the old content or the new one, never a part of it.
bool WriteWhole(const std::string& path, const char* data, size_t size, std::string& reason) {
  const fs::path target(path);
  if (!MakeParent(target, reason)) return false;
  const fs::path tmp = TempBeside(target);
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  // An empty write skips fwrite, so a null `data` with size 0 is never passed on. The checks below
  // keep the reason of the first failure.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (!ok) reason = std::strerror(errno);
  // Buffered bytes may reach the system only here, so a full disk can show up now rather than in
  // fwrite.
  if (std::fflush(f) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  // fclose stands before the test of `ok`, so the handle is closed after an earlier failure too.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  std::error_code ec;
  if (ok) {
    fs::rename(tmp, target, ec);
    if (ec) {
      ok = false;
      reason = ec.message();
    }
  }
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 2D 4E give 0x4E2D in little-endian order. An odd last byte never enters the loop
    // and is shown as U+FFFD below.
    units += char16_t(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  std::string out = utf16::ToUtf8(units);
  if (bytes.size() % 2) utf16::AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
  std::string out;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t cp = 0;
    for (int k = 0; k < 4; ++k) {
      // Bytes are taken from the most significant down: offsets 0, 1, 2, 3 for big-endian text and
      // 3, 2, 1, 0 for little-endian.
      const auto b = char32_t(static_cast<unsigned char>(bytes[i + size_t(bigEndian ? k : 3 - k)]));
      cp = (cp << 8) | b;
    }
    utf16::AppendUtf8(out, cp);
  }
  if (bytes.size() % 4) utf16::AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeText(std::string_view b) {
  auto starts = [&](std::string_view bom) { return b.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return utf16::SanitizeUtf8(b.substr(3));
  // Must be tested before UTF-16, because FF FE also begins this mark. The sv suffix keeps the
  // zero bytes, at which a plain literal would end.
  if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(b.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(b.substr(4), true);
  if (starts("\xFF\xFE"sv)) return DecodeUtf16(b.substr(2), false);
  if (starts("\xFE\xFF"sv)) return DecodeUtf16(b.substr(2), true);
  return utf16::SanitizeUtf8(b);
}

}  // namespace

std::string CFunc::ReplaceFileStart(const std::string& path) {
  if (path.rfind(filelink, 0) != 0) return path;
  return RemoveAll(path, filelink);
}

std::string CFunc::GetFileDirectory(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // Runs after the slashes are turned, so a prefix written with backslashes is recognised as well.
  p = ReplaceFileStart(p);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string CFunc::FileGetExtension(const std::string& path) {
  const std::string p = ReplaceFileStart(path);
  const size_t sep = p.find_last_of("/\\");
  const size_t dot = p.rfind('.');
  // A dot before the last separator belongs to a folder, so "v1.2/readme" has no extension, and
  // neither has "name."; "a.tar.gz" gives ".gz".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep) || dot + 1 == p.size()) return "";
  return p.substr(dot);
}

std::string CFunc::GetLocalPath() { return std::string(filelink) + engine::Application::persistentDataPath(); }

std::string CFunc::GetLocalAssetsPath() { return std::string(filelink) + engine::Application::streamingAssetsPath(); }

bool CFunc::FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(ReplaceFileStart(path), ec);
}

bool CFunc::FileCopy(const std::string& path, const std::string& pathto) {
  const fs::path from(ReplaceFileStart(path)), to(ReplaceFileStart(pathto));
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  std::string reason;
  if (!MakeParent(to, reason)) return false;
  const fs::path tmp = TempBeside(to);
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  // The target is touched only once the copy beside it is complete; a failed copy leaves the old
  // target in place.
  if (!ec) fs::rename(tmp, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  return true;
}

void CFunc::FileDelete(const std::string& path) {
  std::error_code ec;
  // This also removes an empty folder; one with content stays, and the error is dropped.
  fs::remove(ReplaceFileStart(path), ec);
}

void CFunc::StreamWriter(const std::string& path, const std::string& data) {
  const std::string p = ReplaceFileStart(path);
  std::string reason;
  if (!WriteWhole(p, data.data(), data.size(), reason)) LogWriteFailure(p, reason);
}

void CFunc::StreamWriter(const std::string& path, std::span<const uint8_t> data) {
  const std::string p = ReplaceFileStart(path);
  std::string reason;
  if (!WriteWhole(p, reinterpret_cast<const char*>(data.data()), data.size(), reason)) LogWriteFailure(p, reason);
}

std::string CFunc::StreamReader(const std::string& path) {
  const std::string p = ReplaceFileStart(path);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return "";
  std::ifstream in(p, std::ios::binary);
  if (!in) return "";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "";
  return DecodeText(bytes);
}
