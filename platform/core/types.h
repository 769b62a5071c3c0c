#pragma once
// The type registry. Each component type declares once its designer fields and its callable
// operations; that one declaration serves content loading, copying (with references into the copied
// tree remapped), binding buttons and host messages to operations by name, and state dumps.
//
//   registry.Register<Car, Behaviour>("Car", [](TypeBuilder<Car>& t) {
//     t.Field("maxSpeed", &Car::maxSpeed);
//     t.Operation("GasDown", &Car::GasDown);
//   });
//
// A field's C++ type needs a FieldCodec<T> (below for plain types, refs, vectors and enums; modules
// add their own for curves, sprites and clips).

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

using Json = nlohmann::json;

/// A content error: which file, where in it (a JSON pointer) and why.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string pointer, std::string reason);
  const std::string file, pointer, reason;
};

/// What a field codec may ask of the loader while a file is read.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  /// Fails the load at the current place with this reason.
  [[noreturn]] virtual void Fail(const std::string& reason) = 0;
  /// Runs fn once the whole file's objects exist (references are resolved that way). Errors thrown
  /// from fn are reported at the place where Defer was called.
  virtual void Defer(std::function<void()> fn) = 0;
  /// The object a reference names: {"path": "A/B"} inside the same file, {"template": "Name"}.
  /// Only valid inside a deferred fn.
  virtual SceneObject* ResolveObject(const Json& ref) = 0;
};

/// Source object or component -> its copy, while a tree is copied.
class CloneMap {
 public:
  void Add(const Trackable* source, Trackable* copy) { map_[source] = copy; }
  /// The copy of `source` if it lies inside the copied tree, else `source` itself.
  template <class T>
  T* Map(T* source) const {
    if (!source) return nullptr;
    auto it = map_.find(static_cast<const Trackable*>(source));
    return it == map_.end() ? source : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const Trackable*, Trackable*> map_;
};

/// Serialisation of one field type. Specialise for new field types; the default copy is assignment.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
struct PlainCodec {
  static void Copy(const T& source, T& target, const CloneMap&) { target = source; }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
  static void Load(const Json& j, bool& v, FieldReader& r) {
    if (!j.is_boolean()) r.Fail("expected true or false");
    v = j.get<bool>();
  }
  static Json Dump(const bool& v) { return v; }
};

/// Whether a JSON number holds a value of T: for an integer type, an integer in its range (a larger one
/// would wrap around to another value); for a floating-point type, a finite number within its range (a
/// larger one would become infinite, and the physics engine aborts on those). False for anything else.
template <class T>
bool NumberFits(const Json& j) {
  if constexpr (std::is_integral_v<T>) {
    if (j.is_number_unsigned()) return std::in_range<T>(j.get<std::uint64_t>());
    return j.is_number_integer() && std::in_range<T>(j.get<std::int64_t>());
  } else {
    static_assert(std::is_floating_point_v<T>);
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    return d >= -static_cast<double>(std::numeric_limits<T>::max()) &&
           d <= static_cast<double>(std::numeric_limits<T>::max());  // false for NaN
  }
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainCodec<T> {
  static void Load(const Json& j, T& v, FieldReader& r) {
    if (!j.is_number_integer()) r.Fail("expected an integer");
    if (!NumberFits<T>(j))
      r.Fail("expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
             std::to_string(std::numeric_limits<T>::max()));
    v = j.get<T>();
  }
  static Json Dump(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainCodec<T> {
  static void Load(const Json& j, T& v, FieldReader& r) {
    if (!j.is_number()) r.Fail("expected a number");
    if (!NumberFits<T>(j)) r.Fail("number out of range");
    v = j.get<T>();
  }
  static Json Dump(const T& v) { return v; }
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
  static void Load(const Json& j, std::string& v, FieldReader& r) {
    if (!j.is_string()) r.Fail("expected a string");
    v = j.get<std::string>();
  }
  static Json Dump(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2> {
  static void Load(const Json& j, Vec2& v, FieldReader& r);
  static Json Dump(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {
  static void Load(const Json& j, Vec3& v, FieldReader& r);
  static Json Dump(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
/// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> : PlainCodec<Color> {
  static void Load(const Json& j, Color& v, FieldReader& r);
  static Json Dump(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

/// Names of an enum's values for content files: specialise with
///   template <> struct EnumNames<BodyType> { static constexpr std::pair<BodyType, const char*> values[] =
///   {...}; };
template <class E>
struct EnumNames;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
  static void Load(const Json& j, E& v, FieldReader& r) {
    if (j.is_string()) {
      for (auto& [value, name] : EnumNames<E>::values)
        if (j.get<std::string>() == name) {
          v = value;
          return;
        }
      std::string known;
      for (auto& [value, name] : EnumNames<E>::values) known += std::string(known.empty() ? "" : ", ") + name;
      r.Fail("unknown value \"" + j.get<std::string>() + "\" (one of: " + known + ")");
    }
    r.Fail("expected one of the names of the value");
  }
  static Json Dump(const E& v) {
    for (auto& [value, name] : EnumNames<E>::values)
      if (value == v) return name;
    return static_cast<long long>(v);
  }
};

/// A reference to an object, or to a component of type T on the object it names.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Load(const Json& j, Ref<T>& v, FieldReader& r) {
    v.reset();
    if (j.is_null()) return;
    if (!j.is_object()) r.Fail("expected a reference ({\"path\": ...} or {\"template\": ...}) or null");
    Ref<T>* target = &v;
    FieldReader* reader = &r;
    r.Defer([target, reader, j] {
      SceneObject* o = reader->ResolveObject(j);
      if constexpr (std::is_same_v<T, SceneObject>) {
        *target = Ref<T>(o);
      } else {
        T* c = o->Get<T>();
        if (!c) reader->Fail("the object \"" + o->Path() + "\" has no component of the expected type");
        *target = Ref<T>(c);
      }
    });
  }
  static Json Dump(const Ref<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      return Json{{"path", v->Path()}};
    } else {
      return Json{{"path", v->object().Path()}};
    }
  }
  static void Copy(const Ref<T>& source, Ref<T>& target, const CloneMap& map) {
    target = Ref<T>(map.Map(source.get()));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Load(const Json& j, std::vector<T>& v, FieldReader& r) {
    if (!j.is_array()) r.Fail("expected an array");
    // Elements keep stable addresses for deferred reference fix-ups: size once, then fill.
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Load(j[i], v[i], r);
  }
  static Json Dump(const std::vector<T>& v) {
    Json out = Json::array();
    for (auto& e : v) out.push_back(FieldCodec<T>::Dump(e));
    return out;
  }
  static void Copy(const std::vector<T>& source, std::vector<T>& target, const CloneMap& map) {
    target.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) FieldCodec<T>::Copy(source[i], target[i], map);
  }
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, FieldReader&)> load;
  std::function<Json(const Component&)> dump;
  std::function<void(const Component& source, Component& target, const CloneMap&)> copy;
};

enum class ArgKind { None, Int, Float, String };

struct OperationArg {
  ArgKind kind = ArgKind::None;
  int i = 0;
  float f = 0;
  std::string s;
};

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OperationArg&)> invoke;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::type_index type = typeid(void);
  /// Makes a default instance; empty for abstract types.
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  /// The per-frame hooks the class overrides (detail::HookBit).
  unsigned hooks = detail::kAllHooks;
  /// The component index key of the class (detail::IndexKeyOf), or -1.
  int indexKey = -1;

  /// The field of this name here or in a base type.
  const FieldInfo* FindField(std::string_view name) const;
  const OperationInfo* FindOperation(std::string_view name) const;
  bool IsA(const TypeInfo& other) const;
  /// Every field, bases first.
  void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class V>
  TypeBuilder& Field(std::string name, V T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [member](Component& c, const Json& j, FieldReader& r) {
      FieldCodec<V>::Load(j, static_cast<T&>(c).*member, r);
    };
    f.dump = [member](const Component& c) { return FieldCodec<V>::Dump(static_cast<const T&>(c).*member); };
    f.copy = [member](const Component& s, Component& t, const CloneMap& map) {
      FieldCodec<V>::Copy(static_cast<const T&>(s).*member, static_cast<T&>(t).*member, map);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A field whose value, as loaded from content, `check` vets before it is kept: `check` rejects it by
  /// calling FieldReader::Fail, so the error names the file and the place.
  template <class V>
  TypeBuilder& Field(std::string name, V T::*member, std::function<void(const V&, FieldReader&)> check) {
    Field(std::move(name), member);
    FieldInfo& f = info_.fields.back();
    f.load = [member, check = std::move(check)](Component& c, const Json& j, FieldReader& r) {
      V& value = static_cast<T&>(c).*member;
      FieldCodec<V>::Load(j, value, r);
      check(value, r);
    };
    return *this;
  }

  /// A field with custom access (for values behind setters).
  template <class V>
  TypeBuilder& Property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [getter, setter](Component& c, const Json& j, FieldReader& r) {
      std::decay_t<V> v = (static_cast<T&>(c).*getter)();
      FieldCodec<std::decay_t<V>>::Load(j, v, r);
      (static_cast<T&>(c).*setter)(v);
    };
    f.dump = [getter](const Component& c) {
      return FieldCodec<std::decay_t<V>>::Dump((static_cast<const T&>(c).*getter)());
    };
    f.copy = [getter, setter](const Component& s, Component& t, const CloneMap& map) {
      // Through the codec, so references into a copied tree are remapped here too.
      std::decay_t<V> value{};
      FieldCodec<std::decay_t<V>>::Copy((static_cast<const T&>(s).*getter)(), value, map);
      (static_cast<T&>(t).*setter)(value);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& Operation(std::string name, void (T::*fn)()) {
    return AddOp(std::move(name), ArgKind::None,
                 [fn](Component& c, const OperationArg&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& Operation(std::string name, void (T::*fn)(int)) {
    return AddOp(std::move(name), ArgKind::Int,
                 [fn](Component& c, const OperationArg& a) { (static_cast<T&>(c).*fn)(a.i); });
  }
  TypeBuilder& Operation(std::string name, void (T::*fn)(float)) {
    return AddOp(std::move(name), ArgKind::Float,
                 [fn](Component& c, const OperationArg& a) { (static_cast<T&>(c).*fn)(a.f); });
  }
  TypeBuilder& Operation(std::string name, void (T::*fn)(const std::string&)) {
    return AddOp(std::move(name), ArgKind::String,
                 [fn](Component& c, const OperationArg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }
  TypeBuilder& Operation(std::string name, void (T::*fn)(std::string)) {
    return AddOp(std::move(name), ArgKind::String,
                 [fn](Component& c, const OperationArg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }

 private:
  TypeBuilder& AddOp(std::string name, ArgKind kind,
                     std::function<void(Component&, const OperationArg&)> fn) {
    info_.operations.push_back({std::move(name), kind, std::move(fn)});
    return *this;
  }
  TypeInfo& info_;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  /// Registers T (whose base type Base must be registered already, or be Component or Behaviour).
  /// Registering a name twice replaces nothing and returns the first registration.
  template <class T, class Base>
  const TypeInfo& Register(std::string name, const std::function<void(TypeBuilder<T>&)>& describe = {}) {
    static_assert(std::is_base_of_v<Base, T>);
    if (const TypeInfo* existing = Find(typeid(T))) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->base = Find(typeid(Base));
    info->hooks = detail::HookMaskOf<T>();
    info->indexKey = detail::IndexKeyOf<T>();
    if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> builder(*info);
    if (describe) describe(builder);
    return Add(std::move(info));
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const std::vector<std::unique_ptr<TypeInfo>>& all() const { return types_; }

 private:
  TypeRegistry();
  const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, const TypeInfo*> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

/// Parses `argText` for the operation's argument kind and invokes it. Throws std::invalid_argument
/// with a reason when the text does not fit (an int operation given "abc", say).
void InvokeOperation(Component& component, const OperationInfo& op, std::string_view argText);
/// Invokes the named operation on every component of the object that has one. Returns how many
/// components took it; throws std::invalid_argument for an argument that does not parse.
int InvokeOnObject(SceneObject& object, std::string_view operation, std::string_view argText);

/// Every registered field of the component, by name.
Json DumpComponent(const Component& component);
/// The object's name, tag, layer, active flag, transform, components and children.
Json DumpObject(const SceneObject& object);

/// Copies a tree: every object and component, fields copied, references into the tree remapped to
/// the copies. The copy is not in any scene and has had no callbacks.
std::unique_ptr<SceneObject> CloneTree(const SceneObject& source);

}  // namespace platform
