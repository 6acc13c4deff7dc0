// Where a reply body goes: DownloadHandlerBuffer keeps it in memory,
// DownloadHandlerFile writes it to a file. The transfer calls the handler as
// bytes arrive and then either completes it or discards what it received,
// so a failed transfer never leaves half a reply behind.
#pragma once
#include <cstdio>
#include <string>

namespace engine {

class DownloadHandler {
public:
  virtual ~DownloadHandler() = default;

  // The reply bytes exactly as received (any bytes; invalid UTF-8 stays as
  // it is). Empty for handlers that store elsewhere.
  virtual const std::string& data() const;
  // The same bytes, read as text by the caller.
  const std::string& text() const { return data(); }
  bool isDone() const { return isDone_; }
  // Why the handler could not store the reply; empty when it could.
  const std::string& error() const { return error_; }

  // Called by the transfer, in this order: Receive* then Complete or Discard.
  // Returning false stops the transfer as a data-processing failure.
  virtual bool ReceiveData(const char* bytes, size_t length) = 0;
  virtual bool CompleteContent() {
    isDone_ = true;
    return true;
  }
  virtual void Discard() { isDone_ = true; }
  // Whether the body of a reply with an HTTP error status is kept (a buffer
  // keeps the server's error text; a file is not replaced by an error page).
  virtual bool KeepsErrorBody() const { return true; }

protected:
  bool isDone_ = false;
  std::string error_;
};

class DownloadHandlerBuffer : public DownloadHandler {
public:
  const std::string& data() const override { return data_; }
  bool ReceiveData(const char* bytes, size_t length) override;
  void Discard() override;

private:
  std::string data_;
};

// Writes to "<path>.part" and renames it to `path` once the reply is
// complete; a failed or aborted transfer removes the part file and leaves
// any earlier file at `path` untouched.
class DownloadHandlerFile : public DownloadHandler {
public:
  explicit DownloadHandlerFile(std::string path);
  ~DownloadHandlerFile() override;
  DownloadHandlerFile(const DownloadHandlerFile&) = delete;
  DownloadHandlerFile& operator=(const DownloadHandlerFile&) = delete;

  const std::string& path() const { return path_; }
  bool ReceiveData(const char* bytes, size_t length) override;
  bool CompleteContent() override;
  void Discard() override;
  bool KeepsErrorBody() const override { return false; }

private:
  bool Open();
  std::string path_;
  std::string partPath_;
  std::FILE* file_ = nullptr;
};

}  // namespace engine
