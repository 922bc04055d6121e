#pragma once
// Which vector instruction sets the processor runs and the system keeps
// across thread switches; false on processors that have no such sets.
namespace orv::platform {

bool RunsAvx2() noexcept;
bool RunsAvx512() noexcept;  // the foundation set, with its rotates and three-input logic

}  // namespace orv::platform
