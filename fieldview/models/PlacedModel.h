// PlacedModel: one model instance of the field view - a placed model, a field cell, a model of a
// placement file, the low-detail field or the walking character - with the model data, GPU
// models and colliders of its parts and the name it is found by.
//
// Hand-over: a loader thread fills the record and sets `ready` last (release); the frame thread
// draws and queries only records it reads as ready (acquire). `loaderThread` points at the
// thread loading a field cell until that cell's loader pass has waited for it; a cell is drawn
// only once it is cleared.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>

#include "platform/FixedText.h"

class CCommonDevice;
struct Collider;
struct CursorList;
struct GpuModel;
struct GrowArray;
struct ModelData;

struct PlacedModel {
  std::atomic<uint8_t> ready{0};
  std::atomic<std::thread*> loaderThread{nullptr};  // not owned; the loader pass owns it
  Text1024 modelPath;       // model file a loader thread loads (field cells)
  Text1024 requestedName;   // name given when that load ends
  uint8_t requestAnimation;
  CCommonDevice* device;    // the device its GPU resources belong to
  Text1024 name;            // the name it is found by
  Text1024 currentAnimation;
  int32_t loadState;
  GrowArray* animationNames;  // GrowArray* per part, each of 1024-byte animation names

  // Walking state of the walking character.
  float heading;
  float velocity[2];
  float velocityUnused;
  float walkBlend;

  uint8_t collides;  // takes part in character collisions
  uint8_t drawn;

  // The first part; its GPU model's transform is the model's transform.
  ModelData* modelData;
  GpuModel* gpuModel;
  Collider* collider;
  // Every part, in load order. Owned.
  CursorList* modelDataList;  // ModelData*
  CursorList* gpuModelList;   // GpuModel*
  CursorList* colliderList;   // Collider*
  GrowArray* partSlots;       // one empty pointer entry per part

  // Collision results.
  uint8_t floorHit;
  uint8_t wallHit;
  float floorHeight;
  float wallNormal[2];
};

// A new record, initialised: no parts, empty lists, not ready, collides and drawn set, no
// device (the caller sets it).
PlacedModel* CreatePlacedModel();

// Initialises a value-initialised record (InitPlacedModel of the field view's records).
void InitPlacedModel(PlacedModel* model);

// Releases every part's model data, GPU model and collider and the record's lists; the caller
// deletes the record. Must run while no submitted frame may still draw it. Null is ignored.
void ReleasePlacedModel(PlacedModel* model);

// ReleasePlacedModel, then deletes the record.
void DestroyPlacedModel(PlacedModel* model);

// Whether the frame thread may draw it: ready, drawn and its loader pass has waited for it.
bool Drawable(const PlacedModel* model);

// Applies the transform to every part's GPU model (position and rotation as x, y, z; scale on
// all four components as given).
void SetPlacedModelScale(PlacedModel* model, const float scale[4]);
void SetPlacedModelPosition(PlacedModel* model, const float position[4]);
