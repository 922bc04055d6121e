// The multi-file MD5 digest against the scalar one: the input, cut at 0xFF
// bytes, is many messages hashed at once on every lane kernel the machine
// runs. A message's first byte repeats the rest up to 255 times, so some
// run past the lanes' read pieces while others end within a block.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "support/MultiFileDigest.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

std::vector<std::string> Messages(FuzzInput input) {
  std::vector<std::string> messages;
  while (!input.Rest().empty() || messages.empty()) {
    const std::string_view part = input.Next();
    std::string message;
    const std::size_t repeats = part.empty() ? 1 : static_cast<std::uint8_t>(part[0]) + 1;
    for (std::size_t i = 0; i < repeats; ++i) message.append(part.empty() ? part : part.substr(1));
    messages.push_back(std::move(message));
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> messages = Messages(FuzzInput(data, size));
  std::vector<orv::TMD5Digest> expected;
  for (const std::string& message : messages) {
    orv::TMD5Context context;
    context.Update(message.data(), message.size());
    expected.push_back(context.Finish());
  }
  for (const orv::TMd5LaneKernel* kernel : orv::SupportedMd5Kernels()) {
    orv::TMultiFileDigest lanes(*kernel);
    std::vector<orv::TMultiFileDigest::TFinished> finished;
    std::vector<bool> seen(messages.size());
    std::size_t next = 0;
    while (next < messages.size() || !lanes.Idle()) {
      for (; next < messages.size() && lanes.HasRoom(); ++next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(messages[next].data());
        lanes.Add(next, std::make_unique<orv::TBytesDigestSource>(std::span(bytes, messages[next].size())));
      }
      lanes.Step(finished);
      for (const auto& [id, digest] : finished) {
        Check(id < messages.size() && !seen[id]);
        seen[id] = true;
        Check(digest == expected[id]);
      }
      finished.clear();
    }
    for (const bool once : seen) Check(once);
  }
  return 0;
}
