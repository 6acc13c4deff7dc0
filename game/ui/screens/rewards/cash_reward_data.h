// The cash reward table: merge tasks packed with the game as
// "Json/CashRewardTable", {"Datas": [{"ID", "stage", "reward", "Admin",
// "Admax"}, ...]}. Row ids run 1..N without gaps; a task is claimable once
// the player's CurLevel - 1 reaches its stage.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

class CashRewardData {
public:
  int32_t ID = 0;      // 1..N; recorded in UserData::TaskCollection when claimed
  int32_t stage = 0;   // the task's target
  float reward = 0;    // yuan, the table's own figure: the row shows what the server pays instead
  int32_t Admin = 0;   // carried with the row
  int32_t Admax = 0;

  int32_t GetExperienceRewardId() const { return ID; }
  float GetExperienceReward() const { return reward; }
  int32_t GetExperienceRewardStage() const { return stage; }
  int32_t GetExperienceRewardAdmin() const { return Admin; }
  int32_t GetExperienceRewardAdmax() const { return Admax; }
};

class CashRewardDatas {
public:
  std::vector<CashRewardData> Datas;

  // Reads the table; a missing key leaves its 0, other keys are ignored.
  // Not an object, "Datas" not an array, a row not an object or a value of
  // the wrong kind: one "CASH:" error line and nothing.
  // (Json is nlohmann::json; the JSON library stays out of this header.)
  template <class Json>
  static std::optional<CashRewardDatas> FromJson(const Json& j);
};
