#include "game/level/level_report.h"

#include "game/level/ui.h"

namespace game {

platform::Json DumpLevel() {
  UI* ui = UI::ui.get();
  if (!ui) return nullptr;
  return {{"countShotDown", ui->countShotDown},
          {"countDamagedPart", ui->countDamagedPart},
          {"resultShown", ui->resultShown()},
          {"message", ui->txtMessage ? ui->txtMessage->text : std::string()},
          {"earned", ui->earned()}};
}

}  // namespace game
