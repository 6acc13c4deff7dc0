#include "game/server/user_data.h"

UserData* UserData::inst() {
  static UserData data;
  return &data;
}
