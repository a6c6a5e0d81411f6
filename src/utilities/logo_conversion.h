// ConvertLogo: the menu action "Konvertuj graf. logo" -> "První" / "Druhé".
//
// Asks for a BMP picture, checks it (logo_picture.h), warns about a doubtful header or a
// density the print head would not bear, writes the logo data file "Glogo1.dat" or
// "Glogo2.dat" beside the program (whole or not at all), shows the preview and, when the
// user agrees, sends it to the register with "glog1.cmx" / "glog2.cmx".
#pragma once

#include <string_view>

namespace kaskom {

struct UtilityContext;

inline constexpr std::string_view kNotBmpMessage = "Format souboru neni BMP.";
inline constexpr std::string_view kDoubtfulBmpMessage =
    "Ve formátu souboru není všechno v pořádku.\rFormát musí být: 384 bodů šířka, 130 výška, "
    "černobílý\rCo z toho vyleze, to nikdo neví... ";
inline constexpr std::string_view kDensityMessage =
    "V obrázku je vysoká hustota černých bodů.\nV zájmu životnosti hlavy dopručuji snížit "
    "jejich počet v některých oblastech (řádcích).";
inline constexpr std::string_view kLogoUploadQuestion =
    "Konverze provedena.\rMám nahrát logo do pokladny?";
inline constexpr std::string_view kLogoSentMessage = "Logo je v pokladně.";
inline constexpr std::string_view kLogoNotSentMessage = "Nahrání loga se nepodařilo.";

/// Converts a picture into logo `logo` (1 or 2). Returns 0 after a conversion, 1 when the
/// user cancelled or the file is not a logo picture. Raises what writing the data file
/// raises (30/1, 89/171 to 89/173) and what starting the upload raises.
int ConvertLogo(UtilityContext& context, int logo);

}  // namespace kaskom
