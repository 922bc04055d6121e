/*
 * Signs and verifies list files with libsodium's detached Ed25519 signatures. Keys travel as hex
 * text, which DecodeKey checks strictly. The signed message is the list bytes preceded by a label
 * naming the kind and channel, except for the root's update list, which is signed bare.
 * Verification requires a signature of exactly crypto_sign_BYTES and then tries the expected
 * message form. Each way of failing raises EListSignatureError with its own message.
 */
#include "support/ListSignature.h"

#include <sodium.h>

#include <cstdint>
#include <vector>

#include "i18n/Texts.h"
#include "support/Stream.h"

namespace orv {

namespace {

using Bytes = std::vector<unsigned char>;

void StartSodium() {
  // sodium_init returns a negative value only on failure; a repeated call returns 1, so it is
  // called before each operation.
  if (sodium_init() < 0) throw EListSignatureError(Tr("The signature library cannot start (no source of randomness?)"));
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  Bytes bytes;
  unsigned char block[65536];
  // Reads 64 KiB blocks until a read returns 0 or less.
  for (std::int32_t count; (count = file.Read(block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + count);
  return bytes;
}

Bytes DecodeKey(std::string_view hex, std::size_t size, const char* what) {
  Bytes key(size);
  std::size_t decoded = 0;
  const char* end = nullptr;
  // The length is checked first, and then decoded and end are checked as well, because
  // sodium_hex2bin can stop at a non-hex character. For example, a 64-byte secret key needs
  // exactly 128 digits.
  if (hex.size() != size * 2 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &decoded, &end) != 0 ||
      decoded != size || end != hex.data() + hex.size())
    throw EListSignatureError(std::string(what) + " must be " + std::to_string(size * 2) +
                              " hexadecimal digits, as the key generator writes it");
  return key;
}

// What a signature of the kind covers: the label, then the bytes.
constexpr std::string_view kLabelStart = "Mendwright signature of ";

// Only the root's update list goes without a label: updaters that know
// nothing of labels read it.
bool Unlabelled(TSignedKind kind, std::string_view channel) {
  return kind == TSignedKind::UpdateList && channel.empty();
}

std::string Labelled(std::string_view bytes, TSignedKind kind, std::string_view channel) {
  std::string label(kLabelStart);
  switch (kind) {
    case TSignedKind::UpdateList:
      label += "an update list";
      break;
    case TSignedKind::SideList:
      label += "a delta side list";
      break;
    case TSignedKind::ChannelList:
      label += "a channel list";
      break;
  }
  // Channel names hold no line break, so no two channels' labels meet.
  if (!channel.empty()) label += " of channel " + std::string(channel);
  // The label is kLabelStart, then the kind, then " of channel <name>" when a channel is given,
  // then LF and the list bytes.
  return label + "\n" + std::string(bytes);
}

bool SignatureMatches(std::string_view message, std::string_view signature, const Bytes& publicKey) {
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     publicKey.data()) == 0;
}

std::string EncodeHex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex writes a terminating NUL, so one extra byte is reserved here and dropped
  // afterwards.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

TListKeyPair GenerateListKeyPair() {
  StartSodium();
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  TListKeyPair pair{EncodeHex(publicKey, sizeof publicKey), EncodeHex(secretKey, sizeof secretKey)};
  // Once its hex copy is in pair, the raw secret key is wiped from the stack.
  sodium_memzero(secretKey, sizeof secretKey);
  return pair;
}

std::string SignList(std::string_view bytes, std::string_view secretKeyHex, TSignedKind kind,
                     std::string_view channel) {
  StartSodium();
  Bytes secretKey = DecodeKey(secretKeyHex, crypto_sign_SECRETKEYBYTES, "The secret key");
  const bool bare = Unlabelled(kind, channel);
  // labelled must outlive message, which may view it.
  const std::string labelled = bare ? std::string() : Labelled(bytes, kind, channel);
  const std::string_view message = bare ? bytes : labelled;
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey.data());
  // The decoded secret key is wiped before returning.
  sodium_memzero(secretKey.data(), secretKey.size());
  return signature;
}

void VerifyListSignature(const std::filesystem::path& file, const std::filesystem::path& signatureFile,
                         std::string_view publicKeyHex, TSignedKind kind, std::string_view channel) {
  const Bytes signature = ReadWholeFile(signatureFile);
  const Bytes message = ReadWholeFile(file);
  VerifyListBytes({reinterpret_cast<const char*>(message.data()), message.size()},
                  {reinterpret_cast<const char*>(signature.data()), signature.size()}, publicKeyHex, kind,
                  channel);
}

void VerifyListBytes(std::string_view list, std::string_view signature, std::string_view publicKeyHex,
                     TSignedKind kind, std::string_view channel) {
  StartSodium();
  const Bytes publicKey = DecodeKey(publicKeyHex, crypto_sign_PUBLICKEYBYTES, "The update list's public key");
  // Any other length is refused before any verification is tried.
  if (signature.size() != crypto_sign_BYTES)
    throw EListSignatureError(Tr("it is not signed: its signature file is missing or holds no signature"));
  if (Unlabelled(kind, channel)) {
    // A labelled message sent as a list of its own would otherwise pass.
    if (!list.starts_with(kLabelStart) && SignatureMatches(list, signature, publicKey)) return;
  } else if (SignatureMatches(Labelled(list, kind, channel), signature, publicKey)) {
    return;
  } else if (kind == TSignedKind::SideList && channel.empty() && SignatureMatches(list, signature, publicKey)) {
    // Signed before each kind had a label, it could stand in for an update list.
    throw EListSignatureError(Tr("it is signed the way only update lists are signed now: build the tree again with "
                                 "this version of patch-tree to sign it anew"));
  }
  // No accepted form matched. The message names either the root or the channel.
  if (channel.empty())
    throw EListSignatureError(Tr("its signature does not match: the list was changed on its way, not signed with "
                                 "this game's key, or signed for another release channel than the root's"));
  throw EListSignatureError(Tr("its signature does not match: the list was changed on its way, not signed with this "
                               "game's key, or signed for another release channel than the release channel "
                               "\"{channel}\"'s",
                               {{"channel", channel}}));
}

}  // namespace orv
