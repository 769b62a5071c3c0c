#include "platform/content/content.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace platform {

int ProjectSettings::LayerByName(const std::string& n) const {
  for (int i = 0; i < 32; ++i)
    if (layerNames[i] == n) return i;
  return -1;
}

namespace {

// Whether a JSON number fits a float: one beyond its range would become infinite.
bool FitsFloat(const Json& j) { return NumberFits<float>(j); }
std::string EscapeToken(const std::string& t) {
  std::string out;
  for (char c : t) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}
}  // namespace

/// Reads one content file: tracks where in it we are, resolves references once the file's objects exist.
class ContentFileLoader final : public FieldReader {
 public:
  ContentFileLoader(ContentLibrary& library, std::string file) : library_(library), file_(std::move(file)) {}

  // The context that {"path": ...} references resolve in: a scene's roots or a template's root.
  Scene* scene = nullptr;
  SceneObject* templateRoot = nullptr;

  [[noreturn]] void Fail(const std::string& reason) override { throw ContentError(file_, Pointer(), reason); }

  void Defer(std::function<void()> fn) override { deferred_.push_back({Pointer(), std::move(fn)}); }

  SceneObject* ResolveObject(const Json& ref) override {
    for (auto& [key, value] : ref.items())
      if (key != "path" && key != "template") Fail("unknown key \"" + key + "\" in a reference");
    if (ref.contains("template")) {
      if (!ref["template"].is_string()) Fail("a template reference names a template: {\"template\": \"Name\"}");
      std::string name = ref["template"].get<std::string>();
      if (!library_.HasTemplateFile(name) && !library_.templates_.count(name))
        Fail("no template named \"" + name + "\" (no file templates/" + name + ".json)");
      return const_cast<SceneObject*>(&library_.Template(name));
    }
    if (!ref.contains("path") || !ref["path"].is_string())
      Fail("a reference is {\"path\": \"A/B\"} or {\"template\": \"Name\"}");
    std::string path = ref["path"].get<std::string>();
    SceneObject* found = nullptr;
    if (templateRoot) {
      Transform* t = path.empty() ? &templateRoot->transform() : templateRoot->transform().Find(path);
      // The same path with the root's own name in front also works.
      if (!t && path.rfind(templateRoot->name + "/", 0) == 0)
        t = templateRoot->transform().Find(path.substr(templateRoot->name.size() + 1));
      if (!t && path == templateRoot->name) t = &templateRoot->transform();
      found = t ? &t->object() : nullptr;
    } else if (scene) {
      found = scene->FindPath(path);
    }
    if (!found) Fail("no object at path \"" + path + "\"");
    return found;
  }

  void RunDeferred() {
    // Deferred work may defer more (a vector of references); run until none is left.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      auto item = std::move(deferred_[i]);
      savedPointer_ = item.pointer;
      usingSaved_ = true;
      item.fn();
      usingSaved_ = false;
    }
    deferred_.clear();
  }

  // ---- JSON pointer tracking ----
  struct Scope {
    ContentFileLoader& l;
    Scope(ContentFileLoader& loader, const std::string& token) : l(loader) { l.tokens_.push_back(EscapeToken(token)); }
    Scope(ContentFileLoader& loader, std::size_t index) : l(loader) { l.tokens_.push_back(std::to_string(index)); }
    ~Scope() { l.tokens_.pop_back(); }
  };

  std::string Pointer() const {
    if (usingSaved_) return savedPointer_;
    std::string p;
    for (auto& t : tokens_) p += "/" + t;
    return p;
  }

  // ---- objects ----
  std::unique_ptr<SceneObject> ReadObject(const Json& j) {
    if (!j.is_object()) Fail("expected an object entry");
    if (j.contains("template")) return ReadPlacement(j);
    static const std::set<std::string> keys = {"name",     "tag",   "layer",      "active",  "position",
                                               "rotation", "scale", "components", "children"};
    CheckKeys(j, keys);
    auto o = std::make_unique<SceneObject>(ReadString(j, "name", "Object"));
    ReadCommon(j, *o);
    if (j.contains("components")) {
      Scope s(*this, "components");
      const Json& list = j["components"];
      if (!list.is_array()) Fail("expected an array of components");
      for (std::size_t i = 0; i < list.size(); ++i) {
        Scope si(*this, i);
        ReadComponent(list[i], *o);
      }
    }
    ReadChildren(j, *o);
    return o;
  }

  std::unique_ptr<SceneObject> ReadPlacement(const Json& j) {
    static const std::set<std::string> keys = {"template", "name",      "tag",      "layer",   "active",
                                               "position", "rotation",  "scale",    "overrides", "children"};
    CheckKeys(j, keys);
    std::string name;
    {
      Scope s(*this, "template");
      if (!j["template"].is_string()) Fail("expected a template name");
      name = j["template"].get<std::string>();
      if (!library_.HasTemplateFile(name) && !library_.templates_.count(name))
        Fail("no template named \"" + name + "\" (no file templates/" + name + ".json)");
      if (library_.loading_.count(name)) Fail("template \"" + name + "\" places itself");
    }
    const SceneObject* tmpl = nullptr;
    {
      Scope s(*this, "template");
      tmpl = &library_.Template(name);
    }
    auto o = CloneTree(*tmpl);
    if (j.contains("name")) o->name = ReadString(j, "name", o->name);
    ReadCommon(j, *o);
    if (j.contains("overrides")) {
      Scope s(*this, "overrides");
      const Json& list = j["overrides"];
      if (!list.is_array()) Fail("expected an array of overrides");
      for (std::size_t i = 0; i < list.size(); ++i) {
        Scope si(*this, i);
        ReadOverride(list[i], *o);
      }
    }
    ReadChildren(j, *o);
    return o;
  }

  void ReadOverride(const Json& j, SceneObject& root) {
    if (!j.is_object()) Fail("expected an override object");
    static const std::set<std::string> keys = {"path", "tag", "layer", "active", "position", "rotation", "scale",
                                               "components"};
    CheckKeys(j, keys);
    std::string path = ReadString(j, "path", "");
    Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
    if (!t) {
      Scope s(*this, "path");
      Fail("the template has no object at \"" + path + "\"");
    }
    SceneObject& target = t->object();
    ReadCommon(j, target);
    if (j.contains("components")) {
      Scope s(*this, "components");
      const Json& comps = j["components"];
      if (!comps.is_object()) Fail("expected {\"Type\": {fields}}");
      for (auto& [typeName, fields] : comps.items()) {
        Scope st(*this, typeName);
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type) Fail("unknown component type \"" + typeName + "\"");
        Component* c = nullptr;
        for (auto& existing : target.components())
          if (existing->type() && existing->type()->IsA(*type)) {
            c = existing.get();
            break;
          }
        if (!c) Fail("\"" + target.Path() + "\" has no " + typeName);
        ReadFields(fields, *c, *c->type(), false);
      }
    }
  }

  void ReadComponent(const Json& j, SceneObject& o) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      Fail("a component is {\"type\": \"Name\", ...fields}");
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
      Scope s(*this, "type");
      Fail("unknown component type \"" + typeName + "\"");
    }
    if (!type->create) {
      Scope s(*this, "type");
      Fail("\"" + typeName + "\" cannot be placed on an object (abstract type)");
    }
    std::unique_ptr<Component> c = type->create();
    Component* raw = o.AttachComponent(std::move(c));  // the object is not in a scene yet: no callbacks
    ReadFields(j, *raw, *type, true);
  }

  void ReadFields(const Json& j, Component& c, const TypeInfo& type, bool skipType) {
    if (!j.is_object()) Fail("expected an object of fields");
    for (auto& [key, value] : j.items()) {
      if (skipType && key == "type") continue;
      Scope s(*this, key);
      if (key == "enabled") {
        if (!value.is_boolean()) Fail("expected true or false");
        c.SetEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* f = type.FindField(key);
      if (!f) Fail("unknown field \"" + key + "\" of " + type.name);
      f->load(c, value, *this);
    }
  }

  void ReadChildren(const Json& j, SceneObject& o) {
    if (!j.contains("children")) return;
    Scope s(*this, "children");
    const Json& list = j["children"];
    if (!list.is_array()) Fail("expected an array of children");
    for (std::size_t i = 0; i < list.size(); ++i) {
      Scope si(*this, i);
      o.AddChild(ReadObject(list[i]));
    }
  }

  void ReadCommon(const Json& j, SceneObject& o) {
    if (j.contains("tag")) o.tag = ReadString(j, "tag", o.tag);
    if (j.contains("layer")) {
      Scope s(*this, "layer");
      const Json& v = j["layer"];
      if (v.is_number_integer()) {
        int l = v.get<int>();
        if (l < 0 || l > 31) Fail("a layer is 0 to 31");
        o.layer = l;
      } else if (v.is_string()) {
        int l = library_.project_.LayerByName(v.get<std::string>());
        if (l < 0) Fail("no layer named \"" + v.get<std::string>() + "\"");
        o.layer = l;
      } else {
        Fail("expected a layer number or name");
      }
    }
    if (j.contains("active")) {
      Scope s(*this, "active");
      if (!j["active"].is_boolean()) Fail("expected true or false");
      o.SetActive(j["active"].get<bool>());
    }
    if (j.contains("position")) {
      Scope s(*this, "position");
      Vec3 p;
      FieldCodec<Vec3>::Load(j["position"], p, *this);
      if (j["position"].size() == 2) p.z = o.transform().localPosition().z;  // [x, y] keeps the depth
      o.transform().SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
      Scope s(*this, "rotation");
      if (!j["rotation"].is_number()) Fail("expected degrees");
      if (!FitsFloat(j["rotation"])) Fail("number out of range");
      o.transform().SetLocalRotation(j["rotation"].get<float>());
    }
    if (j.contains("scale")) {
      Scope s(*this, "scale");
      const Json& v = j["scale"];
      if (v.is_number()) {
        if (!FitsFloat(v)) Fail("number out of range");
        float k = v.get<float>();
        o.transform().SetLocalScale({k, k, k});
      } else {
        Vec3 sc;
        FieldCodec<Vec3>::Load(v, sc, *this);
        if (v.size() == 2) sc.z = 1;
        o.transform().SetLocalScale(sc);
      }
    }
  }

  void CheckKeys(const Json& j, const std::set<std::string>& allowed) {
    for (auto& [key, value] : j.items())
      if (!allowed.count(key)) {
        Scope s(*this, key);
        Fail("unknown key \"" + key + "\"");
      }
  }

  std::string ReadString(const Json& j, const char* key, const std::string& fallback) {
    if (!j.contains(key)) return fallback;
    Scope s(*this, key);
    if (!j[key].is_string()) Fail("expected a string");
    return j[key].get<std::string>();
  }

 private:
  struct DeferredItem {
    std::string pointer;
    std::function<void()> fn;
  };
  ContentLibrary& library_;
  std::string file_;
  std::vector<std::string> tokens_;
  std::vector<DeferredItem> deferred_;
  std::string savedPointer_;
  bool usingSaved_ = false;
};

// ---- files ----

Json ReadJsonFile(const std::filesystem::path& path, const std::string& fileLabel) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(fileLabel, "", "cannot read the file");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return Json::parse(ss.str());
  } catch (const Json::parse_error& e) {
    // e.what() carries the line and column.
    std::string what = e.what();
    auto at = what.find("parse error");
    throw ContentError(fileLabel, "", at == std::string::npos ? what : what.substr(at));
  }
}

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
  project_ = ParseProjectSettings(ReadJsonFile(root_ / "project.json", (root_ / "project.json").string()),
                                  (root_ / "project.json").string());
}

ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::Build(const std::string& name, Scene& scene) {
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
  ContentFileLoader::Scope s(loader, "objects");
  const Json& list = doc["objects"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    ContentFileLoader::Scope si(loader, i);
    scene.AddRoot(loader.ReadObject(list[i]));
  }
  loader.RunDeferred();
}

bool ContentLibrary::HasTemplateFile(const std::string& name) const {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return false;
  // No throw: a name too long for the file system is a template that is not there.
  std::error_code ec;
  return std::filesystem::is_regular_file(root_ / "templates" / (name + ".json"), ec);
}

const SceneObject& ContentLibrary::Template(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end()) return *it->second;
  std::filesystem::path file = root_ / "templates" / (name + ".json");
  if (!HasTemplateFile(name)) throw ContentError(file.string(), "", "no template named \"" + name + "\"");
  return AddTemplate(name, ReadJsonFile(file, file.string()), file.string());
}

const SceneObject& ContentLibrary::AddTemplate(const std::string& name, const Json& doc, const std::string& label) {
  ContentFileLoader loader(*this, label);
  if (!doc.is_object()) loader.Fail("expected the template's root object");
  if (doc.contains("name") && doc["name"] != name) {
    ContentFileLoader::Scope s(loader, "name");
    loader.Fail("the template's root must be named after its file (\"" + name + "\")");
  }
  loading_.insert(name);
  std::unique_ptr<SceneObject> root;
  try {
    root = loader.ReadObject(doc);
  } catch (...) {
    loading_.erase(name);
    throw;
  }
  root->name = name;
  SceneObject* raw = root.get();
  // Register before resolving references, so templates may refer to each other.
  templates_[name] = std::move(root);
  loader.templateRoot = raw;
  try {
    loader.RunDeferred();
  } catch (...) {
    templates_.erase(name);
    loading_.erase(name);
    throw;
  }
  loading_.erase(name);
  return *raw;
}

}  // namespace platform
