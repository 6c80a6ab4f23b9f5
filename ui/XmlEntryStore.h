#pragma once
// Storage for the entry lists of the styles that one dialog manager loads. An entry is a pair of views
// (name and value) into the document the manager keeps, so nothing of the text is copied. Entries are
// carved from large blocks that live as long as the store: a style costs no allocation of its own, and
// nothing is given back before the store goes. Only the thread that loads the manager fills the store,
// so it takes no lock.

#include <cstddef>
#include <memory>
#include <vector>

namespace Sexy {

struct XmlEntry {
    const char* name;
    const char* value;
};

// Plain byte order of two names (as strcmp gives it), worked inline: the names of the file are short
// and mostly differ in their first bytes, where a call would cost more than the comparison.
inline int CompareXmlNames(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

class XmlEntryStore {
public:
    XmlEntryStore() = default;
    XmlEntryStore(const XmlEntryStore&) = delete;
    XmlEntryStore& operator=(const XmlEntryStore&) = delete;

    // Room for `count` entries one after another, valid while the store lives.
    XmlEntry* Take(std::size_t count);

private:
    static constexpr std::size_t kBlockEntries = 4096;

    std::vector<std::unique_ptr<XmlEntry[]>> mBlocks;
    XmlEntry* mFree = nullptr;
    std::size_t mFreeCount = 0;
};

}  // namespace Sexy
