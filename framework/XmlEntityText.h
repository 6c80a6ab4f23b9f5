#pragma once
// The program's entity encoding of texts in XML files and property files. Besides the five XML
// entities it writes a line feed as "&cr;" and every space that follows a space as "&nbsp;", so line
// breaks and runs of spaces survive XML readers that fold white space. Decoding any encoded text gives
// the text back.

#include <string>

namespace Sexy {

std::u16string XMLEncodeString(const std::u16string& text);

// "&lt;", "&amp;", "&gt;", "&quot;", "&apos;", "&nbsp;" (a space) and "&cr;" (a line feed) are decoded;
// any other name between '&' and the next ';' gives a lone '&'; an '&' without a later ';' stays.
std::u16string XMLDecodeString(const std::u16string& text);

}  // namespace Sexy
