/*
 * Keeps the test runner in a function-local static, so it exists on first use whatever the static
 * initialization order.
 */
#include "support/platform/Elevation.h"

#include <utility>

namespace orv::platform {

namespace {

TElevatedRunner& Runner() {
  static TElevatedRunner runner;
  return runner;
}

}  // namespace

void SetElevatedRunner(TElevatedRunner runner) { Runner() = std::move(runner); }

const TElevatedRunner& ElevatedRunner() { return Runner(); }

}  // namespace orv::platform
