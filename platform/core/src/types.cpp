/*
 * Implements the parts of the type registry that are not templates: reading vectors and colours,
 * looking types up, invoking operations by name, dumping state and copying trees. A TypeInfo links
 * to its base type, and lookups walk that chain from the derived type upwards while field visits
 * run from the base downwards. Dumps and copies both go through ForEachField, so a field declared
 * once takes part in each. Codecs report bad input through FieldReader::Fail, which does not
 * return, so the code after a check can rely on it.
 */
#include "platform/core/types.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/behaviour.h"

namespace platform {

// The base class is initialised first, so the message is built before the strings are moved into
// the members. An empty pointer is shown as "/" in the message but stays empty in the member.
ContentError::ContentError(std::string f, std::string p, std::string r)
    : std::runtime_error(f + ":" + (p.empty() ? std::string("/") : p) + ": " + r),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)) {}

namespace {
// Uses the float codec so that each element gets the same type and range checks as a plain float
// field.
float Number(const Json& j, FieldReader& r) {
  float v = 0;
  FieldCodec<float>::Load(j, v, r);
  return v;
}
}  // namespace

void FieldCodec<Vec2>::Load(const Json& j, Vec2& v, FieldReader& r) {
  if (!j.is_array() || j.size() != 2) r.Fail("expected [x, y]");
  v = {Number(j[0], r), Number(j[1], r)};
}

// Two numbers are enough: [1, 2] loads as (1, 2, 0).
void FieldCodec<Vec3>::Load(const Json& j, Vec3& v, FieldReader& r) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) r.Fail("expected [x, y] or [x, y, z]");
  v = {Number(j[0], r), Number(j[1], r), j.size() == 3 ? Number(j[2], r) : 0.0f};
}

void FieldCodec<Color>::Load(const Json& j, Color& v, FieldReader& r) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') r.Fail("expected \"#rrggbb\" or \"#rrggbbaa\"");
    unsigned value = 0;
    // Parsing stops at the first character that is not a hex digit, so "#12zz56" leaves end short
    // of the string's end and is refused.
    auto [end, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size())
      r.Fail("expected hexadecimal digits in \"" + s + "\"");
    // Six digits get an opaque alpha appended, so both forms unpack alike: "#ff8000" becomes
    // 0xff8000ff, that is red 1, green 128/255, blue 0, alpha 1.
    if (s.size() == 7) value = (value << 8) | 0xff;
    v = {((value >> 24) & 0xff) / 255.0f, ((value >> 16) & 0xff) / 255.0f, ((value >> 8) & 0xff) / 255.0f,
         (value & 0xff) / 255.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    r.Fail("expected [r, g, b], [r, g, b, a] or \"#rrggbb\"");
  v = {Number(j[0], r), Number(j[1], r), Number(j[2], r), j.size() == 4 ? Number(j[3], r) : 1.0f};
}

// ---- TypeInfo ----

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  // The nearest declaration wins: a field in the derived type hides one of the same name in a
  // base.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->operations)
      if (o.name == n) return &o;
  return nullptr;
}

// Compares addresses, which works because the registry keeps one TypeInfo per type. A type counts
// as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// A name declared in both base and derived type is visited twice, the derived one last, so in a
// dump its value is the one that remains.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
  if (base) base->ForEachField(fn);
  for (auto& f : fields) fn(f);
}

// ---- TypeRegistry ----

TypeRegistry::TypeRegistry() {
  // create stays empty for these two roots, so CopyStructure refuses a component whose type is one
  // of them.
  auto add = [this](const char* name, std::type_index type, const TypeInfo* base, int indexKey) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    info->base = base;
    info->indexKey = indexKey;
    return &Add(std::move(info));
  };
  // Added first because Behaviour needs its address as base.
  const TypeInfo* component = add("Component", typeid(Component), nullptr, detail::IndexKeyOf<Component>());
  add("Behaviour", typeid(Behaviour), component, detail::IndexKeyOf<Behaviour>());
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

// The name check comes before any change, so a throw leaves the registry as it was. The maps hold
// plain pointers that stay valid as types_ grows, since only the unique_ptrs move.
const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  if (auto it = byName_.find(info->name); it != byName_.end())
    throw std::logic_error("two component types named \"" + info->name + "\"");
  const TypeInfo* raw = info.get();
  byName_[raw->name] = raw;
  byType_.emplace(raw->type, raw);
  types_.push_back(std::move(info));
  return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

// Matches the exact type only; an unregistered class derived from a registered one gives null.
const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// ---- operations ----

void InvokeOperation(Component& component, const OperationInfo& op, std::string_view text) {
  OperationArg arg;
  arg.kind = op.arg;
  switch (op.arg) {
    case ArgKind::None:
      break;
    case ArgKind::Int: {
      // The whole text must be used up: "12a", "+5" and " 5" are refused, as are numbers too large
      // for an int.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), arg.i);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument(op.name + " takes a whole number, not \"" + std::string(text) + "\"");
      break;
    }
    case ArgKind::Float: {
      // strtof needs a terminating zero, which a string_view does not promise, hence the copy.
      std::string s(text);
      char* end = nullptr;
      arg.f = std::strtof(s.c_str(), &end);
      // The finite check refuses "inf" and "nan", which strtof accepts, and "1e99", which
      // overflows to infinity.
      if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(arg.f))
        throw std::invalid_argument(op.name + " takes a number, not \"" + s + "\"");
      break;
    }
    case ArgKind::String:
      arg.s = std::string(text);
      break;
  }
  op.invoke(component, arg);
}

// Returns 0 when no component has the operation; the argument is then not parsed at all, so bad
// text goes unreported.
int InvokeOnObject(SceneObject& object, std::string_view operation, std::string_view argText) {
  // Collect first: the operation may add or remove components.
  std::vector<std::pair<Ref<Component>, const OperationInfo*>> targets;
  for (auto& c : object.components())
    if (const TypeInfo* t = c->type())
      if (const OperationInfo* op = t->FindOperation(operation))
        targets.emplace_back(Ref<Component>(c.get()), op);
  int count = 0;
  // The Ref is looked up again just before each call, so a component gone since the collection is
  // skipped and not counted.
  for (auto& [ref, op] : targets)
    if (Component* c = ref.get()) {
      InvokeOperation(*c, *op, argText);
      ++count;
    }
  return count;
}

// ---- dumps ----

Json DumpComponent(const Component& component) {
  // A component without a registered type still gets an entry, with just its type and enabled
  // flag.
  Json out = Json::object();
  const TypeInfo* t = component.type();
  out["type"] = t ? t->name : "unregistered";
  out["enabled"] = component.enabled();
  if (t) t->ForEachField([&](const FieldInfo& f) { out[f.name] = f.dump(component); });
  return out;
}

Json DumpObject(const SceneObject& o) {
  const Transform& tr = o.transform();
  Json out{{"name", o.name}, {"tag", o.tag}, {"layer", o.layer}, {"active", o.activeSelf()}};
  Vec3 p = tr.localPosition(), s = tr.localScale();
  out["position"] = {p.x, p.y, p.z};
  out["rotation"] = tr.localRotation();
  out["scale"] = {s.x, s.y, s.z};
  // Created before the loop so that an object with no components still dumps an empty array.
  out["components"] = Json::array();
  for (auto& c : o.components()) out["components"].push_back(DumpComponent(*c));
  out["children"] = Json::array();
  for (auto& c : o.children()) out["children"].push_back(DumpObject(*c));
  return out;
}

// ---- copying ----

namespace {
struct ComponentPair {
  const Component* source;
  Component* copy;
};

// First pass: builds the objects and default components, and records each source with its copy.
// Field values wait, because a reference may point to something further on in the tree that has no
// copy yet.
std::unique_ptr<SceneObject> CopyStructure(const SceneObject& src, CloneMap& map,
                                           std::vector<ComponentPair>& pairs) {
  auto dst = std::make_unique<SceneObject>(src.name);
  dst->tag = src.tag;
  dst->layer = src.layer;
  dst->SetActive(src.activeSelf());  // not in a scene yet: no callbacks
  dst->transform().SetLocalPosition(src.transform().localPosition());
  dst->transform().SetLocalRotation(src.transform().localRotation());
  dst->transform().SetLocalScale(src.transform().localScale());
  map.Add(&src, dst.get());
  for (auto& c : src.components()) {
    const TypeInfo* t = c->type();
    if (!t || !t->create)
      throw std::logic_error("cannot copy \"" + src.Path() + "\": its component type is not registered");
    std::unique_ptr<Component> copy = t->create();
    copy->SetEnabled(c->enabled());
    // The tree takes ownership here; the raw pointer is kept only for the map and the pairs.
    Component* raw = dst->AttachComponent(std::move(copy));
    map.Add(c.get(), raw);
    pairs.push_back({c.get(), raw});
  }
  for (auto& child : src.children()) dst->AddChild(CopyStructure(*child, map, pairs));
  return dst;
}
}  // namespace

// Second pass: with the map complete, fields are copied and references translated. A reference to
// a sibling inside the tree ends up at the sibling's copy, while one to an object outside still
// points to that object.
std::unique_ptr<SceneObject> CloneTree(const SceneObject& source) {
  CloneMap map;
  std::vector<ComponentPair> pairs;
  auto root = CopyStructure(source, map, pairs);
  for (auto& pair : pairs) {
    // Named copies: clang before 16 cannot capture structured bindings.
    const Component* src = pair.source;
    Component* dst = pair.copy;
    if (const TypeInfo* t = src->type())
      t->ForEachField([&](const FieldInfo& f) { f.copy(*src, *dst, map); });
  }
  return root;
}

}  // namespace platform
