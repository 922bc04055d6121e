// The per-user store in the registry: HKEY_CURRENT_USER\Software\<product
// title>\<group>, a number as REG_DWORD, a value that is text kept as text.
#include "support/platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/Exception.h"
#include "support/RevisionStore.h"

namespace orv::test {
namespace {

// A product of the test's own, removed with its key afterwards.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture, so deleting the whole product key here leaves the next test
  // with no key at all, which the first test's "no key yet" check relies on.
  ~SettingsStoreTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

  // Only the type is asked for, with no data buffer. The type starts as REG_NONE, so that is what
  // comes back if the call leaves it unset, as for a missing value.
  static DWORD TypeOf(const wchar_t* value) {
    DWORD type = REG_NONE;
    RegGetValueW(HKEY_CURRENT_USER, kGroupKey, value, RRF_RT_ANY, &type, nullptr, nullptr);
    return type;
  }
  // Writes around the store, so that a value of a chosen registry type can be planted as another
  // program would leave it.
  static void SetRaw(const wchar_t* value, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kGroupKey, value, type, data, size), ERROR_SUCCESS);
  }

  // The store is built from this title; the other two constants must name the same key, as the
  // Location check in the first test confirms.
  static constexpr const char* kTitle = "Orv Settings Test";
  static constexpr const wchar_t* kKey = L"Software\\Orv Settings Test";
  static constexpr const wchar_t* kGroupKey = L"Software\\Orv Settings Test\\Updater";
  SettingsStore store{kTitle};
};

// "-7" shows that a negative number is still stored as REG_DWORD and reads back as the same text.
TEST_F(SettingsStoreTest, NumbersAreDwordsTextStaysTextAndNothingIsNothing) {
  EXPECT_EQ(store.Location(), std::filesystem::path("HKEY_CURRENT_USER\\Software\\Orv Settings Test"));
  EXPECT_EQ(store.Read("Updater", "Revision"), std::nullopt) << "no key yet";
  store.Write("Updater", "Revision", "-7");
  EXPECT_EQ(TypeOf(L"Revision"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(store.Read("Updater", "Revision"), "-7");

  // A value that exists as text, as an older launcher wrote it, stays text.
  SetRaw(L"Backup", REG_SZ, L"1", sizeof L"1");
  // The planted data is sizeof L"1", four bytes: the digit and its terminating null.
  EXPECT_EQ(store.Read("Updater", "Backup"), "1");
  // "0" looks like a number, but Write keeps the existing REG_SZ type instead of switching to
  // REG_DWORD.
  store.Write("Updater", "Backup", "0");
  EXPECT_EQ(TypeOf(L"Backup"), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(store.Read("Updater", "Backup"), "0");

  // Text that is not a number is stored as REG_SZ, and the non-ASCII letters must read back
  // unchanged.
  store.Write("Updater", "Name", "Kestrin Dawnfall, ünïcode");
  EXPECT_EQ(TypeOf(L"Name"), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(store.Read("Updater", "Name"), "Kestrin Dawnfall, ünïcode");
  EXPECT_EQ(store.Read("Updater", "Missing"), std::nullopt);
}

// Three REG_BINARY bytes make Read throw EInOutError. Write, however, replaces the value with a
// number instead of refusing.
TEST_F(SettingsStoreTest, AValueOfAnotherTypeIsAnErrorThatSaysWhatToDo) {
  const unsigned char bytes[] = {1, 2, 3};
  SetRaw(L"Revision", REG_BINARY, bytes, sizeof bytes);
  try {
    store.Read("Updater", "Revision");
    // Reached only if Read returns without throwing.
    FAIL() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find("neither text nor a 32-bit number"), std::string::npos) << error.what();
  }
  store.Write("Updater", "Revision", "5");
  EXPECT_EQ(TypeOf(L"Revision"), static_cast<DWORD>(REG_DWORD)) << "rewritten as a number";
}

TEST_F(SettingsStoreTest, RemoveTakesTheOneValueAndIsQuietWhenThereIsNone) {
  store.Write("Updater", "Revision", "12");
  store.Write("Updater", "Backup", "1");
  store.Remove("Updater", "Revision");
  EXPECT_EQ(store.Read("Updater", "Revision"), std::nullopt);
  EXPECT_EQ(store.Read("Updater", "Backup"), "1");
  // The value is already gone, and "No group" has no key. The test passes only if neither call
  // throws.
  store.Remove("Updater", "Revision");
  store.Remove("No group", "Revision");
}

// The revision is kept separately for each game folder. Read gives -1 when nothing is stored, and
// a new RevisionStore reading 12 shows the value lives in the registry, not in the object.
TEST_F(SettingsStoreTest, EachGameFolderKeepsItsOwnRevision) {
  RevisionStore live(kTitle, "C:\\Games\\Live");
  RevisionStore test(kTitle, "C:\\Games\\Test");
  EXPECT_EQ(live.Read(), -1);
  live.Write(12);
  test.Write(3);
  EXPECT_EQ(RevisionStore(kTitle, "C:\\Games\\Live").Read(), 12);
  EXPECT_EQ(test.Read(), 3);
}

}  // namespace
}  // namespace orv::test
