#pragma once
// Loading the game's content: content/project.json, scenes (content/scenes/NAME.json, or a level as a
// Tiled map, content/maps/NAME.tmj) and templates (content/templates/NAME.json) through the type registry.
//
// Object entries:
//   {"name": "Car", "tag": "CAR", "layer": 12 or "CarBody", "active": true,
//    "position": [x, y] or [x, y, z], "rotation": degrees, "scale": s or [sx, sy] or [sx, sy, sz],
//    "components": [{"type": "RigidBody", "mass": 2, ...}], "children": [ ... ]}
// A placed template:
//   {"template": "Car_1", "name": ..., "position": ..., ...,
//    "overrides": [{"path": "Body/Wheel", "active": false, "components": {"WheelJoint": {"useMotor":
//    false}}}], "children": [ ... extra children ... ]}
// References in fields: {"path": "A/B"} (from the scene's roots, or from a template's root; "" is the
// template root itself), {"template": "Name"} (a template's root), or null. Sprites, clips and curves use
// the codecs of their modules. Unknown keys, component types and fields are errors; every error names
// the file, the place (a JSON pointer) and the reason, and stops the load.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/content_use.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace platform {

struct ProjectSettings {
  std::string name = "Scrapdrive";
  /// Scene build order; index 0 is the start-up scene.
  std::vector<std::string> scenes;
  std::array<std::string, 32> layerNames;
  float fixedStep = 0.02f;
  float maxFrameDelta = 1.0f / 3.0f;
  /// The "physics" object as written (gravity, collision matrix); the physics module reads it.
  Json physics = Json::object();
  /// Free-form game settings ("settings" object).
  Json settings = Json::object();

  /// The layer with this name, or -1.
  int LayerByName(const std::string& name) const;
};

class ContentLibrary : public SceneSource {
 public:
  /// Reads `root`/project.json. Throws ContentError.
  explicit ContentLibrary(std::filesystem::path root);
  ~ContentLibrary() override;

  const ProjectSettings& project() const { return project_; }
  const std::filesystem::path& root() const { return root_; }

  const std::vector<std::string>& buildList() const override { return project_.scenes; }
  /// Builds the level content/maps/<name>.tmj (a Tiled map, see platform/content/tiled.h) when there is
  /// one, else content/scenes/<name>.json, into `scene`. Read at every load: a saved map shows on the
  /// next load without a rebuild. Throws ContentError.
  void Build(const std::string& name, Scene& scene) override;
  /// Builds a scene from parsed JSON; `fileLabel` names it in errors.
  void BuildFromJson(const Json& doc, const std::string& fileLabel, Scene& scene);
  /// Builds a scene from a parsed Tiled JSON map (.tmj); `fileLabel` names it in errors.
  void BuildFromTiled(const Json& doc, const std::string& fileLabel, Scene& scene);

  /// The template of this name, loaded on first use from content/templates/<name>.json. Templates live
  /// outside every scene and get no callbacks. Throws ContentError.
  const SceneObject& Template(const std::string& name);
  /// Adds a template from parsed JSON (tests, tools). Throws ContentError.
  const SceneObject& AddTemplate(const std::string& name, const Json& doc, const std::string& fileLabel);
  bool HasTemplateFile(const std::string& name) const;
  /// Whether a template of this name is loaded or has a file.
  bool HasTemplate(const std::string& name) const { return templates_.count(name) || HasTemplateFile(name); }

 private:
  friend class ContentFileLoader;
  std::filesystem::path root_;
  ProjectSettings project_;
  std::map<std::string, std::unique_ptr<SceneObject>> templates_;
  std::set<std::string> loading_;
  // The assets each template's fields referred to when it was read (see ContentUse).
  std::map<std::string, std::vector<ContentUse::Asset>> templateUses_;
};

/// Parses a project file's JSON. Throws ContentError naming `fileLabel`.
ProjectSettings ParseProjectSettings(const Json& doc, const std::string& fileLabel);
/// Reads and parses a JSON file (ParseJsonText). Throws ContentError with the parser's line and column, or
/// when the file is larger than kMaxContentFileBytes.
Json ReadJsonFile(const std::filesystem::path& path, const std::string& fileLabel);
/// Parses JSON text the way content files are read: nesting deeper than kMaxJsonNesting, and a number
/// beyond a double's range, are errors like a syntax error. Throws ContentError naming `fileLabel`.
Json ParseJsonText(const std::string& text, const std::string& fileLabel);
inline constexpr int kMaxJsonNesting = 100;
inline constexpr std::uintmax_t kMaxContentFileBytes = 64u << 20;

}  // namespace platform
