#pragma once
// The written forms of network addresses and host names that a hosts file
// can hold safely: nothing that another reader of the file would take for a
// comment, a second name or a second field.
#include <string_view>

namespace orv {

// Dotted-quad IPv4 (four decimal parts 0 to 255, no leading zeros) or IPv6
// in its text forms (up to eight groups of one to four hex digits, one "::"
// at most, an IPv4 tail); no zone index, no brackets, no blanks.
bool IsIpAddressLiteral(std::string_view text);

// A DNS host name: at most 253 characters, labels of 1 to 63 letters,
// digits and hyphens separated by single dots, no label beginning or ending
// with a hyphen, and a last label that is not all digits (so that it is
// never read as an address).
bool IsHostName(std::string_view text);

}  // namespace orv
