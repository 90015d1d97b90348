#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

// One experiment of the remote status service, and its record {"experiment", "variant",
// "bucket"}, the same in the service's answer and in storage.
class Experiment {
 public:
  static constexpr const char* kExperimentKey = "experiment";
  static constexpr const char* kVariantKey = "variant";
  static constexpr const char* kBucketKey = "bucket";
  // The variant that changes nothing.
  static constexpr const char* kNoChangesVariant = "no_changes";

  virtual ~Experiment() = default;

  virtual const std::string& experiment() const = 0;
  virtual void setExperiment(std::string experiment) = 0;
  virtual const std::string& variant() const = 0;
  virtual void setVariant(std::string variant) = 0;
  virtual std::uint64_t bucket() const = 0;
  virtual void setBucket(std::uint64_t bucket) = 0;

  bool isNoChangesVariant() const { return variant() == kNoChangesVariant; }
  // Takes the three values of a record. A record without one of them, or with one of another
  // type (a bucket that is not a whole number from 0 up), changes nothing and answers false.
  virtual bool updateFromDictionary(const foundation::Json& record);
  virtual foundation::Json asDictionary() const;
};
