/*
 * Looks up an element name in a fixed table and returns a reference to its list of attribute
 * names. The table is built on the first call and then only read.
 */
#include "framework/ManifestVocabulary.h"

#include <map>

namespace Sexy {

const std::vector<std::u16string>& ManifestAttributeNames(const std::string& element)
{
    // Static, because callers receive references into it. Keys match exactly, so "image" finds
    // nothing.
    static const std::map<std::string, std::vector<std::u16string>> kLists = {
        {"SetDefaults", {u"path", u"idprefix"}},
        {"Image",
         {u"id",
          u"path",
          u"nopurge",
          u"noalpha",
          u"alphaimage",
          u"variant",
          u"alphagrid",
          u"noblend",
          u"wrapmode",
          u"rows",
          u"cols",
          u"total",
          u"anim",
          u"framedelay",
          u"begindelay",
          u"enddelay",
          u"perframedelay",
          u"framemap",
          u"colorize",
          u"rotation",
          u"mirrorx",
          u"mirrory",
          u"hue",
          u"scalex",
          u"scaley",
          u"alias",
          u"frames_per_sequence",
          u"mode",
          u"splice",
          u"as32bit",
          u"sx",
          u"sy",
          u"rect"}},
        {"Font", {u"id", u"path", u"variant", u"size", u"alias"}},
        {"Sound", {u"id", u"path", u"volume", u"alias"}},
        {"Music", {u"id", u"path", u"volume", u"forceload", u"alias"}},
        {"Movie", {u"id", u"path", u"preload", u"alias"}},
    };
    static const std::vector<std::u16string> kNone;
    const auto found = kLists.find(element);
    // Both choices are const vectors of static lifetime, so the reference is to one of them and
    // not to a temporary copy.
    return found == kLists.end() ? kNone : found->second;
}

}  // namespace Sexy
