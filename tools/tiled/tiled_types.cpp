// Writes the Tiled object types file for the level editor: one type per template in
// CONTENT/templates, listing the fields of its root's components ("RigidBody.mass") with their types
// and the template's values, and the flipX flag every placed object takes.
//
//   tiled_types CONTENT_DIR OUT_FILE
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "platform/content/content.h"
#include "platform/core/types.h"

namespace {

using platform::Json;

// Probes what a field takes by loading sample values into a fresh component.
class Probe final : public platform::FieldReader {
 public:
  [[noreturn]] void Fail(const std::string& reason) override { throw std::runtime_error(reason); }
  void Defer(std::function<void()>) override { deferred = true; }
  platform::SceneObject* ResolveObject(const Json&) override { return nullptr; }
  bool deferred = false;
};

bool Takes(const platform::TypeInfo& type, const platform::FieldInfo& field, const Json& sample,
           bool* deferred) {
  auto c = type.create();
  Probe probe;
  try {
    field.load(*c, sample, probe);
  } catch (const std::exception&) {
    return false;
  }
  if (deferred) *deferred = probe.deferred;
  return true;
}

// Tiled's #aarrggbb from our [r, g, b, a].
std::string TiledColour(const Json& rgba) {
  char out[10];
  auto byte = [&](int i) {
    return static_cast<int>(std::clamp(rgba[i].get<double>(), 0.0, 1.0) * 255 + 0.5);
  };
  std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", byte(3), byte(0), byte(1), byte(2));
  return out;
}

Json Property(const platform::TypeInfo& type, const platform::FieldInfo& field, const Json* given) {
  auto fresh = type.create();
  const Json dumped = field.dump(*fresh);
  const Json value = given ? *given : dumped;
  const std::string name = type.name + "." + field.name;
  bool deferred = false;
  if (dumped.is_boolean()) return {{"name", name}, {"type", "bool"}, {"value", value}};
  if (dumped.is_number_integer() && value.is_number_integer())
    return {{"name", name}, {"type", "int"}, {"value", value}};
  if (dumped.is_number()) {
    char text[32];  // floats as a designer reads them: 0.4, not 0.4000000059604645
    std::snprintf(text, sizeof text, "%.6g", value.get<double>());
    return {{"name", name}, {"type", "float"}, {"value", std::stod(text)}};
  }
  // A reference: to a map object (an object property) unless the template names a template.
  if (Takes(type, field, Json{{"path", ""}}, &deferred) && deferred &&
      (!given || !given->contains("template")))
    return {{"name", name}, {"type", "object"}, {"value", 0}};
  if (dumped.is_array() && dumped.size() == 4 && Takes(type, field, "#ff0000ff", nullptr)) {
    Json rgba = dumped;
    if (given && given->is_array() && given->size() >= 3) {
      rgba = *given;
      if (rgba.size() == 3) rgba.push_back(1.0);
    }
    if (given && given->is_string()) {
      std::string s = given->get<std::string>();  // #rrggbb or #rrggbbaa
      return {{"name", name},
              {"type", "color"},
              {"value", "#" + (s.size() == 9 ? s.substr(7, 2) : "ff") + s.substr(1, 6)}};
    }
    return {{"name", name}, {"type", "color"}, {"value", TiledColour(rgba)}};
  }
  if (value.is_string()) return {{"name", name}, {"type", "string"}, {"value", value}};
  // Vectors, lists, curves, references by template and everything else: JSON text.
  return {{"name", name}, {"type", "string"}, {"value", value.is_null() ? std::string() : value.dump()}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tiled_types CONTENT_DIR OUT_FILE\n";
    return 2;
  }
  game::RegisterGameTypes();
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(argv[1]) / "templates"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  Json types = Json::array();
  for (const auto& file : files) {
    Json doc;
    try {
      doc = platform::ReadJsonFile(file, file.string());
    } catch (const platform::ContentError& e) {
      std::cerr << "tiled_types: " << e.what() << "\n";
      return 1;
    }
    Json props = Json::array();
    for (const Json& c : doc.value("components", Json::array())) {
      const platform::TypeInfo* type = platform::TypeRegistry::Get().Find(c.value("type", std::string()));
      if (!type || !type->create) {
        std::cerr << "tiled_types: " << file.string() << ": unknown component type " << c.value("type", "")
                  << "\n";
        return 1;
      }
      type->ForEachField([&](const platform::FieldInfo& f) {
        props.push_back(Property(*type, f, c.contains(f.name) ? &c[f.name] : nullptr));
      });
    }
    props.push_back({{"name", "flipX"}, {"type", "bool"}, {"value", false}});
    types.push_back({{"name", file.stem().string()}, {"color", "#ffa0a0a4"}, {"properties", props}});
  }
  std::ofstream out(argv[2]);
  out << types.dump(1) << "\n";
  if (!out) {
    std::cerr << "tiled_types: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
