#pragma once
// Dialog description files written by the tests under the working folder, where the resource layer
// finds them; each test names its own file, since tests run in parallel processes. LoadManager writes
// a file and builds the manager from it.

#include "script/services/DataFiles.h"
#include "ui/XmlDialogManager.h"

#include <memory>
#include <string>

namespace ui_test {

using services_test::TestDataPath;
using services_test::WriteDataFile;

inline std::unique_ptr<Sexy::XmlDialogManager> LoadManager(const std::string& xml, Sexy::IWidgetsHost* app = nullptr)
{
    const std::string path = TestDataPath("dialogs.xml");
    WriteDataFile(path, xml);
    return std::make_unique<Sexy::XmlDialogManager>(app, path);
}

}  // namespace ui_test
