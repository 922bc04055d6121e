#pragma once
// The launcher window's language: the one the player chose in the options
// dialog's Language box, kept per user, or the system's.
#include <string>
#include <vector>

namespace orv {

// Chooses the language of the window's texts (and its passes'), once
// before the windows are made.
void ChooseWindowLanguage(const std::string& productTitle);

// The Language box's items: the system's language, then each of the
// catalogue's languages by its own name.
std::vector<std::string> LanguageBoxTexts();
// The item of a stored choice: 0 for none (the system's), -1 for a code the
// box does not offer.
int LanguageItem(const std::string& code);
// The code an item stores: empty for the system's language.
std::string LanguageOfItem(int item);

}  // namespace orv
