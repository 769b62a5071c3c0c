#pragma once
// Tuning curves as designer fields: content writes a curve inline as
//   {"keys": [[t, v], [t, v, inSlope, outSlope], ...], "extrapolate": "clamp" | "linear"}
// (the form CurveFromJson reads). Include this header where a component registers a Curve field.

#include <exception>
#include <string>

#include "platform/core/types.h"
#include "platform/curve/curve.h"

namespace platform {

template <>
struct FieldCodec<Curve> : PlainCodec<Curve> {
  static void Load(const Json& j, Curve& v, FieldReader& r) {
    try {
      v = CurveFromJson(j);
    } catch (const std::exception& e) {
      r.Fail(std::string("bad curve: ") + e.what());
    }
  }
  static Json Dump(const Curve& v) { return CurveToJson(v); }
};

}  // namespace platform
