/*
 * Turns JSON files under a content root into project settings, scene objects and templates. A file
 * is read and parsed first, then a ContentFileLoader builds its objects while references are put
 * aside, and RunDeferred resolves those once the objects exist. Templates are cached by name in
 * templates_, along with the assets each one used, so a later request reads no file but still
 * notes those assets. Scenes are not cached. Problems found here are thrown as ContentError with
 * the file's label, so a caller needs to handle one error type.
 */
#include "platform/content/content.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "platform/content/src/file_loader.h"

namespace platform {

// Linear search, first match wins. Unnamed slots hold empty strings, so an empty name matches the
// first of them rather than giving -1.
int ProjectSettings::LayerByName(const std::string& n) const {
  for (int i = 0; i < 32; ++i)
    if (layerNames[i] == n) return i;
  return -1;
}

// ---- files ----

Json ReadJsonFile(const std::filesystem::path& path, const std::string& fileLabel) {
  // The error_code overloads keep file system failures from throwing their own exception type. A
  // missing file skips the size test and is reported by the open below.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) &&
      std::filesystem::file_size(path, ec) > kMaxContentFileBytes)
    throw ContentError(
        fileLabel, "",
        "the file is larger than " + std::to_string(kMaxContentFileBytes >> 20) + " MiB: not a content file");
  std::ifstream in(path, std::ios::binary);
  // Opening a directory as a stream succeeds on some platforms, so it is tested for separately.
  if (!in || std::filesystem::is_directory(path, ec))
    throw ContentError(fileLabel, "", "cannot read the file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseJsonText(ss.str(), fileLabel);
}

Json ParseJsonText(const std::string& text, const std::string& fileLabel) {
  // A local type, so that the catch below can tell the depth limit from the parser's own
  // exceptions.
  struct TooDeep {};
  try {
    // Refused while parsing, so a hostile file never builds a tree deep enough to overflow the stack of
    // whatever walks it later.
    return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxJsonNesting) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw ContentError(fileLabel, "", "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
  } catch (const Json::parse_error& e) {
    // e.what() carries the line and column.
    std::string what = e.what();
    // Drops the library's bracketed exception id and keeps the text from "parse error" on. If the
    // wording is not found, the whole message is passed on.
    auto at = what.find("parse error");
    throw ContentError(fileLabel, "", at == std::string::npos ? what : what.substr(at));
  } catch (const Json::exception& e) {
    // A number beyond a double's range ("1e400").
    std::string what = e.what();
    auto at = what.find("] ");
    throw ContentError(fileLabel, "", at == std::string::npos ? what : what.substr(at + 2));
  }
}

// Starts from the defaults in ProjectSettings and overwrites what the document gives. Only
// "scenes" is required, and it may not be empty because its first entry is the start-up scene.
ProjectSettings ParseProjectSettings(const Json& doc, const std::string& file) {
  ProjectSettings p;
  auto fail = [&](const std::string& ptr, const std::string& why) { throw ContentError(file, ptr, why); };
  if (!doc.is_object()) fail("", "expected an object");
  static const std::set<std::string> keys = {"name", "scenes", "layers", "physics", "time", "settings"};
  for (auto& [key, value] : doc.items())
    if (!keys.count(key)) fail("/" + EscapeToken(key), "unknown key \"" + key + "\"");
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) fail("/name", "expected a string");
    p.name = doc["name"].get<std::string>();
  }
  if (!doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    fail("/scenes", "expected the scene build list: an array of scene names");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
    const Json& s = doc["scenes"][i];
    std::string ptr = "/scenes/" + std::to_string(i);
    if (!s.is_string() || s.get<std::string>().empty()) fail(ptr, "expected a scene name");
    std::string name = s.get<std::string>();
    // Scene names are file names in content/scenes: no paths.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
      fail(ptr, "a scene name is a plain name, not a path");
    if (!seen.insert(name).second) fail(ptr, "scene \"" + name + "\" is listed twice");
    p.scenes.push_back(name);
  }
  if (doc.contains("layers")) {
    const Json& l = doc["layers"];
    if (!l.is_object()) fail("/layers", "expected {\"number\": \"name\"}");
    for (auto& [key, value] : l.items()) {
      std::string ptr = "/layers/" + EscapeToken(key);
      // Stays -1 when stoi throws on text such as "abc". For "3x" stoi reads 3 but uses one of two
      // characters, which also gives -1, so both end in the range error below.
      int index = -1;
      try {
        std::size_t used = 0;
        index = std::stoi(key, &used);
        if (used != key.size()) index = -1;
      } catch (...) {
      }
      if (index < 0 || index > 31) fail(ptr, "a layer number is 0 to 31");
      if (!value.is_string()) fail(ptr, "expected a layer name");
      p.layerNames[index] = value.get<std::string>();
    }
  }
  if (doc.contains("physics")) {
    if (!doc["physics"].is_object()) fail("/physics", "expected an object");
    p.physics = doc["physics"];
  }
  if (doc.contains("time")) {
    const Json& t = doc["time"];
    if (!t.is_object()) fail("/time", "expected an object");
    for (auto& [key, value] : t.items()) {
      std::string ptr = "/time/" + EscapeToken(key);
      if (key != "fixedStep" && key != "maxFrameDelta") fail(ptr, "unknown key \"" + key + "\"");
      if (!NumberFits<float>(value) || value.get<double>() <= 0)
        fail(ptr, "expected a positive number of seconds");
      (key == "fixedStep" ? p.fixedStep : p.maxFrameDelta) = value.get<float>();
    }
  }
  if (doc.contains("settings")) {
    if (!doc["settings"].is_object()) fail("/settings", "expected an object");
    p.settings = doc["settings"];
  }
  return p;
}

// ---- library ----

ContentLibrary::ContentLibrary(std::filesystem::path root) : root_(std::move(root)) {
  // Relies on root_ being set by the initialiser list before this body runs.
  project_ = ParseProjectSettings(ReadJsonFile(root_ / "project.json", (root_ / "project.json").string()),
                                  (root_ / "project.json").string());
}

ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::Build(const std::string& name, Scene& scene) {
  std::filesystem::path map = root_ / "maps" / (name + ".tmj");
  std::error_code ec;
  if (std::filesystem::is_regular_file(map, ec)) {
    BuildFromTiled(ReadJsonFile(map, map.string()), map.string(), scene);
    return;
  }
  // Tiled saves in its XML format unless told otherwise: say how to get the JSON one read here.
  std::filesystem::path tmx = root_ / "maps" / (name + ".tmx");
  if (std::filesystem::is_regular_file(tmx, ec))
    throw ContentError(
        tmx.string(), "",
        "maps are read as Tiled JSON (.tmj), not Tiled's XML (.tmx): in Tiled, choose File > Export "
        "As, the type \"JSON map files\", and save it as " +
            name + ".tmj beside it");
  std::filesystem::path file = root_ / "scenes" / (name + ".json");
  BuildFromJson(ReadJsonFile(file, file.string()), file.string(), scene);
}

void ContentLibrary::BuildFromJson(const Json& doc, const std::string& label, Scene& scene) {
  ContentFileLoader loader(*this, label);
  loader.scene = &scene;
  if (!doc.is_object()) loader.Fail("expected {\"objects\": [...]}");
  for (auto& [key, value] : doc.items())
    if (key != "objects") {
      ContentFileLoader::Scope s(loader, key);
      loader.Fail("unknown key \"" + key + "\"");
    }
  if (!doc.contains("objects") || !doc["objects"].is_array()) loader.Fail("expected {\"objects\": [...]}");
  // Each Scope adds one step to the place named in errors for as long as it lives, so a fault in
  // the third object is reported under /objects/2.
  ContentFileLoader::Scope s(loader, "objects");
  const Json& list = doc["objects"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    ContentFileLoader::Scope si(loader, i);
    scene.AddRoot(loader.ReadObject(list[i]));
  }
  // Runs after the last AddRoot, so a reference may point to an object listed later in the file.
  loader.RunDeferred();
}

// Also the gate that keeps template names plain: a name with a slash, "." or ".." counts as
// absent, so Template never joins it to a path it reads.
bool ContentLibrary::HasTemplateFile(const std::string& name) const {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
    return false;
  // No throw: a name too long for the file system is a template that is not there.
  std::error_code ec;
  return std::filesystem::is_regular_file(root_ / "templates" / (name + ".json"), ec);
}

const SceneObject& ContentLibrary::Template(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end()) {
    // Whoever takes the template uses what it was read with.
    if (auto used = templateUses_.find(name); used != templateUses_.end())
      for (const auto& asset : used->second) ContentUse::Note(asset);
    return *it->second;
  }
  std::filesystem::path file = root_ / "templates" / (name + ".json");
  if (!HasTemplateFile(name)) throw ContentError(file.string(), "", "no template named \"" + name + "\"");
  return AddTemplate(name, ReadJsonFile(file, file.string()), file.string());
}

// Builds the object tree, registers it, then resolves its references. A throw at either stage
// leaves neither a loading_ mark nor a registered template behind.
const SceneObject& ContentLibrary::AddTemplate(const std::string& name, const Json& doc,
                                               const std::string& label) {
  ContentFileLoader loader(*this, label);
  if (!doc.is_object()) loader.Fail("expected the template's root object");
  if (doc.contains("name") && doc["name"] != name) {
    ContentFileLoader::Scope s(loader, "name");
    loader.Fail("the template's root must be named after its file (\"" + name + "\")");
  }
  loading_.insert(name);
  // Must exist before ReadObject and stay alive through RunDeferred, since both can touch assets.
  // What it gathered is stored below for Template to note again on cached requests.
  ContentUse::Record used;
  std::unique_ptr<SceneObject> root;
  try {
    root = loader.ReadObject(doc);
  } catch (...) {
    loading_.erase(name);
    throw;
  }
  // The document may leave the name out, so it is set here in either case.
  root->name = name;
  SceneObject* raw = root.get();
  // Register before resolving references, so templates may refer to each other.
  templates_[name] = std::move(root);
  // Paths inside a template are resolved from this root, so it has to be set before RunDeferred.
  loader.templateRoot = raw;
  try {
    loader.RunDeferred();
  } catch (...) {
    // Without this, a later Template call would find the entry and return a tree whose references
    // were not all resolved. Erasing also destroys the tree, so raw is dead from here.
    templates_.erase(name);
    loading_.erase(name);
    throw;
  }
  loading_.erase(name);
  templateUses_[name] = used.assets();
  return *raw;
}

}  // namespace platform
