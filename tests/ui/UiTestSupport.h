#pragma once
// Shared set-up of the effect tests: the recording render fakes as the back end with the fake widgets
// host (images by identifier), the engine log in a file of its own, and animation files written under
// "res/animations/" in the test's working folder, where the resource layer finds them.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "engine/TestFiles.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "script/services/DataFiles.h"
#include "ui/IXmlEffectListener.h"

namespace ui_test {

inline void WriteAnimation(const std::string& name, const std::string& xml)
{
    services_test::WriteDataFile("res/animations/" + name + ".xml", xml);
}

// Records every completion as (animation, on-complete word, action).
class RecordingListener : public Sexy::IXmlEffectListener {
public:
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override
    {
        calls.emplace_back(animation, onComplete, action);
    }
    std::vector<std::tuple<std::string, std::string, std::string>> calls;
};

class EffectTest : public widgets_test::FakeRenderTest {
protected:
    enginetest::LogCapture mLog;
};

}  // namespace ui_test
