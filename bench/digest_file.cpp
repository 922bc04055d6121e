// digest_file FILE: prints the MD5 digest of FILE as FileDigest computes it
// (memory map, one update) and the seconds taken, as "<hex>  <seconds>".
// Used by bench/digest.sh to compare with md5sum and openssl.
#include <chrono>
#include <cstdio>

#include "support/md5.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const orv::TMD5Digest digest = orv::FileDigest(argv[1]);
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%s  %.6f\n", orv::DigestToHex(digest).c_str(), taken.count());
  return 0;
}
