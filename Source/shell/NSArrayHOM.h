#pragma once

#include <type_traits>
#include <utility>
#include <vector>

// Mapping over an array, dropping empty answers.
class NSArrayHOM {
 public:
  // Runs `block` on each element in order and keeps every answer that is not empty (an
  // optional with a value, or a non-null pointer), in order, without gaps.
  template <typename T, typename Block>
  static auto arrayFromObjectsCollectedWithBlock(const std::vector<T>& elements, Block block) {
    using Answer = std::decay_t<std::invoke_result_t<Block, const T&>>;
    if constexpr (requires(Answer a) { a.has_value(); *a; }) {
      std::vector<std::decay_t<decltype(*std::declval<Answer>())>> out;
      out.reserve(elements.size());
      for (const auto& element : elements)
        if (auto answer = block(element)) out.push_back(std::move(*answer));
      return out;
    } else {
      std::vector<Answer> out;
      out.reserve(elements.size());
      for (const auto& element : elements)
        if (auto answer = block(element); answer != nullptr) out.push_back(std::move(answer));
      return out;
    }
  }
};
