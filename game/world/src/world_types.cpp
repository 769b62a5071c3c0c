/*
 * Tells the type registry which world components exist and which of their fields it handles, and
 * builds a JSON snapshot of the world's state. Registration brings in the pool and enemy types
 * first, then pairs each class with its base, a name and its fields. The snapshot walks the scene
 * for structures, reads the object pool by template, and adds counters that the blood and obstacle
 * classes keep as statics. It only reads game state, so taking it does not change the run.
 */
#include "game/world/world_types.h"

#include "game/enemies/enemy_types.h"
#include "game/pool/pool_objects.h"
#include "game/world/blood.h"
#include "game/world/hazards.h"
#include "game/world/obstacles.h"
#include "platform/core/runtime.h"

namespace game {

using platform::TypeBuilder;

void RegisterWorldTypes() {
  RegisterPoolTypes();
  RegisterEnemyTypes();
  auto& reg = platform::TypeRegistry::Get();
  // The base is registered before the two structures that name it as their parent. The strings are
  // the registry's own names, separate from the C++ identifiers, so renaming a member does not
  // rename its field.
  reg.Register<BreakableStructure, platform::Behaviour>(
      "BreakableStructure", [](TypeBuilder<BreakableStructure>& t) {
        // Clips are written as ids. Loading an id the clip catalog does not know is reported as a
        // failure, so the catalog has to be filled before such content is read.
        t.Field("sounds", &BreakableStructure::sounds);
        // This count and soundCreated change during play: they are progress of the breaking, not
        // settings.
        t.Field("countDisableParts", &BreakableStructure::countDisableParts);
        t.Field("soundCreated", &BreakableStructure::soundCreated);
      });
  reg.Register<DestructabaleObstacle, BreakableStructure>(
      "DestructabaleObstacle", [](TypeBuilder<DestructabaleObstacle>& t) {
        t.Field("useDelay", &DestructabaleObstacle::useDelay);
        t.Field("amountDestruct", &DestructabaleObstacle::amountDestruct);
        t.Field("Rotates", &DestructabaleObstacle::Rotates);
      });
  // Tower declares no fields of its own here, so no builder function is passed.
  reg.Register<Tower, BreakableStructure>("Tower");
  reg.Register<ObstaclePart, platform::Behaviour>("ObstaclePart", [](TypeBuilder<ObstaclePart>& t) {
    // Overwritten by contact callbacks during play and set to 0 when the part is disabled.
    t.Field("countContact", &ObstaclePart::countContact);
  });
  reg.Register<Blood, platform::Behaviour>("Blood", [](TypeBuilder<Blood>& t) {
    t.Field("blackColor", &Blood::blackColor);
    t.Field("redColor", &Blood::redColor);
  });
  reg.Register<Saw, platform::Behaviour>("Saw", [](TypeBuilder<Saw>& t) { t.Field("sounds", &Saw::sounds); });
  reg.Register<SawHandler, platform::Behaviour>("SawHandler", [](TypeBuilder<SawHandler>& t) {
    t.Field("inverse", &SawHandler::inverse);
    t.Field("reducer", &SawHandler::reducer);
  });
  reg.Register<SawHolder, platform::Component>("SawHolder");
  reg.Register<ActivatorObjects, platform::Behaviour>(
      "ActivatorObjects",
      [](TypeBuilder<ActivatorObjects>& t) { t.Field("objects", &ActivatorObjects::objects); });
  reg.Register<EbayjaZatichka, platform::Behaviour>("EbayjaZatichka");
  reg.Register<CollisionContactCounter, platform::Behaviour>("CollisionContactCounter");
  reg.Register<Optimizator, platform::Behaviour>("Optimizator");
  reg.Register<Follow, platform::Behaviour>("Follow", [](TypeBuilder<Follow>& t) {
    t.Field("target", &Follow::target);
    t.Field("offset", &Follow::offset);
  });
  reg.Register<SpriteCycle, platform::Behaviour>("SpriteCycle", [](TypeBuilder<SpriteCycle>& t) {
    t.Field("spriteRenderers", &SpriteCycle::spriteRenderers);
    t.Field("offset", &SpriteCycle::offset);
  });
  reg.Register<SpriteCycleParallax, platform::Behaviour>("SpriteCycleParallax",
                                                         [](TypeBuilder<SpriteCycleParallax>& t) {
                                                           t.Field("target", &SpriteCycleParallax::target);
                                                           t.Field("factor", &SpriteCycleParallax::factor);
                                                         });
}

platform::Json DumpWorld() {
  platform::Runtime* rt = platform::Runtime::Current();
  // Without a running runtime there is no scene to walk, so the result is JSON null and not an
  // object with zeros. Callers have to tell the two apart.
  if (!rt) return nullptr;
  int obstacles = 0, broken = 0, towers = 0, collapsed = 0, switchedOff = 0;
  rt->scene().Visit(true, [&](platform::SceneObject& o) {
    for (auto* s : o.GetAll<BreakableStructure>()) {
      // Whatever is not a Tower counts as an obstacle, so a structure of another kind would land
      // in that total as well. Two obstacles, one of them released, and one standing tower give
      // total 2, broken 1, total 1, collapsed 0.
      bool isTower = dynamic_cast<Tower*>(s) != nullptr;
      (isTower ? towers : obstacles) += 1;
      if (s->released()) (isTower ? collapsed : broken) += 1;
      // Obstacles and towers share this one sum.
      switchedOff += s->countDisableParts;
    }
    return true;
  });
  platform::Json pool = platform::Json::object();
  if (PoolObjects* p = PoolObjects::instance.get()) {
    // The two lists are matched by index, and stopping at the shorter one keeps both lookups in
    // range when their sizes differ.
    for (std::size_t i = 0; i < p->prefabs.size() && i < PoolObjects::poolInstances.size(); ++i) {
      if (!p->prefabs[i]) continue;
      int instances = 0, active = 0;
      for (auto& copy : *PoolObjects::poolInstances[i]) {
        // Copies that were destroyed leave empty references, which count neither as instances nor
        // as active.
        if (!copy) continue;
        ++instances;
        // The bool adds 1 for a copy that is itself switched on, even if a parent is off.
        active += copy->activeSelf();
      }
      // A template listed twice adds up under its one name.
      platform::Json& entry = pool[p->prefabs[i]->name];
      // A name met for the first time starts from zeros. If it is listed twice with 4 and 6 live
      // copies, the second pass finds the object and raises instances from 4 to 10.
      if (!entry.is_object()) entry = {{"instances", 0}, {"active", 0}};
      entry["instances"] = entry.value("instances", 0) + instances;
      entry["active"] = entry.value("active", 0) + active;
    }
  }
  // Without a pool the "pool" entry is still present as an empty object. The speed, blood and
  // sound values are class-wide statics read at this moment, so they are not limited to the
  // structures visited above.
  return {{"obstacles", {{"total", obstacles}, {"broken", broken}}},
          {"towers", {{"total", towers}, {"collapsed", collapsed}}},
          {"piecesSwitchedOff", switchedOff},
          {"maxPieceSpeed", BreakableStructure::maxPieceSpeed},
          {"pool", pool},
          {"bloodActive", Blood::countParticleSys},
          {"obstacleSounds", DestructabaleObstacle::countSounds},
          {"towerSounds", Tower::countSounds},
          {"enemies", DumpEnemies()}};
}

}  // namespace game
