// The device's own life: a creation that fails leaves a device that says so, and memory-pool
// blocks that become empty go back to the driver (one spare kept).
#include <gtest/gtest.h>

#include <vector>

#include "render/CommonDevice.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::kHeight;
using rendertest::kWidth;

TEST(DeviceLifecycle, FailedCreationLeavesADeviceThatSaysSo) {
  struct Case {
    const char* what;
    int width;
    const char* shaderDirectory;
    const char* errorMentions;
  };
  const Case cases[] = {
      {"render size out of range", 0, MG_SHADER_DIR, "render size"},
      {"shader programs missing", kWidth, "/no/such/shader/folder", "shader program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCommonDevice1 device;
    device.SetShaderDirectory(c.shaderDirectory);
    EXPECT_FALSE(device.InitializeAll(nullptr, c.width, kHeight));
    EXPECT_FALSE(device.Initialized());
    EXPECT_NE(device.LastError().find(c.errorMentions), std::string::npos) << device.LastError();
    // The frame protocol refuses to run on it, and trying again does not build on the wreck.
    EXPECT_FALSE(device.BeginCommands());
    EXPECT_FALSE(device.PresentAndWait());
    device.SetShaderDirectory(MG_SHADER_DIR);
    EXPECT_FALSE(device.InitializeAll(nullptr, kWidth, kHeight));
    EXPECT_FALSE(device.Initialized());
  }
}

TEST(DeviceLifecycle, EmptyPoolBlocksGoBackToTheDriverKeepingOneSpare) {
  CCommonDevice1 device;
  device.SetShaderDirectory(MG_SHADER_DIR);
  ASSERT_TRUE(device.InitializeAll(nullptr, kWidth, kHeight)) << device.LastError();
  const uint64_t startAllocations = device.DeviceAllocationCount();
  const uint64_t startBytes = device.PooledBytes();
  // 48 MB buffers: a standard 64 MB block holds one, so five of them take at least four new
  // blocks (one may fit the device's first block), and a 100 MB buffer takes a block of its own.
  constexpr uint64_t kMegabyte = 1ull << 20;
  std::vector<GpuBuffer*> buffers;
  for (int i = 0; i < 5; ++i) buffers.push_back(device.CreateUploadBuffer(48 * kMegabyte));
  buffers.push_back(device.CreateUploadBuffer(100 * kMegabyte));
  for (GpuBuffer* buffer : buffers) ASSERT_NE(buffer, nullptr);
  EXPECT_GE(device.DeviceAllocationCount(), startAllocations + 5);
  for (GpuBuffer* buffer : buffers) device.ReleaseBuffer(buffer);
  // Every block the buffers took is empty again; at most one of them stays as the spare.
  EXPECT_LE(device.DeviceAllocationCount(), startAllocations + 1);
  EXPECT_LE(device.PooledBytes(), startBytes + 64 * kMegabyte);
  // The spare serves the next request without a new allocation.
  const uint64_t withSpare = device.DeviceAllocationCount();
  GpuBuffer* again = device.CreateUploadBuffer(48 * kMegabyte);
  ASSERT_NE(again, nullptr);
  EXPECT_LE(device.DeviceAllocationCount(), withSpare + 1);
  device.ReleaseBuffer(again);
  EXPECT_EQ(device.DeviceAllocationCount(), withSpare);
}

}  // namespace
