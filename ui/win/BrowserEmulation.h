#pragma once
// The WebBrowser control lays pages out as Internet Explorer 7 did unless
// the program asks for more; the news page gets the newest mode the system
// has through the per-user feature setting for this program's file name.
#include <string>

namespace orv::win {

// The per-user key whose values name programs and their document mode.
inline constexpr const wchar_t* kBrowserEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// Internet Explorer 11's edge mode: the newest the control knows, whatever
// the page's DOCTYPE says.
inline constexpr unsigned long kNewestDocumentMode = 11001;

// Writes kNewestDocumentMode for the running program's own file name under
// HKEY_CURRENT_USER, before the first control is made; nothing machine-wide.
// A registry that refuses leaves the control in its old mode, which still
// shows the page.
void AskForNewestDocumentMode();

// The running program's file name without its folder, as the setting names it.
std::wstring OwnProgramFileName();

}  // namespace orv::win
