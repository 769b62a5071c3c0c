#pragma once
// Base of every game component: a Component that can run waiting routines.

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class Behaviour : public Component {
 public:
  /// Adopts a routine started by calling a routine function; it belongs to this behaviour's object.
  /// Returns an empty handle if the routine already finished before its first wait.
  RoutineHandle StartRoutine(Routine routine);
  /// Ends one routine; a finished or stopped handle does nothing. A routine that stops itself runs
  /// on to its next wait and ends there.
  void StopRoutine(RoutineHandle handle);
  /// Ends every routine started on this behaviour.
  void StopAllRoutines();
  bool IsRunning(RoutineHandle handle) const;
};

}  // namespace platform
