// The user's UI language as Windows reports it, and the catalogue language
// it chooses. Wine takes the user's language from the Linux locale it is
// started in, so each run is given one (LC_ALL, which Wine reads even where
// that locale is not generated) and what Windows should make of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/LanguageChoice.h"
#include "support/platform/SystemLanguages.h"

namespace orv::test {
namespace {

std::string Given(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(UserLanguageTest, TheUsersUiLanguageChoosesTheCatalogueLanguage) {
  const std::string locale = Given("LC_ALL");
  const std::string tag = Given("EXPECTED_TAG");
  const std::string language = Given("EXPECTED_LANGUAGE");
  ASSERT_FALSE(tag.empty() || language.empty()) << "run with LC_ALL, EXPECTED_TAG and EXPECTED_LANGUAGE set";
  const std::vector<std::string> tags = platform::SystemLanguageTags();
  ASSERT_FALSE(tags.empty()) << "LC_ALL=" << locale;
  EXPECT_EQ(tags.front(), tag) << "LC_ALL=" << locale;
  EXPECT_EQ(i18n::ChooseLanguage(tags), language) << "LC_ALL=" << locale << ", tags from " << tags.front();
}

}  // namespace
}  // namespace orv::test
