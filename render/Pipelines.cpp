// CCommonDevice1: the pipeline layout shared by every pipeline (b0, b1, b2 constant buffers and
// t0 with the linear wrap sampler s0, all as push descriptors), the eleven shader programs and
// the six pipelines with their blend, depth and rasterizer settings.
#include <cstdio>
#include <vector>

#include "render/CommonDevice.h"
#include "render/DeviceState.h"

namespace {

// Shader files in load order.
constexpr const char* kShaderFiles[kShaderProgramCount] = {
    "vs1.spv", "ps1.spv", "vs2.spv", "ps2.spv", "vs3.spv", "ps3.spv",
    "vs4.spv", "ps4.spv", "ps5.spv", "vs6.spv", "ps6.spv"};
// Indexes both kShaderFiles and the device's shaders array, so the order here must match the file
// list: kVs1 is 0 for vs1.spv and kPs5 is 8 for ps5.spv. An entry added to one list without the
// other shifts every later shader.
enum ShaderIndex { kVs1, kPs1, kVs2, kPs2, kVs3, kPs3, kVs4, kPs4, kPs5, kVs6, kPs6 };

// Selects what follows position and normal in a vertex. VertexAttributes gives strides of 112
// bytes for kModel, 32 for kScreen and 88 for kCollider, and the vertex buffers bound for a
// pipeline must be packed the same way.
enum class VertexLayout { kModel, kScreen, kCollider };
// Concerns the alpha written to the target only; colour is blended by source alpha under both
// rules.
enum class AlphaRule { kOpaque, kAdditive };

// What differs between pipelines; CreatePipelineStates fixes everything else. The two shader
// fields hold ShaderIndex values. A false depthTest lets every fragment pass but does not stop
// depth writes.
struct PipelineKey {
  int vertexShader;
  int pixelShader;
  VertexLayout layout;
  AlphaRule alpha;
  bool depthTest;
};

// In PipelineRole order.
constexpr PipelineKey kPipelines[kPipelineCount] = {
    {kVs1, kPs1, VertexLayout::kModel, AlphaRule::kOpaque, true},      // Model
    {kVs2, kPs2, VertexLayout::kScreen, AlphaRule::kOpaque, true},     // Screen copy
    {kVs3, kPs3, VertexLayout::kModel, AlphaRule::kAdditive, false},   // Grid overlay
    {kVs4, kPs4, VertexLayout::kModel, AlphaRule::kAdditive, false},   // Cursor overlay
    {kVs1, kPs5, VertexLayout::kModel, AlphaRule::kOpaque, true},      // Selected model
    {kVs6, kPs6, VertexLayout::kCollider, AlphaRule::kOpaque, true},   // Collider mesh
};

// Reads a whole SPIR-V file as 32-bit words, the unit Vulkan takes. On a short read it returns
// false with words already resized, so the contents count only when the result is true.
bool ReadFile(const std::string& path, std::vector<uint32_t>* words) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // Rejects an empty file, a failed ftell (-1), a length that is not whole 32-bit words, and
  // anything above 64 MiB, all before memory is allocated for it.
  if (size <= 0 || size % 4 != 0 || size > (64l << 20)) {
    std::fclose(file);
    return false;
  }
  words->resize(static_cast<size_t>(size) / 4);
  bool ok = std::fread(words->data(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  std::fclose(file);
  return ok;
}

// Vertex attributes: position, normal, then per layout colour, texture coordinates and eight
// (bone, weight) influences, packed in order.
void VertexAttributes(VertexLayout layout, std::vector<VkVertexInputAttributeDescription>* out,
                      uint32_t* stride) {
  out->clear();
  uint32_t offset = 0;
  // The location is the number of attributes added so far and the offset is the sum of their
  // sizes, so the order of the calls is the vertex format. The third call gets location 2 at
  // offset 24, after two 12-byte vectors.
  auto add = [&](VkFormat format, uint32_t size) {
    out->push_back({static_cast<uint32_t>(out->size()), 0, format, offset});
    offset += size;
  };
  add(VK_FORMAT_R32G32B32_SFLOAT, 12);
  add(VK_FORMAT_R32G32B32_SFLOAT, 12);
  if (layout == VertexLayout::kModel) {
    add(VK_FORMAT_R32G32B32A32_SFLOAT, 16);
    add(VK_FORMAT_R32G32_SFLOAT, 8);
    // Each influence takes a location of its own: 4 to 11 here, at offsets 48 to 104.
    for (int i = 0; i < 8; ++i) add(VK_FORMAT_R32G32_SFLOAT, 8);
  } else if (layout == VertexLayout::kScreen) {
    add(VK_FORMAT_R32G32_SFLOAT, 8);
  } else {
    // Without colour and texture coordinates the influences start at location 2, offset 24, so a
    // vertex shader written for kModel does not fit this layout.
    for (int i = 0; i < 8; ++i) add(VK_FORMAT_R32G32_SFLOAT, 8);
  }
  *stride = offset;
}

}  // namespace

// The order matters: the layout needs the device, and the pipelines need both the layout and the
// shader modules. The chain stops at the first step that fails, and the device is then marked
// failed even though Initialize succeeded.
bool CCommonDevice1::InitializeAll(void* window, int width, int height) {
  if (!Initialize(window, width, height)) return false;
  if (CreateRootSignature() && LoadShaders() && CreatePipelineStates()) return true;
  MarkFailed();
  return false;
}

bool CCommonDevice1::CreateRootSignature() {
  DeviceState* s = state.get();
  if (s->device == VK_NULL_HANDLE) return false;
  // A layout that already exists is kept, so a repeated call succeeds without creating anything.
  if (s->pipelineLayout != VK_NULL_HANDLE) return true;
  VkSamplerCreateInfo sampler{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sampler.magFilter = VK_FILTER_LINEAR;
  sampler.minFilter = VK_FILTER_LINEAR;
  sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  sampler.mipLodBias = 0.0f;
  // The filter is linear in all three: the anisotropy limit of 16 applies only to an
  // anisotropic filter, so anisotropic sampling stays off.
  sampler.anisotropyEnable = VK_FALSE;
  sampler.maxAnisotropy = 16.0f;
  sampler.compareEnable = VK_FALSE;
  sampler.minLod = 0.0f;
  sampler.maxLod = VK_LOD_CLAMP_NONE;
  sampler.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  if (!Check(s, vkCreateSampler(s->device, &sampler, nullptr, &s->sampler), "vkCreateSampler"))
    return false;
  VkDescriptorSetLayoutBinding bindings[4]{};
  // Bindings 0 to 2 are the constant buffers b0 to b2. The texture t0 and its sampler s0 share
  // binding 3, since Vulkan numbers all resource kinds of a set in one sequence.
  for (uint32_t i = 0; i < 3; ++i) {
    bindings[i].binding = i;
    bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    bindings[i].descriptorCount = 1;
    bindings[i].stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
  }
  bindings[3].binding = 3;
  bindings[3].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  bindings[3].descriptorCount = 1;
  bindings[3].stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
  // The sampler is built into the set layout, so a push supplies just the image view. The sampler
  // must therefore outlive the set layout and whatever uses it.
  bindings[3].pImmutableSamplers = &s->sampler;
  VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // With push descriptors the bindings are recorded straight into the command buffer, so no
  // descriptor pool or set is allocated. The device must have VK_KHR_push_descriptor enabled.
  setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  setInfo.bindingCount = 4;
  setInfo.pBindings = bindings;
  if (!Check(s, vkCreateDescriptorSetLayout(s->device, &setInfo, nullptr, &s->setLayout),
             "vkCreateDescriptorSetLayout"))
    return false;
  VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  layoutInfo.setLayoutCount = 1;
  layoutInfo.pSetLayouts = &s->setLayout;
  return Check(s, vkCreatePipelineLayout(s->device, &layoutInfo, nullptr, &s->pipelineLayout),
               "vkCreatePipelineLayout");
}

// Fills the empty shader slots. A failure does not end the loop: the remaining files are still
// loaded, the error text is that of the last failure, and a later call tries only the slots that
// are still null.
bool CCommonDevice1::LoadShaders() {
  DeviceState* s = state.get();
  if (s->device == VK_NULL_HANDLE) return false;
  bool ok = true;
  for (int i = 0; i < kShaderProgramCount; ++i) {
    if (s->shaders[i] != VK_NULL_HANDLE) continue;
    std::string path = shaderDirectory + "/" + kShaderFiles[i];
    std::vector<uint32_t> words;
    if (!ReadFile(path, &words)) {
      SetLastError(s, "cannot read shader program " + path);
      ok = false;
      continue;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants this size in bytes while words counts 32-bit units, hence the factor of 4.
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    if (!Check(s, vkCreateShaderModule(s->device, &info, nullptr, &s->shaders[i]),
               "vkCreateShaderModule")) {
      SetLastError(s, LastError() + " for " + path);
      ok = false;
    }
  }
  return ok;
}

// Builds the pipelines that are still null, in kPipelines order, so the index of an entry there is
// its index in the device. One failure makes the result false but the others are still built.
bool CCommonDevice1::CreatePipelineStates() {
  DeviceState* s = state.get();
  if (s->device == VK_NULL_HANDLE || s->pipelineLayout == VK_NULL_HANDLE) return false;
  bool ok = true;
  for (int p = 0; p < kPipelineCount; ++p) {
    if (s->pipelines[p] != VK_NULL_HANDLE) continue;
    const PipelineKey& key = kPipelines[p];
    // A pipeline whose shader did not load is left null instead of being passed to Vulkan, which
    // requires valid modules.
    if (s->shaders[key.vertexShader] == VK_NULL_HANDLE ||
        s->shaders[key.pixelShader] == VK_NULL_HANDLE) {
      ok = false;
      continue;
    }
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = s->shaders[key.vertexShader];
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = s->shaders[key.pixelShader];
    stages[1].pName = "main";

    std::vector<VkVertexInputAttributeDescription> attributes;
    uint32_t stride = 0;
    VertexAttributes(key.layout, &attributes, &stride);
    VkVertexInputBindingDescription binding{0, stride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Just the counts are fixed here. The rectangles are dynamic state, so a command buffer must
    // set a viewport and a scissor before it draws.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Both sides of every triangle are drawn, so the winding of a mesh does not decide whether it
    // is visible.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.depthClampEnable = VK_FALSE;
    raster.depthBiasEnable = VK_FALSE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkSampleMask sampleMask = 0xFFFFFFFFu;
    multisample.pSampleMask = &sampleMask;
    VkPipelineDepthStencilStateCreateInfo depth{
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Without the depth test every fragment passes and still writes its depth.
    depth.depthTestEnable = VK_TRUE;
    // Vulkan writes no depth while the depth test is disabled, whatever this flag says. The test
    // is therefore left enabled and the overlays use the ALWAYS comparison instead.
    depth.depthWriteEnable = VK_TRUE;
    depth.depthCompareOp = key.depthTest ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_ALWAYS;
    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    // The target takes the source alpha unchanged: a fragment of alpha 0.5 over a target alpha of
    // 1 leaves 0.5, while its colour is mixed half and half.
    if (key.alpha == AlphaRule::kOpaque) {
      blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
      blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    } else {
      // Here coverage builds up: source alpha 0.5 over target alpha 0.5 gives 0.5 * 0.5 + 0.5 =
      // 0.75. The UNORM target clamps sums above 1.
      blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
      blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    }
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                           VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo colorBlend{
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.attachmentCount = 1;
    colorBlend.pAttachments = &blend;
    // Topology is dynamic too, so each command buffer must set it along with the other two. The
    // triangle list above still fixes the class: unless the device lifts the restriction, only
    // triangle topologies may be set.
    VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                      VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamicStates;
    // The pipelines are made for dynamic rendering, without a render pass object. These formats
    // must equal those of the attachments bound when drawing, so a change of the scene or
    // back-buffer format has to be repeated here.
    VkFormat colorFormat = VK_FORMAT_R8G8B8A8_UNORM;
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &colorFormat;
    rendering.depthAttachmentFormat = VK_FORMAT_D32_SFLOAT;
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // The attachment formats travel in this chained structure; the renderPass field stays null,
    // which Vulkan accepts only for dynamic rendering.
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = s->pipelineLayout;
    if (!Check(s,
               vkCreateGraphicsPipelines(s->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                         &s->pipelines[p]),
               "vkCreateGraphicsPipelines"))
      ok = false;
  }
  return ok;
}
