// The units the economy counts in, shared by its rules and the server's storage.
#pragma once

#include <cstdint>

namespace backend {

// Money is kept in whole units of 1/10000 yuan.
using Money = std::int64_t;
// Seconds since 1970-01-01 00:00:00 UTC.
using UnixSeconds = std::int64_t;
// A calendar day number of the economy's time zone (days since 1970-01-01).
using DayNumber = std::int64_t;

}  // namespace backend
