// The application's start and end of the particle library, run by a stand-in application: the device and
// the library made and joined at start-up, effects drawing through them, and the texture table, the device
// and the library gone at shutdown while effect files and emitters may still be deleted afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/KSysLock.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/ParticleTestSupport.h"
#include "framework/widgets/ParticleTextureTable.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "platform/particles/IPyroParticleLibrary.h"

namespace {

class ParticleLibraryStartupTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        mApplication.window = mWindow;
        Sexy::SetWidgetsHost(&mApplication);
    }
    void TearDown() override
    {
        Sexy::ParticleTextureTable::Clear();
        Sexy::EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }

    // The application's part in this: its two fields and its particle lock.
    widgets_test::ParticleHost mApplication;
};

}  // namespace

TEST_F(ParticleLibraryStartupTest, StartDrawAndShutDown)
{
    Sexy::StartParticleLibrary(&mApplication, &mApplication.device, &mApplication.library);
    ASSERT_NE(mApplication.library, nullptr);
    ASSERT_NE(mApplication.device, nullptr);
    EXPECT_EQ(mApplication.device->GetApplication(), &mApplication);
    EXPECT_EQ(mApplication.device->GetDrawMode(), Sexy::kDrawModeNormal);
    EXPECT_EQ(Sexy::GetWidgetsHost()->GetParticleLibrary(), mApplication.library);

    // An effect as the game plays one: loaded under the particle lock, then stepped and drawn on this thread.
    std::unique_ptr<PyroParticles::IPyroFile> file;
    std::vector<std::unique_ptr<PyroParticles::IPyroEmitter>> emitters;
    {
        KSysLock* lock = Sexy::GetWidgetsHost()->GetParticleLock();
        lock->acquire();
        widgets_test::BytesFile io(widgets_test::ReadSampleEffect("task_end"));
        file.reset(Sexy::GetWidgetsHost()->GetParticleLibrary()->LoadPyroFile(&io, "res/fx/task_end.pyro"));
        file->Prepare();
        for (int32_t i = 0; i < file->GetNumEmitters(); ++i)
            emitters.emplace_back(file->CreateEmitter(file->GetFileEmitter(i)->GetHandle()));
        lock->release();
    }
    EXPECT_EQ(Sexy::ParticleTextureTable::GetImageCount(), 2);  // the flash's disc and the stars' star
    Sexy::Graphics g;
    mApplication.device->SetGraphics(&g);
    for (auto& emitter : emitters) {
        emitter->Advance(0.0f, 0.04f);
        emitter->Move(0.0f, 0.04f, 100.0f, 100.0f, 0.0f, true);
        emitter->Render();
    }
    ASSERT_FALSE(mBackends.batches.empty());
    EXPECT_EQ(widgets_test::BatchSizes(*mBackends.batches.back()).size(), 2u);

    // Shutdown: the table first, later the device and the library; the game's effects go after them.
    Sexy::ClearParticleTextures();
    EXPECT_EQ(Sexy::ParticleTextureTable::GetImageCount(), 0);
    Sexy::StopParticleLibrary(&mApplication.device, &mApplication.library);
    EXPECT_EQ(mApplication.device, nullptr);
    EXPECT_EQ(mApplication.library, nullptr);
    emitters.clear();
    file->Release();
    file.reset();

    // Stopping twice, or a start that never made a library, is harmless.
    Sexy::StopParticleLibrary(&mApplication.device, &mApplication.library);
}

TEST(ParticleHost, DefaultHostHasALockButNoLibrary)
{
    Sexy::IWidgetsHost* host = Sexy::GetWidgetsHost();
    ASSERT_NE(host->GetParticleLock(), nullptr);
    EXPECT_EQ(host->GetParticleLock(), host->GetParticleLock());
    EXPECT_EQ(host->GetParticleLibrary(), nullptr);
    EXPECT_EQ(host->GetParticleDevice(), nullptr);
}
