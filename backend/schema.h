// The database schema as one numbered list of steps, written once per SQL dialect with the same
// numbers: step i brings a database from version i to version i + 1, and a database records how
// many steps it has had. A released step is never changed; a change to the schema is a new step
// at the end of both lists.
#pragma once

#include <array>

namespace backend {

// The version a database has once every step has run.
constexpr int SCHEMA_VERSION = 7;

enum class SqlDialect { Sqlite, Postgres };

// The steps of one dialect, oldest first.
const std::array<const char*, SCHEMA_VERSION>& SchemaSteps(SqlDialect dialect);

}  // namespace backend
