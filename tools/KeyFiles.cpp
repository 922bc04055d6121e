/*
 * Creates and reads the operator's key files. WriteNewKeyPair checks that both names are free
 * before generating a pair, so a refusal writes nothing. It then writes each key as one line with
 * the permissions given. ReadKeyFile returns the first line, trimmed.
 */
#include "tools/KeyFiles.h"

#include "support/ListSignature.h"
#include "support/Stream.h"
#include "support/TextFile.h"
#include "tools/ListFieldRules.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

void RequireAbsent(const fs::path& file) {
  if (fs::exists(file))
    throw ETreeError("The key file \"" + file.string() + "\" exists already; move it away or choose another name");
}

void WriteKeyFile(const fs::path& file, const std::string& key, fs::perms permissions) {
  TFileStream stream(file, TFileMode::fmCreate);
  // Narrowed while still empty, so the key is never readable by others.
  fs::permissions(file, permissions);
  // The trailing newline written here is removed again by ReadKeyFile's trim.
  const std::string line = key + "\n";
  stream.WriteBuffer(line.data(), static_cast<std::int32_t>(line.size()));
  stream.Close();
}

}  // namespace

std::string WriteNewKeyPair(const fs::path& secretFile, const fs::path& publicFile) {
  RequireAbsent(secretFile);
  RequireAbsent(publicFile);
  const TListKeyPair pair = GenerateListKeyPair();
  WriteKeyFile(secretFile, pair.secretKeyHex, fs::perms::owner_read | fs::perms::owner_write);
  WriteKeyFile(publicFile, pair.publicKeyHex,
               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  return pair.publicKeyHex;
}

std::string ReadKeyFile(const fs::path& file) {
  TTextFileReader reader(file);
  std::string line;
  // Only the first line is read; anything after it is ignored.
  reader.ReadLine(line);
  return std::string(TrimLine(line));
}

}  // namespace orv::tools
