#include "framework/XmlEntityText.h"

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
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const size_t end = text.find(u';', i + 1);
        if (end == std::u16string::npos) {
            out += u'&';
            continue;
        }
        const std::u16string name = text.substr(i + 1, end - i - 1);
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
        i = end;
    }
    return out;
}

}  // namespace Sexy
