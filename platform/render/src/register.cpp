/*
 * Registers the render components with TypeRegistry under string names, giving each its base type,
 * its fields as member pointers and, for some, named operations. The fields are settings; running
 * state such as an emitter's live particles or its clock is left out.
 */
#include "platform/core/types.h"
#include "platform/render/animator.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text.h"
#include "platform/render/trail.h"

namespace platform {

void RegisterRenderTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Camera, Component>("Camera", [](TypeBuilder<Camera>& t) {
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("background", &Camera::background);
  });
  // The sorting fields are declared once on this base, and the four visual types below name it as
  // theirs instead of repeating them. Renderer sorts by layer first, then by order.
  r.Register<VisualComponent, Behaviour>("VisualComponent", [](TypeBuilder<VisualComponent>& t) {
    t.Field("sortingLayer", &VisualComponent::sortingLayer);
    t.Field("sortingOrder", &VisualComponent::sortingOrder);
  });
  r.Register<SpriteRenderer, VisualComponent>("SpriteRenderer", [](TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("color", &SpriteRenderer::color);
    t.Field("flipX", &SpriteRenderer::flipX);
    t.Field("flipY", &SpriteRenderer::flipY);
  });
  r.Register<ParticleEmitter, VisualComponent>("ParticleEmitter", [](TypeBuilder<ParticleEmitter>& t) {
    t.Field("duration", &ParticleEmitter::duration);
    t.Field("looping", &ParticleEmitter::looping);
    // The x and y of startLifetime, startSpeed and startSize are the two ends of a random range,
    // in either order.
    t.Field("startLifetime", &ParticleEmitter::startLifetime);
    t.Field("startSpeed", &ParticleEmitter::startSpeed);
    t.Field("startSize", &ParticleEmitter::startSize);
    // Each channel is picked separately between these two, so red and white as the ends can also
    // give yellow.
    t.Field("startColorMin", &ParticleEmitter::startColorMin);
    t.Field("startColorMax", &ParticleEmitter::startColorMax);
    t.Field("gravity", &ParticleEmitter::gravity);
    t.Field("rateOverTime", &ParticleEmitter::rateOverTime);
    // One entry is read by FieldCodec<ParticleBurst>, from an object with time and count.
    t.Field("bursts", &ParticleEmitter::bursts);
    t.Field("shape", &ParticleEmitter::shape);
    t.Field("radius", &ParticleEmitter::radius);
    t.Field("boxSize", &ParticleEmitter::boxSize);
    // Half the opening, in degrees: 30 spreads particles up to 30 to either side of the emitter's
    // up direction.
    t.Field("coneAngle", &ParticleEmitter::coneAngle);
    t.Field("maxParticles", &ParticleEmitter::maxParticles);
    t.Field("playOnAwake", &ParticleEmitter::playOnAwake);
    t.Field("stopAction", &ParticleEmitter::stopAction);
    t.Field("sprite", &ParticleEmitter::sprite);
    t.Operation("Play", &ParticleEmitter::Play);
    t.Operation("Stop", &ParticleEmitter::Stop);
  });
  r.Register<Trail, VisualComponent>("Trail", [](TypeBuilder<Trail>& t) {
    t.Field("time", &Trail::time);
    t.Field("width", &Trail::width);
    t.Field("color", &Trail::color);
    t.Field("minVertexDistance", &Trail::minVertexDistance);
    t.Operation("Clear", &Trail::Clear);
  });
  // WorldText lays its text out with italic and wrapping off, so neither is a field here.
  r.Register<WorldText, VisualComponent>("WorldText", [](TypeBuilder<WorldText>& t) {
    t.Field("text", &WorldText::text);
    t.Field("fontSize", &WorldText::fontSize);
    t.Field("color", &WorldText::color);
    t.Field("bold", &WorldText::bold);
    t.Field("rich", &WorldText::rich);
    t.Field("align", &WorldText::align);
  });
  r.Register<Animator, Behaviour>("Animator", [](TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states);
    t.Field("transitions", &Animator::transitions);
    t.Field("defaultState", &Animator::defaultState);
    t.Field("speed", &Animator::speed);
    t.Operation("Play", &Animator::Play);
    t.Operation("SetTrigger", &Animator::SetTrigger);
    t.Operation("ResetTrigger", &Animator::ResetTrigger);
  });
}

}  // namespace platform
