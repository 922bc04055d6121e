// The folder the hosts step's input is written into: its own protected
// access list lets no one but this user write, and the check that the step
// makes refuses a folder or file that others may write.
#include "support/platform/PrivateFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it builds on.
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "support/TempFolder.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// This user's SID as access list text ("S-1-5-21-...").
std::wstring UserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  wchar_t* text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text));
  std::wstring sid = text ? text : L"";
  LocalFree(text);
  return sid;
}

// Made with the access list the text describes.
void CreateFolderWith(const fs::path& folder, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const BOOL made = CreateDirectoryW(folder.c_str(), &attributes);
  LocalFree(descriptor);
  ASSERT_TRUE(made) << GetLastError();
}

// The folder's access list as text, as the system keeps it.
std::wstring AccessListText(const fs::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL list = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return L"";
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                       nullptr);
  std::wstring kept = text ? text : L"";
  LocalFree(text);
  LocalFree(descriptor);
  return kept;
}

TEST(PrivateFolderTest, OnlyThisUserMayWriteThePrivateFolderAndWhatIsMadeInIt) {
  const fs::path folder = MakePrivateTempFolder("orvtest-private-");
  WriteFileBytes(folder / "request.txt", "x");
  EXPECT_TRUE(platform::OnlyThisUserMayWrite(folder));
  EXPECT_TRUE(platform::OnlyThisUserMayWrite(folder / "request.txt"));
  EXPECT_FALSE(platform::OnlyThisUserMayWrite(folder / "missing"));
  fs::remove_all(folder);
}

TEST(PrivateFolderTest, AFolderOthersMayWriteIsRefused) {
  TempDir base;
  const std::wstring own = L"(A;OICI;FA;;;" + UserSid() + L")";
  struct Case {
    const char* name;
    std::wstring sddl;
  };
  const Case cases[] = {
      {"everyone may write", L"D:P(A;OICI;FA;;;WD)"},
      {"the users may add files", L"D:P" + own + L"(A;;0x2;;;BU)"},
      {"no access list at all", L"D:NO_ACCESS_CONTROL"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const fs::path folder = base / std::to_string(i++);
    CreateFolderWith(folder, c.sddl);
    // Wine keeps a folder's access list only where the file system holds
    // extended attributes; elsewhere it answers with one made from the mode
    // bits (everyone may read), and there is nothing to tell apart.
    const std::wstring kept = AccessListText(folder);
    if (i == 1 && kept.find(L"(A;OICI;FA;;;WD)") == std::wstring::npos)
      GTEST_SKIP() << "this system did not keep the access list set; it answers " << testing::PrintToString(kept);
    EXPECT_FALSE(platform::OnlyThisUserMayWrite(folder)) << c.name;
  }
  // The same made with this user's entry alone passes, so the check tells
  // them apart.
  CreateFolderWith(base / "own", L"D:P" + own);
  EXPECT_TRUE(platform::OnlyThisUserMayWrite(base / "own"));
}

}  // namespace
}  // namespace orv::test
