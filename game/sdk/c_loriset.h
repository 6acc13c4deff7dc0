// CLoriset: a scene component holding two device identifiers for other
// components to fill and read.
#pragma once
#include <string>

#include "engine/core/component.h"

namespace VantorSDK {

class CLoriset : public engine::Component {
  DROVIK_COMPONENT(CLoriset)

  std::string oaid;  // the device's open advertising identifier
  std::string imei;  // the device's IMEI

  template <class V>
  void Fields(V& v) {
    v("oaid", oaid);
    v("imei", imei);
  }
};

}  // namespace VantorSDK
