#pragma once
// The main window's controls, once for every toolkit. Later rows lie above
// earlier ones.
#include "ui/behaviour/Layout.h"
#include "ui/behaviour/NewsAvailability.h"

namespace orv::mainlayout {

inline constexpr const char* kSkin = "main";
inline constexpr TColour kCaptionColour{133, 157, 179};
inline constexpr TColour kStatusColour{94, 127, 143};

inline constexpr TGaugeLook kFileGauge{"Gauge1", {127, 531, 430, 5}, {62, 91, 150}, {0, 0, 0}};
inline constexpr TGaugeLook kTotalGauge{"Gauge2", {127, 546, 430, 5}, {142, 65, 73}, {0, 0, 0}};

// The gauges' captions are sized to their text, as another system's font
// or a language may be wider, up to kGaugeCaptionsEnd; a longer one is
// shortened with an ellipsis.
inline constexpr TCaption kGaugeCaptions[] = {
    {"Label1", "File Download", {42, 526, 67, 13}, kCaptionColour, TAlign::Left, TTextStyle::Plain},
    {"Label2", "Total Progress", {41, 540, 68, 13}, kCaptionColour, TAlign::Left, TTextStyle::Plain},
};
inline constexpr int kGaugeCaptionsEnd = 125;
inline constexpr TCaption kStatusLine{
    "Label3", "Loading...", {128, 512, 429, 13}, kStatusColour, TAlign::Centre, TTextStyle::Plain};
inline constexpr TCaption kDownloadLine{"Label4", "", {128, 556, 429, 13}, kStatusColour, TAlign::Centre,
                                        TTextStyle::Plain};
// Beside "Update Failed": sized to its text, and moved to kDetailsGap
// pixels after the end of the status text whenever it shows.
inline constexpr TCaption kDetailsLink{
    "DetailsLink", "Details", {0, 512, 40, 13}, kCaptionColour, TAlign::Left, TTextStyle::Underlined};
inline constexpr int kDetailsGap = 6;

// The built-in pictures carry no words: the window draws each caption in the
// player's language (TLauncherSettings::ButtonCaptions; off for an
// operator's pictures with words of their own).
inline constexpr TButtonCaptionColours kFlatCaption{{200, 210, 222}, {240, 226, 190}, {200, 210, 222}};
inline constexpr TButtonCaptionColours kRoundCaption{{244, 232, 210}, {244, 232, 210}, {244, 232, 210}};
inline constexpr TPictureButton kStartButton{
    "ImgBtn1", "start", {686, 485, 96, 99}, {"START", {12, 34, 72, 30}, 15, kRoundCaption}};
inline constexpr TPictureButton kFullCheckButton{
    "ImgBtn2", "fullcheck", {575, 506, 101, 27}, {"Full Check", {4, 1, 93, 25}, 11, kFlatCaption}};
inline constexpr TPictureButton kCancelButton{
    "ImgBtn3", "cancel", {575, 535, 101, 27}, {"Cancel", {4, 1, 93, 25}, 11, kFlatCaption}};
inline constexpr TPictureButton kCloseButton{"ImgBtn4", "close", {768, 15, 20, 20}};
inline constexpr TPictureButton kOptionsButton{"ImgBtn5", "options", {744, 15, 20, 20}};
// While a pass runs: one button in one place, its pictures saying what a
// press does, in the band's free corner below the gauges' captions.
inline constexpr TPictureButton kPauseButton{
    "ImgBtn6", "pause", {26, 560, 92, 25}, {"Pause", {4, 1, 84, 23}, 11, kFlatCaption}};
inline constexpr TPictureButton kResumeButton{
    "ImgBtn7", "resume", kPauseButton.place, {"Resume", {4, 1, 84, 23}, 11, kFlatCaption}};
inline constexpr TPictureButton kButtons[] = {kStartButton,   kFullCheckButton, kCancelButton, kCloseButton,
                                              kOptionsButton, kPauseButton,     kResumeButton};

// The frame of the news area, shown once the news page has come or failed.
inline constexpr TPictureStrip kNewsFrame[] = {
    {"Image2", "news_left", {7, 36, 6, 444}},
    {"Image3", "news_top", {13, 36, 779, 7}},
    {"Image4", "news_right", {784, 43, 8, 444}},
};
inline constexpr TPlace kNewsPanel{12, 42, 774, 439};
// In the panel, two pixels larger on every side: the view's own edge is cut off.
inline constexpr TPlace kNewsView{-2, -2, 778, 443};
// In the news page's place when the page cannot be had.
inline constexpr TCaption kNewsNotice{"NewsUnavailable", kNewsUnavailableText, kNewsPanel, kCaptionColour,
                                      TAlign::Middle, TTextStyle::Plain};

}  // namespace orv::mainlayout
