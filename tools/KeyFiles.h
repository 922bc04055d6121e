#pragma once
// The operator's signing keys on disk: each key one line of hexadecimal text.
#include <filesystem>
#include <string>

namespace orv::tools {

// Makes a new key pair: the secret key to secretFile (readable by its owner
// only), the public key to publicFile. Refuses to overwrite an existing key
// file, since a lost secret key cannot be made again. Returns the public key.
std::string WriteNewKeyPair(const std::filesystem::path& secretFile, const std::filesystem::path& publicFile);

// The key held in a key file, without surrounding blanks and line breaks.
std::string ReadKeyFile(const std::filesystem::path& file);

}  // namespace orv::tools
