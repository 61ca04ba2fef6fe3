// Textures: decoded images become sampled GPU textures, copied once through a staging range
// of the buffer pool. Formats the GPU cannot sample as they are (1-bit, the extended-range
// 10:10:10:2, anything the device lacks) are widened on the CPU first. Grey formats are viewed
// grey (r, r, r, 1); the alpha-only format is viewed as (0, 0, 0, a).
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/image/ImageDecoder.h"
#include "render/CommonDevice.h"
#include "render/DeviceState.h"

namespace {

// How a source format is stored and viewed. bytesPerPixel describes the source rows and is used
// only when they are copied as they are; it is 0 for the 1-bit format, whose pixels are smaller
// than a byte.
struct FormatInfo {
  VkFormat format;
  uint32_t bytesPerPixel;
  VkComponentMapping swizzle;
  bool widen;  // converted to 32-bit float RGBA before upload
};

constexpr VkComponentSwizzle I = VK_COMPONENT_SWIZZLE_IDENTITY;
constexpr VkComponentSwizzle R = VK_COMPONENT_SWIZZLE_R;
constexpr VkComponentSwizzle ONE = VK_COMPONENT_SWIZZLE_ONE;
constexpr VkComponentSwizzle ZERO = VK_COMPONENT_SWIZZLE_ZERO;
// Mappings are listed in the order r, g, b, a, each naming the stored channel that the shader sees
// there.
constexpr VkComponentMapping kIdentity = {I, I, I, I};
constexpr VkComponentMapping kGrey = {R, R, R, ONE};
constexpr VkComponentMapping kNoAlpha = {I, I, I, ONE};
// The alpha value is stored in the red channel of an R8 image, so the view routes red to alpha and
// supplies black for the colour.
constexpr VkComponentMapping kAlphaOnly = {ZERO, ZERO, ZERO, R};

// Unknown formats come back as VK_FORMAT_UNDEFINED, which CreateTexture turns into an error.
FormatInfo InfoOf(int format) {
  switch (format) {
    case kTextureRgba32Float: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16, kIdentity, false};
    case kTextureRgba16Float: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8, kIdentity, false};
    case kTextureRgba16Unorm: return {VK_FORMAT_R16G16B16A16_UNORM, 8, kIdentity, false};
    case kTextureRgba8Unorm: return {VK_FORMAT_R8G8B8A8_UNORM, 4, kIdentity, false};
    case kTextureBgra8Unorm: return {VK_FORMAT_B8G8R8A8_UNORM, 4, kIdentity, false};
    case kTextureBgrx8Unorm: return {VK_FORMAT_B8G8R8A8_UNORM, 4, kNoAlpha, false};
    case kTextureRgb10XrBiasA2Unorm: return {VK_FORMAT_R32G32B32A32_SFLOAT, 4, kIdentity, true};
    // Vulkan names packed formats from the highest bit down, so this one has red in the lowest ten
    // bits, as PixelToFloat also reads it.
    case kTextureRgb10A2Unorm: return {VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, kIdentity, false};
    case kTextureBgr5A1Unorm: return {VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2, kIdentity, false};
    case kTextureB5G6R5Unorm: return {VK_FORMAT_R5G6B5_UNORM_PACK16, 2, kIdentity, false};
    case kTextureR32Float: return {VK_FORMAT_R32_SFLOAT, 4, kGrey, false};
    case kTextureR16Float: return {VK_FORMAT_R16_SFLOAT, 2, kGrey, false};
    case kTextureR16Unorm: return {VK_FORMAT_R16_UNORM, 2, kGrey, false};
    case kTextureR8Unorm: return {VK_FORMAT_R8_UNORM, 1, kGrey, false};
    case kTextureA8Unorm: return {VK_FORMAT_R8_UNORM, 1, kAlphaOnly, false};
    case kTextureR1Unorm: return {VK_FORMAT_R32G32B32A32_SFLOAT, 0, kIdentity, true};
    case kTextureRgba8UnormSrgb: return {VK_FORMAT_R8G8B8A8_SRGB, 4, kIdentity, false};
    case kTextureBgra8UnormSrgb: return {VK_FORMAT_B8G8R8A8_SRGB, 4, kIdentity, false};
    case kTextureBgrx8UnormSrgb: return {VK_FORMAT_B8G8R8A8_SRGB, 4, kNoAlpha, false};
    default: return {VK_FORMAT_UNDEFINED, 0, kIdentity, false};
  }
}

// Splits a half float into sign, 5-bit exponent and 10-bit mantissa. For 0x3C00 the exponent is 15
// and the mantissa 0, so the value is 1024 * 2^(15 - 25) = 1.
float HalfToFloat(uint16_t h) {
  int sign = (h >> 15) & 1;
  int exponent = (h >> 10) & 0x1F;
  int mantissa = h & 0x3FF;
  float value;
  // Exponent 0 marks zero and the subnormals, which lack the implicit leading bit: mantissa 1
  // gives 2^-24. Exponent 31 marks infinity, or NaN when the mantissa is not zero.
  if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31) value = mantissa ? NAN : INFINITY;
  else value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  return sign ? -value : value;
}

// One pixel of `format` at column x of `row` as linear-or-stored float RGBA (what sampling the
// format would give, before the view's swizzle).
void PixelToFloat(int format, const uint8_t* row, int x, float out[4]) {
  auto u16 = [&](const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); };
  auto u32 = [&](const uint8_t* p) {
    // The top byte is made unsigned before the shift; as an int, a value of 128 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
  };
  // Starts as opaque black, so a format without alpha reads as opaque and the alpha-only format
  // keeps black colour.
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (format) {
    case kTextureRgba32Float: std::memcpy(out, row + x * 16, 16); break;
    case kTextureRgba16Float:
      for (int c = 0; c < 4; ++c) out[c] = HalfToFloat(u16(row + x * 8 + c * 2));
      break;
    case kTextureRgba16Unorm:
      for (int c = 0; c < 4; ++c) out[c] = u16(row + x * 8 + c * 2) / 65535.0f;
      break;
    case kTextureRgba8Unorm:
    case kTextureRgba8UnormSrgb:
      for (int c = 0; c < 4; ++c) out[c] = row[x * 4 + c] / 255.0f;
      break;
    case kTextureBgra8Unorm:
    case kTextureBgrx8Unorm:
    case kTextureBgra8UnormSrgb:
    case kTextureBgrx8UnormSrgb:
      // The bytes lie in the order blue, green, red, so the first and third are exchanged. The
      // fourth byte of the X formats carries no alpha and is replaced by 1.
      out[0] = row[x * 4 + 2] / 255.0f;
      out[1] = row[x * 4 + 1] / 255.0f;
      out[2] = row[x * 4 + 0] / 255.0f;
      out[3] = (format == kTextureBgrx8Unorm || format == kTextureBgrx8UnormSrgb)
                   ? 1.0f : row[x * 4 + 3] / 255.0f;
      break;
    case kTextureRgb10XrBiasA2Unorm: {
      uint32_t v = u32(row + x * 4);
      // The bias gives the range room below 0 and above 1: 384 becomes 0, 894 becomes 1, and the
      // ends 0 and 1023 become about -0.753 and 1.253. Such values need a float image.
      for (int c = 0; c < 3; ++c) out[c] = (static_cast<float>((v >> (10 * c)) & 0x3FF) - 384.0f) / 510.0f;
      out[3] = static_cast<float>(v >> 30) / 3.0f;
      break;
    }
    case kTextureRgb10A2Unorm: {
      uint32_t v = u32(row + x * 4);
      for (int c = 0; c < 3; ++c) out[c] = static_cast<float>((v >> (10 * c)) & 0x3FF) / 1023.0f;
      out[3] = static_cast<float>(v >> 30) / 3.0f;
      break;
    }
    case kTextureBgr5A1Unorm: {
      uint16_t v = u16(row + x * 2);
      out[2] = (v & 0x1F) / 31.0f;
      out[1] = ((v >> 5) & 0x1F) / 31.0f;
      out[0] = ((v >> 10) & 0x1F) / 31.0f;
      out[3] = static_cast<float>(v >> 15);
      break;
    }
    case kTextureB5G6R5Unorm: {
      uint16_t v = u16(row + x * 2);
      out[2] = (v & 0x1F) / 31.0f;
      // Green has six bits, so its maximum is 63 where red and blue have 31.
      out[1] = ((v >> 5) & 0x3F) / 63.0f;
      out[0] = ((v >> 11) & 0x1F) / 31.0f;
      break;
    }
    case kTextureR32Float: std::memcpy(&out[0], row + x * 4, 4); out[1] = out[2] = out[0]; break;
    case kTextureR16Float: out[0] = out[1] = out[2] = HalfToFloat(u16(row + x * 2)); break;
    case kTextureR16Unorm: out[0] = out[1] = out[2] = u16(row + x * 2) / 65535.0f; break;
    case kTextureR8Unorm: out[0] = out[1] = out[2] = row[x] / 255.0f; break;
    case kTextureA8Unorm: out[3] = row[x] / 255.0f; break;
    case kTextureR1Unorm:
      // Eight pixels share a byte, the leftmost in the highest bit: x = 10 reads byte 1 shifted
      // right by 5.
      out[0] = out[1] = out[2] = ((row[x / 8] >> (7 - (x % 8))) & 1) ? 1.0f : 0.0f;
      break;
    default: break;
  }
}

// Copies the rows into the staging memory, `tightRow` bytes apart: as they are, or widened to
// four floats per pixel (single-channel formats spread to grey, alpha-only with black colour).
void FillStaging(int format, const FormatInfo& info, bool widen, int width, int height,
                 const uint8_t* pixels, uint64_t rowPitch, uint64_t tightRow, uint8_t* staging) {
  for (int y = 0; y < height; ++y) {
    // Source rows are rowPitch apart and may end in padding, whereas target rows touch. A 3-pixel
    // row of 4-byte pixels with a pitch of 16 is packed to 12 bytes.
    const uint8_t* source = pixels + rowPitch * static_cast<uint64_t>(y);
    uint8_t* target = staging + tightRow * static_cast<uint64_t>(y);
    if (!widen) {
      std::memcpy(target, source, tightRow);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      float rgba[4];
      PixelToFloat(format, source, x, rgba);
      // A widened texture gets the identity view, so the grey spread that the swizzle would have
      // done has to be in the data. The alpha-only mapping has ZERO for red and does not match
      // here.
      if (info.swizzle.r == R) rgba[1] = rgba[2] = rgba[0];
      if (format == kTextureA8Unorm) rgba[0] = rgba[1] = rgba[2] = 0.0f;
      std::memcpy(target + x * 16, rgba, 16);
    }
  }
}

}  // namespace

// Returns a new texture, or null with the reason in error. The upload is complete on return, so
// the caller may free pixels at once. Checks that need no cleanup come first; from the image
// creation on, failures are gathered in ok and text and undone in one place.
GpuTexture* CCommonDevice::CreateTexture(int format, int width, int height, const uint8_t* pixels,
                                         uint64_t rowPitch, std::string* error) {
  DeviceState* s = state.get();
  auto fail = [&](const std::string& text) -> GpuTexture* {
    if (error) *error = text;
    return nullptr;
  };
  if (s->device == VK_NULL_HANDLE) return fail("no device");
  FormatInfo info = InfoOf(format);
  if (info.format == VK_FORMAT_UNDEFINED || pixels == nullptr) return fail("unsupported format");
  const uint32_t maxSize = s->physicalProperties.limits.maxImageDimension2D;
  // The sign is tested before the casts, since a negative int would turn into a huge unsigned
  // size.
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > maxSize ||
      static_cast<uint32_t>(height) > maxSize)
    return fail("texture size out of range");
  VkFormatProperties properties{};
  vkGetPhysicalDeviceFormatProperties(s->physical, info.format, &properties);
  const VkFormatFeatureFlags needed =
      VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  // Both features are required because the image is filled by a transfer and then sampled. A
  // device lacking either for this format gets the float version instead.
  bool widen = info.widen || (properties.optimalTilingFeatures & needed) != needed;
  VkComponentMapping swizzle = info.swizzle;
  VkFormat gpuFormat = info.format;
  // The texture records the format it holds on the GPU, which after widening is not the one passed
  // in.
  int heldFormat = format;
  uint64_t tightRow = static_cast<uint64_t>(width) * info.bytesPerPixel;
  if (widen) {
    gpuFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
    swizzle = kIdentity;  // the conversion applies the view's mapping itself
    heldFormat = kTextureRgba32Float;
    tightRow = static_cast<uint64_t>(width) * 16;
  }
  // Computed in 64 bits: a widened 16384 x 16384 image takes 4 GiB, which overflows 32 bits.
  const uint64_t bytes = tightRow * static_cast<uint64_t>(height);
  GpuBuffer* staging = CreateUploadBuffer(bytes);
  if (staging == nullptr) return fail("no memory for the staging copy");
  FillStaging(format, info, widen, width, height, pixels, rowPitch, tightRow, staging->mapped);

  // Value-initialised, so the members that have not been created yet are null if a later step
  // fails and the texture goes to the cleanup.
  auto* texture = new GpuTexture{};
  texture->format = heldFormat;
  texture->width = width;
  texture->height = height;
  VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  imageInfo.imageType = VK_IMAGE_TYPE_2D;
  imageInfo.format = gpuFormat;
  imageInfo.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
  imageInfo.mipLevels = 1;
  imageInfo.arrayLayers = 1;
  imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
  imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
  imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  std::string text;
  bool ok = Check(&text, vkCreateImage(s->device, &imageInfo, nullptr, &texture->image),
                  "vkCreateImage");
  if (ok) {
    // Vulkan requires memory to be bound to an image before a view of it is made, so this step
    // cannot move below the view.
    texture->allocation = s->pool.AllocateImage(texture->image, &text);
    ok = texture->allocation != nullptr;
  }
  if (ok) {
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = texture->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = gpuFormat;
    // The mapping is part of the view, so shaders sample grey and alpha-only textures like any
    // other.
    view.components = swizzle;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    ok = Check(&text, vkCreateImageView(s->device, &view, nullptr, &texture->view),
               "vkCreateImageView");
  }
  if (ok) {
    ok = RunUploadCommands(s, [&](VkCommandBuffer cb) {
      // Starting from UNDEFINED discards the old contents, which is fine because the copy
      // overwrites the whole image. The barrier finishes the layout change before the copy writes.
      TransitionImage(cb, texture->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
      VkBufferImageCopy copy{};
      // The staging range lies somewhere inside a larger buffer, hence the offset. The row length
      // of the copy stays 0, which tells Vulkan that rows are tightly packed; this is why
      // FillStaging removes the padding.
      copy.bufferOffset = staging->offset;
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      copy.imageExtent = imageInfo.extent;
      vkCmdCopyBufferToImage(cb, reinterpret_cast<VkBuffer>(staging->vkBuffer), texture->image,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
      // Makes the copied texels visible to vertex and fragment shaders and moves the image to the
      // layout for sampling. Reads from another stage would need that stage added here.
      TransitionImage(cb, texture->image, VK_IMAGE_ASPECT_COLOR_BIT,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                      VK_ACCESS_SHADER_READ_BIT);
    });
    if (!ok) text = "texture upload failed: " + LastError();
  }
  FreeBufferNow(staging);  // the upload has finished
  if (!ok) {
    // No caller has seen this texture and no draw can refer to it, so it need not wait for a
    // frame.
    DestroyTextureNow(texture);
    return fail(text);
  }
  return texture;
}

// The fixed Japanese text says that the texture image was not found; a blank line, a space and the
// path follow.
std::u16string MissingTextureMessage(std::u16string_view path) {
  std::u16string message = u"テクスチャ画像が見つかりません:\n\n ";
  message.append(path);
  return message;
}

// Decodes an image file, uploads it and enters its view in the table. Both outputs are optional
// and are reset first, so after any failure they hold null and kNoSlot.
bool LoadTexture(CCommonDevice* device, DescriptorSlotTable* table, std::u16string_view path,
                 GpuTexture** texture, int64_t* slot) {
  if (texture) *texture = nullptr;
  if (slot) *slot = kNoSlot;
  if (device == nullptr || table == nullptr) return false;
  // A path over 1024 UTF-16 units is cut, not refused; both the decoder and the failure message
  // get the shortened path.
  if (path.size() > 1024) path = path.substr(0, 1024);
  DecodedImage image;
  std::string error;
  GpuTexture* created = nullptr;
  if (DecodeImageFile(path, image, &error) && image.format != ImageFormat::Unknown &&
      image.pixels.size() >= static_cast<uint64_t>(image.rowPitch) * image.height) {
    // The decoder's format values are one higher than the kTexture constants. The two lists must
    // keep the same order for this subtraction to hold.
    created = device->CreateTexture(static_cast<int>(image.format) - 1,
                                    static_cast<int>(image.width), static_cast<int>(image.height),
                                    image.pixels.data(), image.rowPitch, &error);
  }
  // Every way of getting no texture ends here, be it a file that cannot be decoded, an unknown
  // format, too few pixels or a failed upload. All are reported with the same message, and the
  // detailed error text is not passed on.
  if (created == nullptr) {
    device->ReportTextureFailure(MissingTextureMessage(path));
    return false;
  }
  int64_t taken = table->AllocateSlot();
  // With no free slot the new texture would have no owner, so it is given back. Unlike a missing
  // image, this case is not reported.
  if (taken == kNoSlot) {
    device->ReleaseTexture(created);
    return false;
  }
  // The view is written before the slot number is handed out, so a caller never receives a slot
  // that is still empty.
  table->WriteTextureView(taken, created);
  if (texture) *texture = created;
  if (slot) *slot = taken;
  return true;
}
