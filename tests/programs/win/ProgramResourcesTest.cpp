// The built Windows executables read back as Windows reads them: the
// manifest that sets their rights, supported systems, DPI handling, controls
// and long paths; the version information from the build settings; the icon
// in every size Explorer and the taskbar ask for.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "support/platform/win/WideText.h"

namespace orv::test {
namespace {

struct TProgram {
  const char* path;
  const char* fileName;
  const char* description;
  bool window;
};

const TProgram kPrograms[] = {
    {UPDATE_CLIENT, "update-client.exe", "updater", false},
    {PATCH_TREE, "patch-tree.exe", "patch tree tool", false},
    {LAUNCHER, "OrvUpdater.exe", "launcher", true},
};

// The program file loaded as data only: its resources, none of its code.
class ResourceModule {
 public:
  explicit ResourceModule(const char* path)
      : module_(LoadLibraryExW(platform::Widen(path).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  // The resource's bytes; empty when there is none.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = module_ ? FindResourceW(module_, name, type) : nullptr;
    if (!found) return {};
    const void* data = LockResource(LoadResource(module_, found));
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

std::string Manifest(const char* path) {
  return ResourceModule(path).Bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));  // RT_MANIFEST, the process's
}

class VersionInfo {
 public:
  explicit VersionInfo(const char* path) {
    const std::wstring file = platform::Widen(path);
    DWORD ignored = 0;
    data_.resize(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    if (data_.empty() || !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()))
      data_.clear();
  }
  bool Present() const { return !data_.empty(); }
  // A value of the US English, Unicode block, as Explorer's Details tab shows it.
  std::string Text(const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (data_.empty() || !VerQueryValueW(data_.data(), query.c_str(), &value, &length) || length == 0)
      return "(missing)";
    return platform::Narrow(static_cast<const wchar_t*>(value));
  }
  std::string FixedFileVersion() {
    void* value = nullptr;
    UINT length = 0;
    if (data_.empty() || !VerQueryValueW(data_.data(), L"\\", &value, &length)) return "(missing)";
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (fixed->dwSignature != 0xFEEF04BD) return "(damaged)";
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
  }

 private:
  std::vector<char> data_;
};

// The pixel sizes in the icon group Explorer and the taskbar pick from.
std::set<int> IconSizes(const char* path) {
#pragma pack(push, 2)
  struct GroupHeader {
    WORD reserved, type, count;
  };
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  const std::string group = ResourceModule(path).Bytes(MAKEINTRESOURCEW(14), L"MAINICON");  // RT_GROUP_ICON
  std::set<int> sizes;
  if (group.size() < sizeof(GroupHeader)) return sizes;
  const auto* header = reinterpret_cast<const GroupHeader*>(group.data());
  if (group.size() < sizeof(GroupHeader) + header->count * sizeof(GroupEntry)) return sizes;
  const auto* entries = reinterpret_cast<const GroupEntry*>(group.data() + sizeof(GroupHeader));
  for (WORD i = 0; i < header->count; ++i) {
    if (entries[i].width != entries[i].height) continue;
    sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);  // 0 stands for 256
  }
  return sizes;
}

TEST(ProgramResourcesTest, ManifestAsksForThePlayersRightsAndDeclaresTheSystemsItKnows) {
  const char* supportedSystems[] = {
      "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
  for (const TProgram& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    const std::string manifest = Manifest(program.path);
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    for (const char* system : supportedSystems)
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + system + "\"/>"), std::string::npos) << system;
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    // Only the window scales itself; a console program follows its console.
    EXPECT_EQ(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>") != std::string::npos, program.window);
    EXPECT_EQ(manifest.find(">true/pm</dpiAware>") != std::string::npos, program.window);
  }
}

TEST(ProgramResourcesTest, VersionInformationNamesProductCompanyAndRelease) {
  for (const TProgram& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    VersionInfo info(program.path);
    ASSERT_TRUE(info.Present());
    EXPECT_EQ(info.Text(L"ProductName"), EXPECTED_TITLE);
    EXPECT_EQ(info.Text(L"CompanyName"), EXPECTED_COMPANY);
    EXPECT_EQ(info.Text(L"FileDescription"), std::string(EXPECTED_TITLE) + " " + program.description);
    EXPECT_EQ(info.Text(L"OriginalFilename"), program.fileName);
    EXPECT_EQ(info.Text(L"ProductVersion"), EXPECTED_VERSION);
    EXPECT_EQ(info.Text(L"FileVersion"), EXPECTED_VERSION);
    EXPECT_EQ(info.FixedFileVersion(), EXPECTED_VERSION);
  }
}

TEST(ProgramResourcesTest, IconHasEverySizeWindowsShows) {
  for (const TProgram& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    EXPECT_EQ(IconSizes(program.path), (std::set<int>{16, 24, 32, 48, 64, 256}));
  }
}

// Settings with quotes, a backslash and letters outside ASCII come out as
// the operator wrote them, in a program built with such settings.
TEST(ProgramResourcesTest, OperatorsTextsKeepQuotesBackslashesAndAccents) {
  VersionInfo info(ODD_SETTINGS_PROGRAM);
  ASSERT_TRUE(info.Present());
  EXPECT_EQ(info.Text(L"CompanyName"), "Zo\xC3\xAB \"Quill\" \\ Games");
  EXPECT_EQ(info.Text(L"ProductName"), "Orv\xE2\x80\x99s \"Dawn\" \\ Fall");
  EXPECT_EQ(info.Text(L"ProductVersion"), "2.7.0.0");
  EXPECT_EQ(info.FixedFileVersion(), "2.7.0.0");
}

}  // namespace
}  // namespace orv::test
