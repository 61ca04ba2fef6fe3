// What model-info prints for each kind of file: one JSON object per record.
#pragma once

#include <string_view>

#include "collision/Collider.h"
#include "fieldview/core/PlacementFile.h"
#include "model/ModelData.h"
#include "panels/core/ModelDefinition.h"
#include "platform/Warnings.h"
#include "tools/model-info/JsonWriter.h"

// Writes the members of a model object (without the braces); `histogram` adds the count of
// weight rows per number of non-zero influences to each geometry.
void DescribeModel(JsonWriter* json, const ModelData* model, bool histogram);
void DescribeCollider(JsonWriter* json, const Collider* collider);
void DescribeDefinition(JsonWriter* json, const ModelDefinition* definition);
// `lines` is a GrowArray of stored placement lines (ReadPlacementFileLines).
void DescribePlacement(JsonWriter* json, const GrowArray* lines);
// Writes "warnings": the messages of the sink, with a last entry for the dropped ones.
void DescribeWarnings(JsonWriter* json, const WarningSink& warnings);
