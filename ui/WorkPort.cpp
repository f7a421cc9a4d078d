/*
 * Creates one port on the first call and returns it to every caller, so its settings carry over
 * between them.
 */
#include "ui/WorkPort.h"

#include "platform/gfx/Ports.h"

GrafPtr GetWorkPort() {
  static GrafPtr port = CreateNewPort();
  return port;
}
