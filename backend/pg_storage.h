// Storage in a PostgreSQL database, shared by several server processes: every money movement
// is one transaction that locks the player's row first, so two processes never pay the same
// capped reward twice; sessions and the nonce window live in the database too. The operations
// are SqlStorage's; this file keeps the connections and their pool, the nonce window's grouped
// writes and how the schema is brought up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/nonce_batch.h"
#include "backend/sql_storage.h"

namespace backend {

// True when `db` names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresAddress(const std::string& db);
// The address with any password taken out, for log lines.
std::string AddressWithoutPassword(const std::string& address);

// The connections to one database, opened as calls need them, up to a limit (pg_storage.cpp).
class PgPool;

class PgStorage final : public SqlStorage {
 public:
  // The schema's versioned steps; a database at version N gets steps N+1.. on start.
  static int SchemaVersionCount();

  // Connects, brings the schema up to date and keeps up to `poolSize` connections open.
  // Returns nothing and sets `error` (never naming the password) when the database cannot be
  // reached or its schema is newer than this server's.
  static std::unique_ptr<PgStorage> Open(const std::string& address, std::string* error, int poolSize = 16);
  ~PgStorage() override;

  int SchemaVersion();
  // Connections serving a call now, and open ones (the metrics).
  std::pair<int, int> PoolUse();
  // Statements that wrote the nonce window so far, each for a group of calls (the metrics).
  std::uint64_t NonceWrites() const { return nonces_.Groups(); }

 protected:
  bool InsertNonce(std::int64_t playerId, const std::string& nonce, UnixSeconds timestamp, UnixSeconds now) override;

 private:
  explicit PgStorage(std::unique_ptr<PgPool> pool);
  bool Migrate(std::string* error);
  // Writes one group of nonces in one statement (backend/nonce_batch.h).
  std::vector<bool> WriteNonces(const std::vector<NonceEntry>& entries);

  std::unique_ptr<PgPool> pool_;
  NonceBatcher nonces_{[this](const std::vector<NonceEntry>& e) { return WriteNonces(e); }};
};

}  // namespace backend
