#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "Source/shell/Experiment.h"

// The one experiment the application knows.
class ExampleExperiment : public Experiment {
 public:
  static constexpr const char* kName = "mx-app-example";

  // The defaults before a record is read: not in the experiment, every bucket bit set.
  ExampleExperiment() = default;

  const std::string& experiment() const override { return experiment_; }
  void setExperiment(std::string experiment) override { experiment_ = std::move(experiment); }
  const std::string& variant() const override { return variant_; }
  void setVariant(std::string variant) override { variant_ = std::move(variant); }
  std::uint64_t bucket() const override { return bucket_; }
  void setBucket(std::uint64_t bucket) override { bucket_ = bucket; }

 private:
  std::string experiment_ = kName;
  std::string variant_ = "not_in_experiment";
  std::uint64_t bucket_ = std::numeric_limits<std::uint64_t>::max();
};
