#pragma once
// Ed25519 signatures over the packed update list. The list travels over
// plain HTTP, so a signature made with the operator's secret key and checked
// against a public key built into the updater is what tells a list of the
// operator's from one changed on the way or served by a hostile mirror.
// Keys are written as hexadecimal text; a signature file holds the 64 raw
// signature bytes and nothing else.
//
// One key signs two kinds of file, so each kind is signed under its own
// context, or a hostile mirror could serve one kind in the other's place
// with a signature that passes. The update list is signed as its bare
// packed bytes, as every updater in players' hands reads it; any other kind
// is signed as a label naming the kind followed by the bytes. A label never
// begins a packed list, and the update list's check refuses bytes that begin
// as a label does, so no signature passes for two kinds.
//
// A tree may publish release channels beside the root's (a test realm
// beside the live game). The root's lists are signed as above, as updaters
// without channels read them; a channel's update list and side list are
// signed under a label that names the channel, so a list of one channel
// never passes for another's, nor for the root's in an updater that knows
// nothing of channels.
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

// ChannelList: the root's list of the channels the tree offers.
enum class TSignedKind { UpdateList, SideList, ChannelList };

struct TListKeyPair {
  std::string publicKeyHex;  // 64 hexadecimal digits
  std::string secretKeyHex;  // 128 hexadecimal digits
};

// A fresh random key pair.
TListKeyPair GenerateListKeyPair();

// The detached signature of the bytes (the packed file as it will be
// published) as a file of that kind, of the named channel (empty: the
// root's). Raises EListSignatureError when the key is not a secret key.
std::string SignList(std::string_view bytes, std::string_view secretKeyHex,
                     TSignedKind kind = TSignedKind::UpdateList, std::string_view channel = {});

// Passes quietly when signatureFile holds a signature of the file's bytes
// made with the secret half of publicKeyHex; raises EListSignatureError
// otherwise (its message goes on from "Refused the list: ", as in "it is not
// signed: ..."), and EInOutError when a file cannot be read.
// A signature made for another kind of file, or another channel, does not
// pass.
void VerifyListSignature(const std::filesystem::path& file, const std::filesystem::path& signatureFile,
                         std::string_view publicKeyHex, TSignedKind kind = TSignedKind::UpdateList,
                         std::string_view channel = {});
// The same for a list and a signature held in memory.
void VerifyListBytes(std::string_view list, std::string_view signature, std::string_view publicKeyHex,
                     TSignedKind kind = TSignedKind::UpdateList, std::string_view channel = {});

}  // namespace orv
