/*
 * Lets a waiting port be interrupted, whether or not a hook is set.
 */
#include "printers/PrinterPort.h"

#include "base/Ending.h"

namespace norvella {

void PrinterPort::WhileWaiting() {
  if (waitHook_) waitHook_();
  EndIfSignalled();
}

}  // namespace norvella
