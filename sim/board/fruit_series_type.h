// FruitSeriesType: the eleven candy kinds, smallest to largest. Two pieces of
// kind k merge into one of kind k + 1; the name of a kind is also the name of
// its template and the first part of every piece's name.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/fields.h"

namespace Quorbex {

enum class FruitSeriesType : int32_t {
  SoftCandy = 0,
  SoftCandy1 = 1,
  SoftCandy2 = 2,
  SoftCandy3 = 3,
  SoftCandy4 = 4,
  SoftCandy5 = 5,
  SoftCandy6 = 6,
  SoftCandy7 = 7,
  SoftCandy8 = 8,
  SoftCandy9 = 9,
  SoftCandy10 = 10,  // the largest kind: it never merges
  SUM_COUNT = 11,    // the number of kinds
};

// "SoftCandy", "SoftCandy1", ... "SoftCandy10"; "SUM_COUNT" for the count and
// "" for a value outside the enumeration.
std::string FruitSeriesTypeName(FruitSeriesType type);

// Scene and prefab files may name a kind ("SoftCandy3") or give its value (3).
DROVIK_ENUM_NAMES(FruitSeriesType,
                  {FruitSeriesType::SoftCandy, "SoftCandy"},
                  {FruitSeriesType::SoftCandy1, "SoftCandy1"},
                  {FruitSeriesType::SoftCandy2, "SoftCandy2"},
                  {FruitSeriesType::SoftCandy3, "SoftCandy3"},
                  {FruitSeriesType::SoftCandy4, "SoftCandy4"},
                  {FruitSeriesType::SoftCandy5, "SoftCandy5"},
                  {FruitSeriesType::SoftCandy6, "SoftCandy6"},
                  {FruitSeriesType::SoftCandy7, "SoftCandy7"},
                  {FruitSeriesType::SoftCandy8, "SoftCandy8"},
                  {FruitSeriesType::SoftCandy9, "SoftCandy9"},
                  {FruitSeriesType::SoftCandy10, "SoftCandy10"},
                  {FruitSeriesType::SUM_COUNT, "SUM_COUNT"})

}  // namespace Quorbex
