/*
 * Builds object trees from JSON by recursive descent and connects them in a second step.
 * ReadObject reads an entry, its components and its children, or clones a template when the entry
 * places one, and hands field values to the registered codecs with itself as their FieldReader.
 * Scope objects record the path down to the current value, which Fail puts into errors and Defer
 * saves for later. The caller sets the context for references, reads the objects, puts them where
 * paths can find them and then calls RunDeferred. Placements and template references call back
 * into the library, which reads the other file with a loader of its own.
 */
#pragma once
// The reader of one content file, shared by the scene and template loader (content.cpp) and the Tiled
// map loader (tiled.cpp): it tracks the place in the file for errors and resolves references once the
// file's objects exist. Internal to platform/content.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/content/content.h"

namespace platform {

namespace content_detail {

// Whether a JSON number fits a float: one beyond its range would become infinite.
inline bool FitsFloat(const Json& j) {
  // Compares as double, before any narrowing: 1e39 is refused, 1e38 passes. The value must be a
  // number already, since get throws on other types.
  return std::fabs(j.get<double>()) <= std::numeric_limits<float>::max();
}
// Escapes a key for use in a JSON pointer, where "/" separates tokens and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c". Working character by character keeps the added "~" from being escaped
// again.
inline std::string EscapeToken(const std::string& t) {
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
}  // namespace content_detail
using content_detail::EscapeToken;
using content_detail::FitsFloat;

/// Reads one content file: tracks where in it we are, resolves references once the file's objects exist.
class ContentFileLoader final : public FieldReader {
 public:
  // Keeps a reference to the library, which must outlive the loader.
  ContentFileLoader(ContentLibrary& library, std::string file) : library_(library), file_(std::move(file)) {}

  // The context that {"path": ...} references resolve in: a scene's roots or a template's root.
  Scene* scene = nullptr;
  // Takes precedence over scene when both are set.
  SceneObject* templateRoot = nullptr;
  // A Tiled map's objects by id, for {"object": id} and {"object": id, "path": "A/B"} references.
  const std::map<long long, SceneObject*>* objectIds = nullptr;
  // When set, errors name this place (a Tiled map's object and property) instead of a JSON pointer.
  std::string place;

  // Pointer() is evaluated here, while the callers' scopes are still open. As Fail does not
  // return, code after a failed check can rely on what was checked.
  [[noreturn]] void Fail(const std::string& reason) override { throw ContentError(file_, Pointer(), reason); }

  // Saves the place now, because the scopes are closed by the time the function runs.
  void Defer(std::function<void()> fn) override { deferred_.push_back({Pointer(), std::move(fn)}); }

  SceneObject* ResolveObject(const Json& ref) override {
    // The "object" form exists only where an id table was supplied; elsewhere the key is refused
    // below as unknown. With both "template" and "path" present, the template decides and the path
    // is not read.
    if (objectIds && ref.contains("object")) return ResolveMapObject(ref);
    for (auto& [key, value] : ref.items())
      if (key != "path" && key != "template") Fail("unknown key \"" + key + "\" in a reference");
    if (ref.contains("template")) {
      if (!ref["template"].is_string())
        Fail("a template reference names a template: {\"template\": \"Name\"}");
      std::string name = ref["template"].get<std::string>();
      // Checked before loading so that the error names the place of the reference in this file,
      // not the template's path.
      if (!library_.HasTemplateFile(name) && !library_.templates_.count(name))
        Fail("no template named \"" + name + "\" (no file templates/" + name + ".json)");
      // Yields the library's shared template itself, not a copy. The cast only fits the return
      // type.
      return const_cast<SceneObject*>(&library_.Template(name));
    }
    if (!ref.contains("path") || !ref["path"].is_string())
      Fail("a reference is {\"path\": \"A/B\"} or {\"template\": \"Name\"}");
    std::string path = ref["path"].get<std::string>();
    SceneObject* found = nullptr;
    if (templateRoot) {
      // Paths start below the root. In a template named Car_1, "Body/Wheel" and "Car_1/Body/Wheel"
      // reach the same object, and "" and "Car_1" both mean the root. The plain path is tried
      // first, so a real child with the root's name wins.
      Transform* t = path.empty() ? &templateRoot->transform() : templateRoot->transform().Find(path);
      // The same path with the root's own name in front also works.
      if (!t && path.rfind(templateRoot->name + "/", 0) == 0)
        t = templateRoot->transform().Find(path.substr(templateRoot->name.size() + 1));
      if (!t && path == templateRoot->name) t = &templateRoot->transform();
      found = t ? &t->object() : nullptr;
    } else if (scene) {
      found = scene->FindPath(path);
    }
    // Also reached when neither a template root nor a scene has been set.
    if (!found) Fail("no object at path \"" + path + "\"");
    return found;
  }

  // Expects objectIds to be set and "object" to be present, as ResolveObject has checked.
  SceneObject* ResolveMapObject(const Json& ref) {
    for (auto& [key, value] : ref.items())
      if (key != "object" && key != "path") Fail("unknown key \"" + key + "\" in a reference");
    if (!ref["object"].is_number_integer()) Fail("a map object reference is {\"object\": id}");
    long long id = ref["object"].get<long long>();
    auto it = objectIds->find(id);
    if (it == objectIds->end()) Fail("no object with id " + std::to_string(id) + " in the map");
    if (!ref.contains("path")) return it->second;
    if (!ref["path"].is_string()) Fail("a path inside a map object is a string: \"A/B\"");
    std::string path = ref["path"].get<std::string>();
    // The path starts below the map object: id 7 with "A/B" looks for A among the children of
    // object 7, and an empty path means the object itself.
    Transform* t = path.empty() ? &it->second->transform() : it->second->transform().Find(path);
    if (!t) Fail("object " + std::to_string(id) + " has nothing at \"" + path + "\"");
    return &t->object();
  }

  void RunDeferred() {
    // Deferred work may defer more (a vector of references); run until none is left.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      // Moved out of the list first: the function may call Defer, and growing the vector would
      // invalidate a reference into it. For the same reason the loop uses an index and reads the
      // size again on each turn.
      auto item = std::move(deferred_[i]);
      savedPointer_ = item.pointer;
      // Makes Pointer() report where the work was deferred. Work deferred from inside it inherits
      // that place.
      usingSaved_ = true;
      item.fn();
      usingSaved_ = false;
    }
    deferred_.clear();
  }

  // ---- JSON pointer tracking ----
  struct Scope {
    ContentFileLoader& l;
    // A Scope is a local variable whose lifetime matches the reading of one key or index. Nested
    // scopes add up to a pointer such as /objects/0/components/1/mass.
    Scope(ContentFileLoader& loader, const std::string& token) : l(loader) {
      l.tokens_.push_back(EscapeToken(token));
    }
    Scope(ContentFileLoader& loader, std::size_t index) : l(loader) {
      l.tokens_.push_back(std::to_string(index));
    }
    // Removes the last token, also when an exception unwinds, so scopes must close in the reverse
    // order of opening.
    ~Scope() { l.tokens_.pop_back(); }
  };

  std::string Pointer() const {
    // A deferred place comes first, then a fixed place, then the open scopes. With no scope open
    // the result is empty, which points at the whole document.
    if (usingSaved_) return savedPointer_;
    if (!place.empty()) return place;
    std::string p;
    for (auto& t : tokens_) p += "/" + t;
    return p;
  }

  // ---- objects ----
  std::unique_ptr<SceneObject> ReadObject(const Json& j) {
    if (!j.is_object()) Fail("expected an object entry");
    // Placements accept other keys, so they branch off before the key check.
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
    // Recurses through ReadObject, so a child may itself be a template placement.
    ReadChildren(j, *o);
    return o;
  }

  std::unique_ptr<SceneObject> ReadPlacement(const Json& j) {
    static const std::set<std::string> keys = {"template", "name",     "tag",   "layer",     "active",
                                               "position", "rotation", "scale", "overrides", "children"};
    CheckKeys(j, keys);
    std::string name;
    {
      Scope s(*this, "template");
      if (!j["template"].is_string()) Fail("expected a template name");
      name = j["template"].get<std::string>();
      if (!library_.HasTemplateFile(name) && !library_.templates_.count(name))
        Fail("no template named \"" + name + "\" (no file templates/" + name + ".json)");
      // A name still in loading_ means that this placement lies inside that template, directly or
      // through others. Asking the library for it would recurse or return a tree whose references
      // are not resolved yet.
      if (library_.loading_.count(name)) Fail("template \"" + name + "\" places itself");
    }
    const SceneObject* tmpl = nullptr;
    {
      Scope s(*this, "template");
      // May read the template's file now; its errors then name that file.
      tmpl = &library_.Template(name);
    }
    // What follows changes only this clone; the library's template stays as loaded.
    auto o = CloneTree(*tmpl);
    if (j.contains("name")) o->name = ReadString(j, "name", o->name);
    // Runs before the overrides, so an override with an empty path, which targets the root, wins
    // over the same key on the placement.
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
    // Extra children come after the overrides, so override paths can reach only objects that came
    // from the template. The new children are added to the ones already cloned.
    ReadChildren(j, *o);
    return o;
  }

  void ReadOverride(const Json& j, SceneObject& root) {
    if (!j.is_object()) Fail("expected an override object");
    static const std::set<std::string> keys = {"path",     "tag",      "layer", "active",
                                               "position", "rotation", "scale", "components"};
    CheckKeys(j, keys);
    std::string path = ReadString(j, "path", "");
    // Unlike a reference, an override path does not accept the root's own name in front.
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
        // Looks fields up in the component's actual type, so those of a derived type can be set
        // under the base name. Here "type" gets no special treatment and counts as a field name.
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
    // A type without a create function is registered only as a base for others.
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
      // In a component list entry "type" sits among the fields and has been used already.
      if (skipType && key == "type") continue;
      Scope s(*this, key);
      // Handled apart from the type's registered fields, so it works for any component.
      if (key == "enabled") {
        if (!value.is_boolean()) Fail("expected true or false");
        c.SetEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* f = type.FindField(key);
      if (!f) Fail("unknown field \"" + key + "\" of " + type.name);
      // The codec receives this loader, so it reports errors at the current key and can defer
      // references until the objects exist.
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

  // Applies the keys shared by new objects, placements and overrides. A key that is absent changes
  // nothing, which lets a clone keep the template's values.
  void ReadCommon(const Json& j, SceneObject& o) {
    if (j.contains("tag")) o.tag = ReadString(j, "tag", o.tag);
    if (j.contains("layer")) {
      Scope s(*this, "layer");
      const Json& v = j["layer"];
      // Only a JSON number is taken as an index; the string "12" is looked up as a layer name.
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
      // For a clone at depth 5, [1, 2] gives (1, 2, 5), while [1, 2, 0] sets the depth to 0.
      if (j["position"].size() == 2) p.z = o.transform().localPosition().z;  // [x, y] keeps the depth
      o.transform().SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
      Scope s(*this, "rotation");
      if (!j["rotation"].is_number()) Fail("expected degrees");
      // Tested before the conversion, since a number too large for a float would turn the rotation
      // infinite.
      if (!FitsFloat(j["rotation"])) Fail("number out of range");
      o.transform().SetLocalRotation(j["rotation"].get<float>());
    }
    if (j.contains("scale")) {
      Scope s(*this, "scale");
      const Json& v = j["scale"];
      if (v.is_number()) {
        if (!FitsFloat(v)) Fail("number out of range");
        float k = v.get<float>();
        // A single number scales z as well, whereas two numbers set z to 1 rather than keep the
        // old value as position does: 2 gives (2, 2, 2) and [2, 3] gives (2, 3, 1).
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
        // Opens the key's scope so that the error points at the key itself, not at the object
        // around it.
        Scope s(*this, key);
        Fail("unknown key \"" + key + "\"");
      }
  }

  std::string ReadString(const Json& j, const char* key, const std::string& fallback) {
    // The fallback covers only an absent key; a value of another type is an error.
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
  // Path to the value being read, one escaped token for each open Scope.
  std::vector<std::string> tokens_;
  std::vector<DeferredItem> deferred_;
  std::string savedPointer_;
  // True while a deferred function runs; the open scopes then no longer describe its place.
  bool usingSaved_ = false;
};

}  // namespace platform
