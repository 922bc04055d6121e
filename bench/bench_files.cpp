// Makes benchmark data: COUNT files of MIN..MAX bytes under DIR, in folders
// of 500, filled with word-like text that packs about as well as game data.
//   bench_files DIR COUNT MIN_BYTES MAX_BYTES [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct XorShift {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

std::string Content(XorShift& random, std::size_t size) {
  static const char* const kWords[] = {"mesh", "texture", "orv", "kestrin", "dawnfall", "0x3f", "vertex",
                                       "shader", "sound", "map", "npc", "quest", "item", "\n", "{", "}"};
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    const std::uint64_t r = random.Next();
    if (r % 5 == 0) {
      text.push_back(static_cast<char>(r >> 8));  // some noise, as binary data has
      text.push_back(static_cast<char>(r >> 16));
    } else {
      text += kWords[(r >> 3) % 16];
      text.push_back(' ');
    }
  }
  text.resize(size);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIR COUNT MIN_BYTES MAX_BYTES [SEED]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long count = std::atol(argv[2]);
  const std::size_t minimum = std::strtoull(argv[3], nullptr, 10);
  const std::size_t maximum = std::strtoull(argv[4], nullptr, 10);
  XorShift random{argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 88172645463325252ULL};
  for (long i = 0; i < count; ++i) {
    const std::filesystem::path folder = dir / ("d" + std::to_string(i / 500));
    std::filesystem::create_directories(folder);
    const std::size_t size = minimum + (maximum > minimum ? random.Next() % (maximum - minimum + 1) : 0);
    std::ofstream(folder / ("f" + std::to_string(i) + ".dat"), std::ios::binary) << Content(random, size);
  }
  return 0;
}
