#include "game/level/level_report.h"

#include "game/level/level_manager.h"
#include "game/level/ui.h"
#include "platform/core/runtime.h"

namespace game {

platform::Json DumpLevel() {
  UI* ui = UI::ui.get();
  if (!ui) return nullptr;
  const LevelManager* finish = platform::FindFirst<LevelManager>();
  return {{"countShotDown", ui->countShotDown},
          {"countDamagedPart", ui->countDamagedPart},
          {"resultShown", ui->resultShown()},
          {"message", ui->txtMessage ? ui->txtMessage->text : std::string()},
          {"earned", ui->earned()},
          {"finishTime",
           finish && finish->completed ? platform::Json(finish->finishTime) : platform::Json(nullptr)}};
}

}  // namespace game
