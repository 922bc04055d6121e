#include "support/platform/PrivateFolder.h"

#include <windows.h>
// After <windows.h>, which they build on.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace orv::platform {

namespace {

// Any right that changes the object, its children or who may.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct THandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

struct TLocalFree {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The TOKEN_USER of this process; empty when it cannot be read.
std::vector<BYTE> TokenUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const THandle held(token);
  DWORD size = 0;
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token, ::TokenUser, user.data(), size, &size)) return {};
  return user;
}

PSID UserSid(std::vector<BYTE>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

// Those who hold every right on the machine anyway.
bool Trusted(PSID sid, PSID user) {
  return EqualSid(sid, user) || IsWellKnownSid(sid, WinLocalSystemSid) ||
         IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

bool OnlyTrustedMayWrite(const ACL& list, PSID user) {
  for (DWORD i = 0; i < list.AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(&list), i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    // Object and conditional entries are not read here: refused as unknown.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kWriting) != 0 && !Trusted(const_cast<DWORD*>(&allowed->SidStart), user)) return false;
  }
  return true;
}

}  // namespace

bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  std::vector<BYTE> user = TokenUser();
  if (user.empty()) {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
  }
  const PSID sid = UserSid(user);
  // One entry, passed on to the files made inside; nothing inherited from
  // the temporary folder, whose list may let others in.
  const DWORD listSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  std::vector<BYTE> listBytes(listSize);
  auto* list = reinterpret_cast<ACL*>(listBytes.data());
  SECURITY_DESCRIPTOR descriptor;
  const bool built =
      InitializeAcl(list, listSize, ACL_REVISION) &&
      AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid) &&
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorOwner(&descriptor, sid, FALSE) && SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
      SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  if (!built) {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  if (CreateDirectoryW(folder.c_str(), &attributes)) return true;
  const DWORD code = GetLastError();
  if (code != ERROR_ALREADY_EXISTS) error = std::error_code(static_cast<int>(code), std::system_category());
  return false;
}

bool OnlyThisUserMayWrite(const std::filesystem::path& path) {
  std::vector<BYTE> user = TokenUser();
  if (user.empty()) return false;
  // The object itself, a link's or junction's own access list included.
  const HANDLE opened = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const THandle object(opened);
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const std::unique_ptr<void, TLocalFree> held(descriptor);
  // No list at all lets everyone in; the owner may always rewrite the list.
  return list && owner && Trusted(owner, UserSid(user)) && OnlyTrustedMayWrite(*list, UserSid(user));
}

}  // namespace orv::platform
