// Stands in for the game client: writes the folder it was started in to
// started.txt there, and ends.
#include <windows.h>

#include <fstream>

int main() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  std::ofstream("started.txt", std::ios::binary) << folder << "\n";
  return 0;
}
