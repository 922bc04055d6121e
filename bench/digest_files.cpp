// digest_files [KERNEL] < LIST: the MD5 digests of the files named on
// standard input (one path a line), hashed as a full check hashes them
// (TDigestPrefetcher: many files at once in the MD5 lanes, every usable
// core), printed in md5sum's form. KERNEL names the lane path ("avx512",
// "avx2", "scalar"; default: the one chosen for this processor).
// Used by bench/multi_digest.sh.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/DigestPrefetcher.h"
#include "support/Stream.h"

namespace {

const orv::TMd5LaneKernel* KernelNamed(const std::string& name) {
  for (const orv::TMd5LaneKernel* kernel : orv::SupportedMd5Kernels())
    if (name == kernel->name) return kernel;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const orv::TMd5LaneKernel* kernel = argc > 1 ? KernelNamed(argv[1]) : &orv::ChosenMd5Kernel();
  if (argc > 2 || !kernel) {
    std::fprintf(stderr, "usage: %s [avx512|avx2|scalar] < LIST (the names this processor runs)\n", argv[0]);
    return 2;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(std::cin, line);) paths.push_back(line);
  orv::TDigestPrefetcher digests(
      paths.size(),
      [&](std::size_t i) { return std::make_unique<orv::TFileStream>(paths[i], orv::TFileMode::fmOpenRead); },
      *kernel);
  for (std::size_t i = 0; i < paths.size(); ++i)
    std::printf("%s  %s\n", orv::DigestToHex(*digests.Take(i)).c_str(), paths[i].c_str());
  std::fprintf(stderr, "%zu files, %s path\n", paths.size(), kernel->name);
  return 0;
}
