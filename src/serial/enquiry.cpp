/*
 * Builds the enquiry that wakes one register: EOT three times, a six-byte address and ENQ.
 */
#include "serial/enquiry.h"

namespace kaskom {

std::string TerminalAddress(std::string_view terminalText) {
    // Example: "1234567" gives "123456", and "42" gives "000042".
    if (terminalText.size() >= kTerminalDigits) {
        return std::string(terminalText.substr(0, kTerminalDigits));
    }
    std::string address(kTerminalDigits - terminalText.size(), '0');
    address += terminalText;
    return address;
}

std::string EnquiryFor(std::string_view terminalText) {
    std::string enquiry(3, kEot);
    enquiry += TerminalAddress(terminalText);
    enquiry.push_back(kEnq);
    return enquiry;
}

}  // namespace kaskom
