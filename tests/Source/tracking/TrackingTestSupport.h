/*
 * Lets the tracking tests read back what the metrics library wrote and return it to a blank state.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <vector>

#include "metrics/KXDeviceFacts.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXTrackingFileUploader.h"
#include "metrics/KXTrackingManager.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace tracking_test {

// The records written so far to the current record file of the library.
inline std::vector<foundation::Json> writtenRecords() {
  auto manager = KXTrackingManager::shared();
  if (!manager) return {};
  // Pending records must reach the file before it is read, or the newest could be missing.
  manager->waitUntilRecordsWritten();
  if (!manager->fileHelper()->hasOpenLogFile()) return {};
  std::ifstream in(manager->fileHelper()->currentLogFileInfo()->filePath(), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // The file text is not a JSON array itself, so the uploader's own conversion is applied before
  // parsing.
  const auto records = foundation::Json::parse(KXTrackingFileUploader::JSONArrayFromRecordFileText(text));
  return {records.begin(), records.end()};
}

// Resets the library before deleting its directory. A missing directory is no error for
// remove_all.
inline void forgetRecordFiles() {
  KXMetrics::resetLibraryForTesting();
  std::filesystem::remove_all(foundation::Files::cachesDirectory() / KXTrackingManager::kRecordDirectoryName);
}

}  // namespace tracking_test
