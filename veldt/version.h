// The product's name and version as the windows and --version show them.
#pragma once

namespace veldt {

inline constexpr const char* kVersionDate = "08Aug14";
inline constexpr const char* kProductTitle = "VR&D Flash Firmware Downloader";
// Title of the main window while it is active; while inactive the file
// name is put in front of it.
inline constexpr const char* kActiveTitle = "VR&D Firmware Downloader - 08Aug14";
inline constexpr const char* kMainWindowCaption = "Firmware Download";
inline constexpr const char* kMakerWebAddress = "https://www.velmora-rd.com/";

}  // namespace veldt
