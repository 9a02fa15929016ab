#include "model/sparse_list.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace numira {
namespace {

std::atomic<size_t> huge_chunk_bytes{0};

}  // namespace

void* AllocateHugeChunk() {
  // Twice the size is mapped so that an aligned chunk lies inside; the rest
  // is given back at once.
  const size_t size = kHugeChunkBytes;
  void* mapped = mmap(nullptr, size * 2, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  uintptr_t tail = aligned + size;
  uintptr_t end = start + size * 2;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* chunk = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: without huge pages the chunk works all the same.
  madvise(chunk, size, MADV_HUGEPAGE);
#endif
  huge_chunk_bytes += size;
  return chunk;
}

void FreeHugeChunk(void* chunk) {
  munmap(chunk, kHugeChunkBytes);
  huge_chunk_bytes -= kHugeChunkBytes;
}

size_t HugeChunkBytesInUse() { return huge_chunk_bytes.load(); }

}  // namespace numira
