// The media a print job asks the print system for, named from the size of the run's
// pages in points: the standard name of a known paper (iso_a4_210x297mm,
// na_letter_8.5x11in), else Custom.WxH in whole points, which is also what a roll of
// continuous labels is asked for (Custom.252x72, Custom.252x108).
#pragma once

#include <string>

namespace norvella {

enum class MediaKind { Sheet, Roll };

std::string JobMedia(MediaKind kind, double width, double height);

}  // namespace norvella
