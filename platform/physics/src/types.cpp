/*
 * Registers the physics components under string names with their getters and setters, and loads
 * the small joint structs from JSON. A base type is registered before the types that extend it,
 * and a derived type lists just what it adds. Within a type the order of properties matters where
 * one setter changes what another controls. The loaders write into an existing value and report
 * bad input through FieldReader.
 */
#include "platform/core/types.h"

#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

namespace platform {
namespace {
// An absent key leaves out as it was, so the value already in the struct serves as the default.
// The read after the two checks relies on Fail not returning.
template <class T>
void ReadNumber(const Json& j, const char* key, float& out, FieldReader& r) {
  if (auto it = j.find(key); it != j.end()) {
    if (!it->is_number()) r.Fail(std::string("\"") + key + "\" expects a number");
    // A JSON number can be a double such as 1e300 that no float can hold, so the range is tested
    // before the conversion.
    if (!NumberFits<float>(*it)) r.Fail(std::string("\"") + key + "\" is out of range");
    out = it->get<float>();
  }
}
void ExpectObject(const Json& j, FieldReader& r) {
  // Without this test an array or a number would load without complaint: find on a JSON value that
  // is not an object returns end(), and all fields would look absent.
  if (!j.is_object()) r.Fail("expected an object");
}
}  // namespace

// Loads over v in place: {"motorSpeed": 90} changes the speed and keeps the torque that v had.
void FieldCodec<JointMotor>::Load(const Json& j, JointMotor& v, FieldReader& r) {
  ExpectObject(j, r);
  ReadNumber<JointMotor>(j, "motorSpeed", v.motorSpeed, r);
  ReadNumber<JointMotor>(j, "maxMotorTorque", v.maxMotorTorque, r);
}
void FieldCodec<JointSuspension>::Load(const Json& j, JointSuspension& v, FieldReader& r) {
  ExpectObject(j, r);
  ReadNumber<JointSuspension>(j, "dampingRatio", v.dampingRatio, r);
  ReadNumber<JointSuspension>(j, "frequency", v.frequency, r);
  ReadNumber<JointSuspension>(j, "angle", v.angle, r);
}
// The limits are read one by one, so giving only "max" leaves the present min in force.
void FieldCodec<JointAngleLimits>::Load(const Json& j, JointAngleLimits& v, FieldReader& r) {
  ExpectObject(j, r);
  ReadNumber<JointAngleLimits>(j, "min", v.min, r);
  ReadNumber<JointAngleLimits>(j, "max", v.max, r);
}

// The strings are independent of the C++ names, so renaming a member does not rename its property.
// A new subtype belongs after its base.
void RegisterPhysicsTypes() {
  auto& reg = TypeRegistry::Get();
  reg.Register<RigidBody, Component>("RigidBody", [](TypeBuilder<RigidBody>& t) {
    t.Property("bodyType", &RigidBody::bodyType, &RigidBody::SetBodyType);
    t.Property("simulated", &RigidBody::simulated, &RigidBody::SetSimulated);
    // mass before useAutoMass: setting the mass switches auto mass off.
    t.Property("mass", &RigidBody::mass, &RigidBody::SetMass);
    // Applied in this order, a mass of 5 with useAutoMass true ends with automatic mass on; the
    // other way round, setting the mass would switch it off again.
    t.Property("useAutoMass", &RigidBody::useAutoMass, &RigidBody::SetUseAutoMass);
    // centerOfMass before autoCenterOfMass: setting the centre switches the automatic one off.
    t.Property("centerOfMass", &RigidBody::centerOfMass, &RigidBody::SetCenterOfMass);
    // Has the last word over centerOfMass, as useAutoMass has over mass.
    t.Property("autoCenterOfMass", &RigidBody::autoCenterOfMass, &RigidBody::SetAutoCenterOfMass);
    t.Property("linearDrag", &RigidBody::linearDrag, &RigidBody::SetLinearDrag);
    t.Property("angularDrag", &RigidBody::angularDrag, &RigidBody::SetAngularDrag);
    t.Property("gravityScale", &RigidBody::gravityScale, &RigidBody::SetGravityScale);
    t.Property("continuous", &RigidBody::continuous, &RigidBody::SetContinuous);
    t.Property("fixedRotation", &RigidBody::fixedRotation, &RigidBody::SetFixedRotation);
    t.Property("velocity", &RigidBody::velocity, &RigidBody::SetVelocity);
    t.Property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::SetAngularVelocity);
    t.Operation("WakeUp", &RigidBody::WakeUp);
  });
  // Holds what the four shapes below share; their own registrations add only geometry.
  reg.Register<Collider, Component>("Collider", [](TypeBuilder<Collider>& t) {
    t.Property("isTrigger", &Collider::isTrigger, &Collider::SetTrigger);
    t.Property("density", &Collider::density, &Collider::SetDensity);
    t.Property("friction", &Collider::friction, &Collider::SetFriction);
    t.Property("bounciness", &Collider::bounciness, &Collider::SetBounciness);
    t.Property("offset", &Collider::offset, &Collider::SetOffset);
  });
  reg.Register<BoxCollider, Collider>("BoxCollider", [](TypeBuilder<BoxCollider>& t) {
    t.Property("size", &BoxCollider::size, &BoxCollider::SetSize);
    t.Property("edgeRadius", &BoxCollider::edgeRadius, &BoxCollider::SetEdgeRadius);
  });
  reg.Register<CircleCollider, Collider>("CircleCollider", [](TypeBuilder<CircleCollider>& t) {
    t.Property("radius", &CircleCollider::radius, &CircleCollider::SetRadius);
  });
  reg.Register<PolygonCollider, Collider>("PolygonCollider", [](TypeBuilder<PolygonCollider>& t) {
    t.Property("points", &PolygonCollider::points, &PolygonCollider::SetPoints);
  });
  reg.Register<ChainCollider, Collider>("ChainCollider", [](TypeBuilder<ChainCollider>& t) {
    t.Property("points", &ChainCollider::points, &ChainCollider::SetPoints);
    t.Property("loop", &ChainCollider::loop, &ChainCollider::SetLoop);
  });
  reg.Register<Joint, Component>("Joint", [](TypeBuilder<Joint>& t) {
    // Registered as a bare member, while the other entries pair a getter with a setter. A write
    // through this entry therefore runs no Joint setter.
    t.Field("connectedBody", &Joint::connectedBody);
    t.Property("enableCollision", &Joint::enableCollision, &Joint::SetEnableCollision);
    t.Property("anchor", &Joint::anchor, &Joint::SetAnchor);
    t.Property("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor,
               &Joint::SetAutoConfigureConnectedAnchor);
    t.Property("connectedAnchor", &Joint::connectedAnchor, &Joint::SetConnectedAnchor);
  });
  reg.Register<WheelJoint, Joint>("WheelJoint", [](TypeBuilder<WheelJoint>& t) {
    // Motor and suspension are grouped values, which is what the FieldCodec loaders above are for;
    // a partly filled JSON object keeps the remaining members.
    t.Property("motor", &WheelJoint::motor, &WheelJoint::SetMotor);
    t.Property("useMotor", &WheelJoint::useMotor, &WheelJoint::SetUseMotor);
    t.Property("suspension", &WheelJoint::suspension, &WheelJoint::SetSuspension);
  });
  reg.Register<FixedJoint, Joint>("FixedJoint", [](TypeBuilder<FixedJoint>& t) {
    // Spring values are plain properties here, whereas a wheel joint keeps its own inside
    // suspension.
    t.Property("frequency", &FixedJoint::frequency, &FixedJoint::SetFrequency);
    t.Property("dampingRatio", &FixedJoint::dampingRatio, &FixedJoint::SetDampingRatio);
  });
  reg.Register<RevoluteJoint, Joint>("RevoluteJoint", [](TypeBuilder<RevoluteJoint>& t) {
    // Limits and motor have switches of their own, so values can be set while the feature is off.
    t.Property("useLimits", &RevoluteJoint::useLimits, &RevoluteJoint::SetUseLimits);
    t.Property("limits", &RevoluteJoint::limits, &RevoluteJoint::SetLimits);
    t.Property("useMotor", &RevoluteJoint::useMotor, &RevoluteJoint::SetUseMotor);
    t.Property("motor", &RevoluteJoint::motor, &RevoluteJoint::SetMotor);
  });
}

}  // namespace platform
