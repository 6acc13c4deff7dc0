/*
 * Reads the install key from its file or makes a new one, and returns it by value; nothing is kept
 * between calls. LoadOrCreate opens the file, checks its type, owner and mode, then reads it
 * through ReadKey. A missing or wrong-sized file leads on to Create, while one that cannot be
 * opened or fails a check gives an empty result and stays where it is.
 */
#include "engine/storage/install_key.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/debug.h"

namespace engine {

namespace {

constexpr mode_t OWNER_ONLY = S_IRUSR | S_IWUSR;

std::string Errno() { return std::strerror(errno); }

// Reads exactly key.size() bytes; false on a short or long file.
bool ReadKey(int fd, PrefsKey& key) {
  size_t got = 0;
  // A read may return fewer bytes than asked for, so the loop gathers them; end of file before the
  // key is full gives false.
  while (got < key.size()) {
    ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  // The next read must find the end: with a 32-byte key, a 33-byte file returns 1 here and is
  // rejected.
  unsigned char extra;
  return ::read(fd, &extra, 1) == 0;
}

std::optional<PrefsKey> Create(const std::string& path) {
  PrefsKey key{};
  if (RAND_bytes(key.data(), int(key.size())) != 1) {
    Debug::LogError("STORAGE: no random source for the install key");
    return std::nullopt;
  }
  // Written to a side file and renamed, so a crash never leaves a short key.
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OWNER_ONLY);
  if (fd < 0) {
    Debug::LogError("STORAGE: cannot create the install key file " + path + ": " + Errno());
    return std::nullopt;
  }
  // The umask can narrow the mode given to open, so fchmod sets it exactly. The fsync comes before
  // the rename, so the final name does not appear before the key bytes are flushed.
  bool ok = ::fchmod(fd, OWNER_ONLY) == 0 && ::write(fd, key.data(), key.size()) == ssize_t(key.size()) &&
            ::fsync(fd) == 0;
  // The close stands first so that it runs even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    Debug::LogError("STORAGE: cannot write the install key file " + path + ": " + Errno());
    ::unlink(tmp.c_str());
    OPENSSL_cleanse(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

}  // namespace

std::optional<PrefsKey> InstallKey::LoadOrCreate(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file may be created. Any other failure, such as a symbolic link refused by
    // O_NOFOLLOW, must not replace a key that may still be good.
    if (errno == ENOENT) return Create(path);
    Debug::LogError("STORAGE: cannot open the install key file " + path + ": " + Errno());
    return std::nullopt;
  }
  struct stat st {};
  // Checked through the descriptor, so the answers concern the very file that is read below, even
  // if the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Debug::LogError("STORAGE: the install key file " + path + " is not a regular file");
    return std::nullopt;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    Debug::LogError("STORAGE: the install key file " + path + " belongs to another user; not used");
    return std::nullopt;
  }
  // Any mode but 0600 is reset, for example 0644, and also the narrower 0400.
  if ((st.st_mode & 0777) != OWNER_ONLY) {
    if (::fchmod(fd, OWNER_ONLY) == 0) {
      Debug::LogWarning("STORAGE: the install key file was open to other users; restricted to its owner");
    } else {
      ::close(fd);
      Debug::LogError("STORAGE: cannot restrict the install key file " + path + ": " + Errno());
      return std::nullopt;
    }
  }
  PrefsKey key{};
  bool ok = ReadKey(fd, key);
  ::close(fd);
  if (ok) return key;
  OPENSSL_cleanse(key.data(), key.size());
  Debug::LogWarning("STORAGE: the install key file is damaged; kept it as " + path +
                    ".corrupt and made a new key (protected values will read as absent)");
  // Moved before Create runs, whose own rename would overwrite the old file.
  std::rename(path.c_str(), (path + ".corrupt").c_str());
  return Create(path);
}

}  // namespace engine
