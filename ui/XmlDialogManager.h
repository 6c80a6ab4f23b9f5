#pragma once
// The keeper of the dialog description file: it reads the file once, at start-up on a loading thread,
// and holds the named styles and the dialog descriptions for the rest of the run. Dialogs look their
// description up by id; program code that builds controls without a dialog looks styles up by name.
//
// There is one manager in the process, reachable through GetXmlDialogManager from the start of its
// construction until its destruction. The parsed document lives as long as the manager, because every
// XmlAttribute reads from it. After loading nothing changes the maps: lookups never add entries, so the
// level-loading thread may look styles up while the main thread opens dialogs.

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/AvString.h"
#include "platform/yasper.h"
#include "ui/XmlDialogData.h"
#include "ui/XmlEntryStore.h"
#include "ui/XmlStyle.h"

namespace Sexy {

class IWidgetsHost;

class XmlDialogManager {
public:
    using StyleMap = std::map<AvString, yasper::ptr<XmlStyle>, std::less<>>;
    using DialogMap = std::map<AvString, yasper::ptr<XmlDialogData>, std::less<>>;

    // Becomes the process-wide manager, then loads the file through the resource layer. A style, dialog
    // or control whose geometry lies beyond the bounds of XmlStyle::IsGeometryWithinBounds is left out
    // with a log line naming it. A file that
    // cannot be read or parsed leaves nothing to build any dialog from: "dialogs.xml parse error: '%s'"
    // goes to the fatal-error box and the process ends with a failure status. A null application stands
    // for the installed widgets host.
    XmlDialogManager(IWidgetsHost* app, const std::string& path);
    virtual ~XmlDialogManager();
    XmlDialogManager(const XmlDialogManager&) = delete;
    XmlDialogManager& operator=(const XmlDialogManager&) = delete;

    // The named style, or an empty pointer.
    yasper::ptr<XmlStyle> GetStyle(const std::string& name) const;
    bool HasStyle(const std::string& name) const;
    // The dialog description of the id, or an empty pointer.
    yasper::ptr<XmlDialogData> GetDialog(const std::string& id) const;
    // The fonts the dialog of the id draws with: the font names of the dialog's and its controls' styles,
    // nested controls included, each once, in document order. Empty when there is no such dialog; a
    // style without a font name adds none.
    std::vector<std::string> GetDialogFonts(const std::string& id) const;

    const StyleMap& GetStyles() const { return mStyles; }
    const DialogMap& GetDialogs() const { return mDialogs; }

    // The named style for the descriptions being read: a hashed lookup of a name in the document;
    // null when the file defines no such style.
    const yasper::ptr<XmlStyle>* FindStyle(const char* name) const;

    // Where the styles and descriptions of this manager keep their entry lists.
    XmlEntryStore& GetEntryStore() { return mEntryStore; }

    // The application that gives the screen size.
    IWidgetsHost* GetApp() const;

private:
    class PoolCaches;

    // Reads the file; false with the parser's description when it cannot be read or parsed.
    bool Load(const std::string& path, std::string& error);

    StyleMap mStyles;
    DialogMap mDialogs;
    IWidgetsHost* mApp;
    pugi::xml_document mDocument;
    XmlEntryStore mEntryStore;
    // The styles by name in an open-addressed table of a power-of-two size at least twice the styles':
    // a lookup hashes the name once and mostly compares one slot. The names are those of mStyles.
    struct StyleSlot {
        uint64_t hash = 0;
        const char* name = nullptr;  // null: the slot is free
        const yasper::ptr<XmlStyle>* style = nullptr;
    };
    static uint64_t HashName(const char* name);
    void IndexStyles();
    std::vector<StyleSlot> mStyleIndex;
};

// The process-wide manager: null before the first one is built and after it is destroyed.
XmlDialogManager* GetXmlDialogManager();

}  // namespace Sexy
