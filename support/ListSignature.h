#pragma once
// Ed25519 signatures over the packed update list. The list travels over
// plain HTTP, so a signature made with the operator's secret key and checked
// against a public key built into the updater is what tells a list of the
// operator's from one changed on the way or served by a hostile mirror.
// Keys are written as hexadecimal text; a signature file holds the 64 raw
// signature bytes and nothing else.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/Exception.h"

namespace orv {

// The file name suffix of a list's detached signature: files.lst.bz2.sig.
inline constexpr std::string_view kSignatureSuffix = ".sig";

// A list (or key) that does not pass: unsigned, badly signed, or a key that
// is not a key.
class EListSignatureError : public Exception {
 public:
  using Exception::Exception;
};

struct TListKeyPair {
  std::string publicKeyHex;  // 64 hexadecimal digits
  std::string secretKeyHex;  // 128 hexadecimal digits
};

// A fresh random key pair.
TListKeyPair GenerateListKeyPair();

// The detached signature of the bytes (the packed list as it will be
// published). Raises EListSignatureError when the key is not a secret key.
std::string SignList(std::string_view bytes, std::string_view secretKeyHex);

// Passes quietly when signatureFile holds a signature of the file's bytes
// made with the secret half of publicKeyHex; raises EListSignatureError
// otherwise (its message goes on from "Refused the list: ", as in "it is not
// signed: ..."), and EInOutError when a file cannot be read.
void VerifyListSignature(const std::filesystem::path& file, const std::filesystem::path& signatureFile,
                         std::string_view publicKeyHex);
// The same for a list and a signature held in memory.
void VerifyListBytes(std::string_view list, std::string_view signature, std::string_view publicKeyHex);

}  // namespace orv
