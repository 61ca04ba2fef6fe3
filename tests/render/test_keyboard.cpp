// The keyboard state table: set from any thread, copied by ReadKeyboard, cleared on deactivation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "render/CommonDevice.h"

TEST(Keyboard, ReadCopiesTheStateTheFeederSet) {
  CCommonDevice device;  // the table needs no GPU
  std::thread feeder([&] {
    device.SetKeyState(0x22, true);   // G
    device.SetKeyState(0xC8, true);   // up arrow
    device.SetKeyState(0x22, false);
    device.SetKeyState(0x2D, true);   // X
    device.SetKeyState(-1, true);     // outside the table: ignored
    device.SetKeyState(256, true);
  });
  feeder.join();
  uint8_t state[256];
  std::memset(state, 0xAA, sizeof(state));
  device.ReadKeyboard(state);
  int down = 0;
  for (int i = 0; i < 256; ++i) down += state[i] != 0;
  EXPECT_EQ(down, 2);
  EXPECT_EQ(state[0xC8], 0x80);
  EXPECT_EQ(state[0x2D], 0x80);
  EXPECT_EQ(state[0x22], 0);
  device.ClearKeyboard();
  device.ReadKeyboard(state);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], 0) << i;
}
