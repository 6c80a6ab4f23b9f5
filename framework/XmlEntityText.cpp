/*
 * Converts text to and from its entity-encoded form, each in a single pass over the input.
 * Encoding also replaces "&" itself, which is what lets decoding tell an entity from text that
 * merely looks like one.
 */
#include "framework/XmlEntityText.h"

#include <string_view>

namespace Sexy {

std::u16string XMLEncodeString(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    char16_t previous = 0;
    for (char16_t unit : text) {
        switch (unit) {
        case u'\n': out += u"&cr;"; break;
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u' ':
            // The comparison uses the input character, not what was written for it, so three
            // spaces become one plain space and two "&nbsp;".
            if (previous == u' ') {
                out += u"&nbsp;";
            } else {
                out += u' ';
            }
            break;
        default: out += unit; break;
        }
        previous = unit;
    }
    return out;
}

std::u16string XMLDecodeString(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // The next ';' is searched again only once the walk has passed it, and names are compared in place,
    // so the time grows with the text's length alone.
    size_t semicolon = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        // Once no ';' is left, the npos result is kept and later '&' signs are copied without
        // another search.
        if (semicolon != std::u16string::npos && semicolon <= i) semicolon = text.find(u';', i + 1);
        const size_t end = semicolon;
        if (end == std::u16string::npos) {
            out += u'&';
            continue;
        }
        const std::u16string_view name(text.data() + i + 1, end - i - 1);
        if (name == u"lt") {
            out += u'<';
        } else if (name == u"amp") {
            out += u'&';
        } else if (name == u"gt") {
            out += u'>';
        } else if (name == u"quot") {
            out += u'"';
        } else if (name == u"apos") {
            out += u'\'';
        } else if (name == u"nbsp") {
            out += u' ';
        } else if (name == u"cr") {
            out += u'\n';
        } else {
            out += u'&';
        }
        // Moves to the ';', which the loop's own step then passes. Decoded characters are not
        // looked at again, so "&amp;lt;" gives "&lt;" and not "<".
        i = end;
    }
    return out;
}

}  // namespace Sexy
