#pragma once
// The launcher's pictures are compiled into the ui library; a static library
// has to register them itself before the first use.
namespace orv {

void UseLauncherResources();

}  // namespace orv
