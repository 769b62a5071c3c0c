#pragma once
// Tuning curves as designer fields: content writes a curve inline,
//   {"keys": [[0, 800], [3, 1800]], "extrapolate": "linear"}   (see CurveFromJson)

#include <stdexcept>

#include "platform/core/types.h"
#include "platform/curve/curve.h"

namespace platform {

template <>
struct FieldCodec<Curve> : PlainCodec<Curve> {
  static void Load(const Json& j, Curve& v, FieldReader& r) {
    try {
      v = CurveFromJson(j);
    } catch (const std::runtime_error& e) {
      r.Fail(e.what());
    }
  }
  static Json Dump(const Curve& v) { return CurveToJson(v); }
};

}  // namespace platform
