#pragma once
// The sample disc mounted for a test, with the renderer's model, texture,
// solid and light tables ready, and a wait on the streaming and resource
// loaders.

#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/DiscMount.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

// Serves the loads until done() or ten seconds have passed.
template <class Done> bool ServeUntil(Done done) {
    return ServeDiscLoads(done);
}

class SampleStreaming : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartDiscRenderTables(); }
    void SetUp() override {
        const char *build = std::getenv("TW_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
        const std::filesystem::path iso = std::filesystem::path(build) / "disc.iso";
        ASSERT_TRUE(std::filesystem::exists(iso)) << iso << " was not made";
        mDisc.emplace();
        ASSERT_TRUE(mDisc->Mount(iso.string(), Name()));
    }
    void TearDown() override { mDisc.reset(); }

    virtual const char *Name() const { return "SampleStreaming"; }
    std::optional<DiscMount> mDisc;
};
