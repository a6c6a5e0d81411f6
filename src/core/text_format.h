// Sprintf: printf-style formatting into a std::string.
//
// The system's texts are printf formats ("%02u-%02u-%04u,..."), so they are kept as such.
// The format must be a literal: the compiler checks it against the arguments, and text that
// comes from outside is always passed as an argument ("%s"), never as the format.
#pragma once

#include <string>

namespace kaskom {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kaskom
