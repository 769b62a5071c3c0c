/*
 * Edits the 32 by 32 layer matrix and builds physics settings from JSON, refusing malformed input
 * with std::invalid_argument. Row i is a mask whose bit k tells whether layers i and k collide.
 * The matrix must stay symmetric: the setter writes both halves, and the parser compares them.
 */
#include <stdexcept>
#include <string>

#include "platform/core/types.h"
#include "platform/physics/physics.h"

namespace platform {

// Indices wrap to 0..31, so 33 means layer 1. With a == b both writes hit the same bit, which does
// no harm.
void PhysicsSettings::SetLayersCollide(int a, int b, bool collide) {
  a &= 31;
  b &= 31;
  auto set = [&](int row, int col) {
    if (collide)
      collisionMasks[row] |= 1u << col;
    else
      collisionMasks[row] &= ~(1u << col);
  };
  set(a, b);
  set(b, a);
}

// Null gives the defaults, and an absent key keeps the default of its field.
PhysicsSettings ParsePhysicsSettings(const nlohmann::json& j) {
  PhysicsSettings s;
  if (j.is_null()) return s;
  if (!j.is_object()) throw std::invalid_argument("physics: expected an object");
  if (auto g = j.find("gravity"); g != j.end()) {
    if (!g->is_array() || g->size() != 2 || !NumberFits<float>((*g)[0]) || !NumberFits<float>((*g)[1]))
      throw std::invalid_argument("physics.gravity: expected [x, y]");
    s.gravity = {(*g)[0].get<float>(), (*g)[1].get<float>()};
  }
  if (auto m = j.find("collisionMatrix"); m != j.end()) {
    if (!m->is_array() || m->size() != 32)
      throw std::invalid_argument("physics.collisionMatrix: expected 32 rows, got " +
                                  std::to_string(m->is_array() ? m->size() : 0));
    for (int i = 0; i < 32; ++i) {
      const auto& row = (*m)[i];
      if (!row.is_string() || row.get<std::string>().size() != 32)
        throw std::invalid_argument("physics.collisionMatrix row " + std::to_string(i) +
                                    ": expected a string of 32 '0'/'1' characters");
      const std::string text = row.get<std::string>();
      std::uint32_t mask = 0;
      for (int k = 0; k < 32; ++k) {
        if (text[k] != '0' && text[k] != '1')
          throw std::invalid_argument("physics.collisionMatrix row " + std::to_string(i) + " column " +
                                      std::to_string(k) + ": expected '0' or '1'");
        // Text reads from the lowest bit: "011" followed by 29 zeros sets bits 1 and 2, a mask of
        // 6.
        if (text[k] == '1') mask |= 1u << k;
      }
      s.collisionMasks[i] = mask;
    }
    // Starting k at i + 1 skips the diagonal and compares a pair of layers once.
    for (int i = 0; i < 32; ++i)
      for (int k = i + 1; k < 32; ++k)
        if (s.LayersCollide(i, k) != s.LayersCollide(k, i))
          throw std::invalid_argument("physics.collisionMatrix is not symmetric: row " + std::to_string(i) +
                                      " column " + std::to_string(k) + " differs from row " +
                                      std::to_string(k) + " column " + std::to_string(i));
  }
  return s;
}

}  // namespace platform
