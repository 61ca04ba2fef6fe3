// validate-world's whole check of a data folder: finds the files the tool and the game read,
// checks them on several threads (definitions and placement files first, then every model they
// and the field name, once each, then every texture and picture, once each) and relates the
// results (models named but missing, unique names used twice).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "tools/validate-world/Problem.h"
#include "tools/validate-world/World.h"

struct CheckOptions {
  int threads = 1;
  // Called from the worker threads with the stage's name and its finished and total tasks.
  std::function<void(std::string_view stage, std::size_t done, std::size_t total)> progress;
};

struct CheckSummary {
  Problems problems;  // sorted by file and line
  std::size_t filesRead = 0;
};

CheckSummary CheckWorld(const World& world, const CheckOptions& options);
