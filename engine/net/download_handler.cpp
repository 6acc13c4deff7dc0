/*
 * Stores reply bytes in a string, or in a file that takes its final name only once complete. For a
 * file, the first chunk opens the part file, later chunks extend it, and completion flushes,
 * closes and renames it, while discarding deletes it. A non-null file_ means the part file is
 * still open, so the destructor discards it then and leaves a finished file alone.
 */
#include "engine/net/download_handler.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

const std::string& DownloadHandler::data() const {
  static const std::string empty;
  return empty;
}

bool DownloadHandlerBuffer::ReceiveData(const char* bytes, size_t length) {
  data_.append(bytes, length);
  return true;
}

void DownloadHandlerBuffer::Discard() {
  data_.clear();
  data_.shrink_to_fit();
  isDone_ = true;
}

// partPath_ is built from path_, not from the moved-out parameter, so path_ must stay declared
// first.
DownloadHandlerFile::DownloadHandlerFile(std::string path) : path_(std::move(path)), partPath_(path_ + ".part") {}

DownloadHandlerFile::~DownloadHandlerFile() {
  if (file_) Discard();
}

bool DownloadHandlerFile::Open() {
  if (file_) return true;
  file_ = std::fopen(partPath_.c_str(), "wb");
  if (!file_) error_ = "cannot write " + partPath_ + ": " + std::strerror(errno);
  return file_ != nullptr;
}

bool DownloadHandlerFile::ReceiveData(const char* bytes, size_t length) {
  if (!Open()) return false;
  if (std::fwrite(bytes, 1, length, file_) != length) {
    error_ = "cannot write " + partPath_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool DownloadHandlerFile::CompleteContent() {
  // An empty reply still makes an (empty) file.
  if (!Open()) return false;
  // The data is synced before the rename, so the final name never points at content still waiting
  // to be written.
  bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  // fclose stands first in the expression so the file is closed even when the flush failed.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && std::rename(partPath_.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    error_ = "cannot finish " + path_ + ": " + std::strerror(errno);
    std::remove(partPath_.c_str());
    isDone_ = true;
    return false;
  }
  isDone_ = true;
  return true;
}

void DownloadHandlerFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::remove(partPath_.c_str());
  isDone_ = true;
}

}  // namespace engine
