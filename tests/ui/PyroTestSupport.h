#pragma once
// Shared set-up of the particle effect tests: a stand-in application that owns the particle lock, the
// library and its device (made and ended as the application does), a bridge host that records fatal boxes,
// and effect files written under "res/fx/" in the test's working folder.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/KSysLock.h"
#include "engine/TestFiles.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/ParticleTestSupport.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "script/bridge/IBridgeHost.h"
#include "script/services/DataFiles.h"
#include "ui/NPyroFile.h"

namespace ui_test {

inline void WriteEffect(const std::string& name, const std::string& text)
{
    services_test::WriteDataFile("res/fx/" + name + ".pyro", text);
}

// Copies a sample effect of the data folder under another name.
inline void WriteSampleEffect(const std::string& sample, const std::string& name)
{
    WriteEffect(name, widgets_test::ReadSampleEffect(sample));
}

class RecordingBridgeHost : public Sexy::IBridgeHost {
public:
    KSysLock* GetAppLock() override { return nullptr; }
    void ShowFatalError(const std::string& text) override { fatalTexts.push_back(text); }
    std::u16string GetGlobalString(const std::string& id) override { return std::u16string(id.begin(), id.end()); }
    std::u16string GetCurrentUserName() override { return u""; }
    std::vector<std::string> fatalTexts;
};

class PyroTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        mApplication.window = mWindow;
        Sexy::SetWidgetsHost(&mApplication);
        Sexy::SetBridgeHost(&mBridge);
        Sexy::StartParticleLibrary(&mApplication, &mApplication.device, &mApplication.library);
        ASSERT_NE(mApplication.library, nullptr);
    }
    void TearDown() override
    {
        Sexy::ClearParticleTextures();
        Sexy::StopParticleLibrary(&mApplication.device, &mApplication.library);
        Sexy::NPyroFile::ClearCache();
        Sexy::SetBridgeHost(nullptr);
        Sexy::EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }

    // Triangles drawn through the back end's batches so far.
    int TrianglesDrawn()
    {
        int total = 0;
        for (auto& batch : mBackends.batches)
            for (int size : widgets_test::BatchSizes(*batch)) total += size;
        return total;
    }

    widgets_test::ParticleHost mApplication;
    RecordingBridgeHost mBridge;
};

}  // namespace ui_test
