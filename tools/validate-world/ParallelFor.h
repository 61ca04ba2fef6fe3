// Runs `count` independent tasks on `threads` worker threads (at least one), each task taken in
// index order by the next free worker; `done` is told the number finished after each task (from
// the worker that finished it). Returns when every task has run.
#pragma once

#include <cstddef>
#include <functional>

void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& task,
                 const std::function<void(std::size_t)>& done);
