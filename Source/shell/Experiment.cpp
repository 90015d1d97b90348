/*
 * Reads an experiment from its JSON record and writes it back through the virtual accessors, so
 * the subclass decides where the values are kept.
 */
#include "Source/shell/Experiment.h"

bool Experiment::updateFromDictionary(const foundation::Json& record) {
  if (!record.is_object()) return false;
  const auto name = record.find(kExperimentKey);
  const auto variant = record.find(kVariantKey);
  const auto bucket = record.find(kBucketKey);
  if (name == record.end() || !name->is_string()) return false;
  if (variant == record.end() || !variant->is_string()) return false;
  if (bucket == record.end() || !bucket->is_number_integer()) return false;
  // A signed integer passes only from 0 up; -1 would otherwise turn into a huge bucket in the
  // unsigned read below.
  if (!bucket->is_number_unsigned() && bucket->get<std::int64_t>() < 0) return false;
  setExperiment(name->get<std::string>());
  setVariant(variant->get<std::string>());
  setBucket(bucket->get<std::uint64_t>());
  return true;
}

foundation::Json Experiment::asDictionary() const {
  foundation::Json record = foundation::Json::object();
  record[kExperimentKey] = experiment();
  record[kVariantKey] = variant();
  record[kBucketKey] = bucket();
  return record;
}
